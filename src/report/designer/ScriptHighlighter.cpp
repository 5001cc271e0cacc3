/*
 * Colours one text block at a time in layers, where a later setFormat() overrides an earlier one.
 * Keywords and numbers are painted wherever they match, then a left-to-right scan paints strings
 * and comments over them. A comment still open at the end of a block is carried to the next
 * through the block state.
 */
#include "report/designer/ScriptHighlighter.h"

namespace vgn::report {
namespace {
// Block states: inside a { } comment, inside a (* *) comment.
enum State { Normal = 0, InBrace = 1, InParen = 2 };
} // namespace

ScriptHighlighter::ScriptHighlighter(QTextDocument* document)
    : QSyntaxHighlighter(document),
      keywords_(QStringLiteral("\\b(and|array|begin|case|const|div|do|downto|else|end|except|finally|for|function|"
                               "if|in|mod|nil|not|of|or|procedure|program|repeat|shl|shr|then|to|try|type|until|"
                               "uses|var|while|with|xor|exit|break|continue)\\b"),
                QRegularExpression::CaseInsensitiveOption)
{
    keywordFormat.setForeground(QColor(0, 0, 160));
    keywordFormat.setFontWeight(QFont::Bold);
    stringFormat.setForeground(QColor(160, 0, 0));
    numberFormat.setForeground(QColor(0, 110, 110));
    commentFormat.setForeground(QColor(0, 120, 0));
    commentFormat.setFontItalic(true);
}

void ScriptHighlighter::highlightBlock(const QString& text)
{
    for (auto m = keywords_.globalMatch(text); m.hasNext();) {
        const auto k = m.next();
        setFormat(int(k.capturedStart()), int(k.capturedLength()), keywordFormat);
    }
    // In 1..5 the two digits match separately, since the fraction needs a digit right after the
    // point; 12.5 matches whole.
    static const QRegularExpression number(QStringLiteral("\\b\\d+(\\.\\d+)?\\b|\\$[0-9A-Fa-f]+"));
    for (auto m = number.globalMatch(text); m.hasNext();) {
        const auto k = m.next();
        setFormat(int(k.capturedStart()), int(k.capturedLength()), numberFormat);
    }
    // Strings and comments, left to right, so a quote inside a comment is not a string.
    int state = previousBlockState() < 0 ? Normal : previousBlockState();
    int i = 0;
    const int n = int(text.size());
    while (i < n) {
        if (state == InBrace || state == InParen) {
            const int end = state == InBrace ? int(text.indexOf(QLatin1Char('}'), i))
                                             : int(text.indexOf(QLatin1String("*)"), i));
            // Without a closing mark the comment takes the rest of the block and the state stays
            // open. In "{ab} x" end is 3 and stop 4, so the brace is coloured too.
            const int stop = end < 0 ? n : end + (state == InBrace ? 1 : 2);
            setFormat(i, stop - i, commentFormat);
            i = stop;
            if (end >= 0)
                state = Normal;
            continue;
        }
        const QChar c = text[i];
        // Reached only outside comments and strings; state is still Normal, so the next block
        // starts clean.
        if (c == QLatin1Char('/') && i + 1 < n && text[i + 1] == QLatin1Char('/')) {
            setFormat(i, n - i, commentFormat);
            break;
        }
        // i stays on the brace, so the comment branch colours it on the next pass.
        if (c == QLatin1Char('{')) {
            state = InBrace;
            continue;
        }
        if (c == QLatin1Char('(') && i + 1 < n && text[i + 1] == QLatin1Char('*')) {
            state = InParen;
            setFormat(i, 2, commentFormat);
            // Steps past both characters, or the star in "(*)" would also count as the start of
            // the closing mark.
            i += 2;
            continue;
        }
        if (c == QLatin1Char('\'')) {
            int end = int(text.indexOf(QLatin1Char('\''), i + 1));
            // An unclosed string ends with its block. A doubled quote, as in 'it''s', reads as two
            // adjoining strings, coloured alike.
            end = end < 0 ? n : end + 1;
            setFormat(i, end - i, stringFormat);
            i = end;
            continue;
        }
        ++i;
    }
    // Also runs for an empty block, so a comment continues across blank lines.
    setCurrentBlockState(state);
}

} // namespace vgn::report
