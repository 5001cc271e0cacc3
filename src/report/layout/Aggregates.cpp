/*
 * Finds calls of SUM, COUNT, AVG, MIN and MAX in report expressions and computes their results. A
 * memo's bracketed parts go to the expression search, which matches function names and has the
 * arguments split with respect to quotes and nesting. keyOf turns a call into a normalized text,
 * so spellings that differ only in case or blanks compare equal. An Accumulator is fed one value
 * per row and can then be asked for a result by function name.
 */
#include "report/layout/Aggregates.h"

#include <QRegularExpression>

namespace vgn::report {

namespace {

// The argument texts of the call whose '(' is at `open`, split at top-level commas; `end`
// receives the index after its ')', or -1 when it does not close.
QStringList splitArguments(const QString& text, qsizetype open, qsizetype* end)
{
    QStringList args;
    QString current;
    int depth = 0;
    QChar quote;
    // For "(a, f(b, c), 'x,y')" this gives a, f(b, c) and 'x,y': commas in nested brackets or
    // quotes do not split.
    for (qsizetype k = open + 1; k < text.size(); ++k) {
        const QChar ch = text[k];
        if (!quote.isNull()) {
            if (ch == quote)
                quote = QChar();
            current += ch;
            continue;
        }
        if (ch == QLatin1Char('\'') || ch == QLatin1Char('"')) {
            quote = ch;
        } else if (ch == QLatin1Char('(') || ch == QLatin1Char('[')) {
            ++depth;
        } else if (ch == QLatin1Char(')') || ch == QLatin1Char(']')) {
            if (depth == 0) {
                // "()" gives no arguments, but "(a,)" gives a and an empty one.
                if (!current.trimmed().isEmpty() || !args.isEmpty())
                    args << current.trimmed();
                *end = k + 1;
                return args;
            }
            --depth;
        } else if (ch == QLatin1Char(',') && depth == 0) {
            args << current.trimmed();
            current.clear();
            continue;
        }
        current += ch;
    }
    *end = -1;
    return {};
}

} // namespace

// sum with the arguments <Qty> * 2 and 'a b' gives SUM(<QTY>*2,'a b', with quoted text left as it
// is.
QString AggregateCall::keyOf(const QString& function, const QStringList& args)
{
    QString key = function.toUpper() + QLatin1Char('(');
    for (const QString& a : args) {
        // Blanks outside quotes do not make another call.
        QChar quote;
        for (const QChar ch : a) {
            if (!quote.isNull()) {
                if (ch == quote)
                    quote = QChar();
            } else if (ch == QLatin1Char('\'') || ch == QLatin1Char('"')) {
                quote = ch;
            } else if (ch.isSpace()) {
                continue;
            }
            key += quote.isNull() ? ch.toUpper() : ch;
        }
        // Ends each argument, so "ab", "c" and "a", "bc" get different keys.
        key += QLatin1Char(',');
    }
    return key;
}

std::vector<AggregateCall> findAggregateCallsInMemo(const QString& text)
{
    // Only what stands inside [..]: "Max (mm)" in a caption is text, not a call.
    std::vector<AggregateCall> out;
    int depth = 0;
    qsizetype open = -1;
    QChar quote;
    for (qsizetype k = 0; k < text.size(); ++k) {
        const QChar ch = text[k];
        // Quotes count only inside brackets, so an apostrophe in a caption hides nothing.
        if (depth > 0 && !quote.isNull()) {
            if (ch == quote)
                quote = QChar();
        } else if (depth > 0 && (ch == QLatin1Char('\'') || ch == QLatin1Char('"'))) {
            quote = ch;
        } else if (ch == QLatin1Char('[')) {
            if (depth++ == 0)
                open = k;
        } else if (ch == QLatin1Char(']') && depth > 0 && --depth == 0) {
            // Reached when the outermost bracket closes; in "Total [SUM(<Qty>)]" the text between
            // 6 and 17 is searched. A stray ']' leaves the depth at 0.
            for (AggregateCall& c : findAggregateCalls(text.mid(open + 1, k - open - 1)))
                out.push_back(std::move(c));
        }
    }
    return out;
}

std::vector<AggregateCall> findAggregateCalls(const QString& text)
{
    // The lookbehind rejects longer names and members, such as CHECKSUM( or Obj.Sum(.
    static const QRegularExpression call(QStringLiteral("(?<![\\w.\"])(SUM|COUNT|AVG|MIN|MAX)\\s*\\("),
                                         QRegularExpression::CaseInsensitiveOption);
    std::vector<AggregateCall> out;
    if (!text.contains(QLatin1Char('(')))
        return out;
    // Matching resumes after each '(', so SUM(MAX(x)) yields both calls.
    auto it = call.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        qsizetype end = -1;
        const QStringList args = splitArguments(text, m.capturedEnd() - 1, &end);
        if (end < 0)
            continue;
        out.push_back(AggregateCall{m.captured(1).toUpper(), args});
    }
    return out;
}

void Accumulator::add(const QVariant& v, const FormatSettings& fs)
{
    // Counted before the null test, so COUNT includes rows without a value.
    ++rows_;
    if (value::isNull(v))
        return;
    double d = 0;
    const bool number = value::tryNumber(v, fs, &d);
    if (number) {
        if (value::isInteger(v) && allInteger_)
            integerSum_ += v.toLongLong();
        else
            allInteger_ = false;
        // Kept alongside the integer sum, so nothing is lost when a fraction turns up: 2, 3 and
        // 0.5 give 5.5.
        sum_ += d;
        ++numbers_;
    }
    // Numbers and dates compare by value, anything else by its text.
    const bool date = value::isDate(v);
    const double key = date ? value::dateToDays(value::toDateTime(v, fs)) : d;
    const QString text = number || date ? QString() : value::toString(v, fs);
    const auto less = [&](double k1, const QString& t1, double k2, const QString& t2) {
        return number || date ? k1 < k2 : t1 < t2;
    };
    // The comparison is strict, so the first of equal values stays. The first value that is not
    // null becomes both minimum and maximum.
    if (!min_.isValid() || less(key, text, minKey_, minText_)) {
        min_ = v;
        minKey_ = key;
        minText_ = text;
    }
    if (!max_.isValid() || less(maxKey_, maxText_, key, text)) {
        max_ = v;
        maxKey_ = key;
        maxText_ = text;
    }
}

// Expects the name in upper case, as findAggregateCalls delivers it; a name not tested for gets
// the sum.
QVariant Accumulator::value(const QString& function) const
{
    if (function == QLatin1String("COUNT"))
        return rows_;
    if (function == QLatin1String("MIN"))
        return min_;
    if (function == QLatin1String("MAX"))
        return max_;
    // Divides by the numbers seen, not the rows: 4, null and 8 average 6, while COUNT gives 3.
    if (function == QLatin1String("AVG"))
        return numbers_ == 0 ? QVariant(0.0) : QVariant(sum_ / double(numbers_));
    if (allInteger_)
        return integerSum_;
    return sum_;
}

} // namespace vgn::report
