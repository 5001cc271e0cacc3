// A small reader of the RTF that rich text objects hold: character formatting (bold, italic,
// underline, strike-out, font, size, colour), paragraphs with their alignment, line breaks,
// tabs and characters in hex or Unicode escapes. Pictures, tables and other destinations are
// skipped; their text, if any, is kept, so a document this reader does not fully understand
// still prints its words.
#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

namespace vgn::report {

struct RtfDocument
{
    QString html;  // Qt rich text: one <p> per paragraph, spans for the character formatting
    QString plain; // the words, paragraphs separated by "\n"
};

class RtfReader
{
public:
    // Reads an RTF document; never throws. `expand`, when given, runs over each run of text
    // before it is escaped (memo-style [expressions] inside the document).
    static RtfDocument read(const QByteArray& rtf, const std::function<QString(const QString&)>& expand = {});
};

} // namespace vgn::report
