// Text measurement shared by preparation and rendering: fonts at 96 dpi and line breaking, so a
// memo breaks the same way on screen, on paper and in every export (the renderer draws the
// lines preparation chose and never breaks again).
#pragma once

#include "report/layout/PreparedReport.h"

#include <QFont>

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
};

} // namespace vgn::report
