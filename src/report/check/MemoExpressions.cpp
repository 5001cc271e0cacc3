// Scanning memo texts for [expressions]; must agree with Interpreter::expandText.
#include "report/check/MemoExpressions.h"

#include "report/script/Interpreter.h"

namespace vgn::report {

std::vector<MemoExpression> MemoExpressions::find(const QString& text)
{
    std::vector<MemoExpression> out;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const qsizetype open = text.indexOf(QLatin1Char('['), i);
        if (open < 0)
            break;
        const qsizetype close = Interpreter::closingBracket(text, open);
        if (close < 0)
            break;
        QString expr = text.mid(open + 1, close - open - 1);
        // Only the last " #" counts, and only when a format letter follows. "Total #n2" is cut to
        // "Total", while "A #x" stays whole.
        const qsizetype hash = expr.lastIndexOf(QLatin1String(" #"));
        if (hash > 0 && hash + 2 < expr.size() && QStringLiteral("ndNDbB").contains(expr[hash + 2]))
            expr.truncate(hash);
        out.push_back({expr, int(open + 1)});
        // Resuming after the closing bracket keeps nested brackets inside the outer expression
        // instead of listing them again.
        i = close + 1;
    }
    return out;
}

void MemoExpressions::locate(const QString& text, int offset, int* line, int* column)
{
    int l = 1, c = 1;
    for (int k = 0; k < offset && k < text.size(); ++k) {
        if (text[k] == QLatin1Char('\n')) {
            ++l;
            c = 1;
        } else if (text[k] != QLatin1Char('\r')) {
            ++c;
        }
    }
    *line = l;
    *column = c;
}

} // namespace vgn::report
