// Header fields of a mail message as they go over the wire: user text (a subject, an attachment's
// name) in ASCII only, through RFC 2047 encoded words of UTF-8 (at most 75 characters each, never
// splitting a character) or RFC 2231 parameter sections, and folded onto continuation lines of at
// most 78 characters (RFC 5322's advice), far below the 998 a line may never pass.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace vgn::report {

class MailHeader
{
public:
    static constexpr int kFoldWidth = 78;        // characters a header line keeps to, CR LF apart
    static constexpr int kLineLimit = 998;       // characters no line of a message may pass
    static constexpr int kEncodedWordLimit = 75; // characters of one encoded word

    // "Name: text" and CR LF for an unstructured field (Subject). Printable ASCII whose words
    // each fit a line goes as it is, folded between words; any other text (non-ASCII, control
    // characters, runs of blanks, a word too long to fold, something that reads as an encoded
    // word) goes whole as encoded words, so a decoder gives back exactly `text`.
    static QByteArray unstructured(const QByteArray& name, const QString& text);
    // "Name: a@x, b@y" and CR LF, folded between addresses; the caller checks the addresses.
    static QByteArray addresses(const QByteArray& name, const QStringList& addresses);
    // "Name: value; parameter=..." and CR LF for Content-Type and Content-Disposition, the
    // parameter's text quoted when it is short printable ASCII, else in RFC 2231 UTF-8 sections
    // ("parameter*0*=UTF-8''...; parameter*1*=...") folded one to a line.
    static QByteArray withParameter(const QByteArray& name, const QByteArray& value, const QByteArray& parameter,
                                    const QString& text);
    // The encoded words of `text`, the first at most `firstRoom` characters long and the others
    // at most kEncodedWordLimit; each holds whole characters only.
    static QList<QByteArray> encodedWords(const QString& text, int firstRoom = kEncodedWordLimit);
};

} // namespace vgn::report
