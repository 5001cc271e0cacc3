// Text measurement shared by preparation and rendering: fonts at 96 dpi and line breaking, so a
// memo breaks the same way on screen, on paper and in every export (the renderer draws the
// lines preparation chose and never breaks again).
#pragma once

#include "report/layout/PreparedReport.h"

#include <QFont>
#include <QVarLengthArray>

class QRawFont;

namespace vgn::report {

class TextMetrics
{
public:
    // A QFont with the pixel size at 96 dpi and the style bits.
    static QFont font(const PreparedFont& f);
    // Spacing between baselines: the font's height plus the memo's line spacing (pixels at 96 dpi).
    static double lineHeight(const PreparedFont& f, double lineSpacing);
    // The text broken into lines no wider than `width` (pixels at 96 dpi); paragraphs split at
    // CR LF or LF. Without word wrap only the paragraph breaks count.
    static QStringList breakLines(const QString& text, const PreparedFont& f, double width, bool wordWrap);
    // As breakLines, with the first line of each paragraph `firstIndent` narrower; `starts`
    // receives the index of each paragraph's first line. `breakWords` fills every line to its
    // width, splitting words where the width ends (the memo's WordBreak).
    static QStringList breakParagraphs(const QString& text, const PreparedFont& f, double width, bool wordWrap,
                                       double firstIndent, QList<int>* starts, bool breakWords = false);
    static double textWidth(const QString& text, const PreparedFont& f);

    // The glyphs of a line as Qt's text layout places them, for text it lays out glyph by glyph:
    // plain Latin whose every character is in the font's own face, in a font that neither kerns
    // nor shapes such text. Advances and the ascent and descent are in 1/64 pixel steps, as the
    // layout keeps them.
    struct PlainGlyphs
    {
        const QRawFont* font = nullptr; // valid while the thread lives
        QVarLengthArray<quint32, 64> glyphs;
        QVarLengthArray<double, 64> advances;
        double width = 0; // the sum of the advances
        double ascent = 0;
        double descent = 0;
    };
    // False, leaving `out` unspecified, when the text needs a full layout.
    static bool plainGlyphs(QStringView text, const PreparedFont& f, PlainGlyphs& out);
};

} // namespace vgn::report
