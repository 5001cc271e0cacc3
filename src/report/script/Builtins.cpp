// Built-in functions as a table from name to implementation, with their argument counts.
#include "report/script/Builtins.h"

#include <QHash>
#include <QRegularExpression>
#include <cmath>
#include <functional>
#include <stdexcept>

namespace vgn::report {

namespace {

// Runs script functions through one static table keyed by upper-case name, and turns numbers and
// dates into text by Delphi-style patterns. A call finds its entry, checks the argument count,
// wraps arguments, settings and the current moment in a context and runs the entry's lambda, which
// converts an argument when it reads it. Errors detected here leave as exceptions through one
// helper, so a false result means just an unknown name. The two pattern formatters keep no state
// between calls, serve table entries as well as direct callers, and call themselves for nested
// patterns.
[[noreturn]] void fail(const QString& text)
{
    // The message is stored as UTF-8, so whoever catches it must decode what() as UTF-8 to show
    // text outside ASCII.
    throw std::runtime_error(text.toStdString());
}

// Holds references, so it must not outlive the call that builds it. The accessors rely on the
// count test in call() to keep i in range; a lambda with an optional argument must look at
// a.size() before reading it.
struct Ctx
{
    const QVariantList& a;
    const FormatSettings& fs;
    const QDateTime& now;
    QString str(int i) const { return value::toString(a.at(i), fs); }
    double num(int i) const { return value::toDouble(a.at(i), fs); }
    qint64 integer(int i) const { return value::toInteger(a.at(i), fs); }
    QDateTime date(int i) const { return value::toDateTime(a.at(i), fs); }
};

struct Fn
{
    int minArgs, maxArgs;
    std::function<QVariant(const Ctx&)> run;
};

// Accepts surrounding blanks and a leading $ for hexadecimal, so "$FF" gives 255. Empty text,
// trailing letters and values beyond 64 bits all leave ok false and raise the error, which quotes
// the text as it came, before trimming.
qint64 strToInt(const QString& text)
{
    const QString s = text.trimmed();
    bool ok = false;
    qint64 v = s.startsWith(QLatin1Char('$')) ? s.mid(1).toLongLong(&ok, 16) : s.toLongLong(&ok);
    if (!ok)
        fail(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return v;
}

double strToFloat(const QString& text, const FormatSettings& fs)
{
    double d = 0;
    if (!value::tryNumber(text, fs, &d))
        fail(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    return d;
}

// Built on first use and kept for the life of the program, so iterators into it stay valid. Keys
// are compared exactly, which is why callers must upper-case a name first.
const QHash<QString, Fn>& table()
{
    // Arguments arrive already evaluated, so IIF picks between two finished values and cannot stop
    // the other from being computed. MIN and MAX compare as doubles but return the original
    // variant, so its type survives, and a tie gives the first. ROUND follows the floating-point
    // rounding mode, by default half to even: 2.5 gives 2, 3.5 gives 4. DAYOFWEEK turns Qt's
    // Monday 1 to Sunday 7 into Sunday 1 to Saturday 7, as 7 % 7 + 1 is 1.
    static const QHash<QString, Fn> t = {
        {"IIF", {3, 3, [](const Ctx& c) { return value::toBool(c.a[0], c.fs) ? c.a[1] : c.a[2]; }}},
        {"UPPERCASE", {1, 1, [](const Ctx& c) { return QVariant(c.str(0).toUpper()); }}},
        {"ANSIUPPERCASE", {1, 1, [](const Ctx& c) { return QVariant(c.str(0).toUpper()); }}},
        {"LOWERCASE", {1, 1, [](const Ctx& c) { return QVariant(c.str(0).toLower()); }}},
        {"ANSILOWERCASE", {1, 1, [](const Ctx& c) { return QVariant(c.str(0).toLower()); }}},
        {"TRIM", {1, 1, [](const Ctx& c) { return QVariant(c.str(0).trimmed()); }}},
        {"TRIMLEFT", {1, 1, [](const Ctx& c) {
             QString s = c.str(0);
             qsizetype i = 0;
             while (i < s.size() && s[i] <= QLatin1Char(' ')) ++i;
             return QVariant(s.mid(i));
         }}},
        {"TRIMRIGHT", {1, 1, [](const Ctx& c) {
             QString s = c.str(0);
             qsizetype n = s.size();
             while (n > 0 && s[n - 1] <= QLatin1Char(' ')) --n;
             return QVariant(s.left(n));
         }}},
        {"COPY", {3, 3, [](const Ctx& c) {
             const QString s = c.str(0);
             qint64 index = c.integer(1), count = c.integer(2);
             // Script strings count from 1: Copy('abcdef', 2, 3) becomes mid(1, 3), "bcd". A start
             // below 1 is moved to 1 without shortening the count, and capping the count at the
             // string's size keeps a huge one within range of the cast.
             if (index < 1) index = 1;
             if (count <= 0 || index > s.size()) return QVariant(QString());
             return QVariant(s.mid(qsizetype(index - 1), qsizetype(std::min<qint64>(count, s.size()))));
         }}},
        {"LENGTH", {1, 1, [](const Ctx& c) {
             // A script array is a map from index to value, so its length is the number of entries
             // it holds.
             if (c.a[0].typeId() == QMetaType::QVariantMap) return QVariant(qint64(c.a[0].toMap().size()));
             return QVariant(qint64(c.str(0).size()));
         }}},
        {"POS", {2, 2, [](const Ctx& c) { return QVariant(qint64(c.str(1).indexOf(c.str(0)) + 1)); }}},
        {"INTTOSTR", {1, 1, [](const Ctx& c) { return QVariant(QString::number(c.integer(0))); }}},
        {"FLOATTOSTR", {1, 1, [](const Ctx& c) { return QVariant(value::floatToStr(c.num(0), c.fs)); }}},
        {"STRTOINT", {1, 1, [](const Ctx& c) { return QVariant(strToInt(c.str(0))); }}},
        {"STRTOFLOAT", {1, 1, [](const Ctx& c) { return QVariant(strToFloat(c.str(0), c.fs)); }}},
        {"VARTOSTR", {1, 1, [](const Ctx& c) { return QVariant(c.str(0)); }}},
        {"FORMATFLOAT", {2, 2, [](const Ctx& c) { return QVariant(Builtins::formatFloat(c.str(0), c.num(1), c.fs)); }}},
        {"FORMATDATETIME", {2, 2, [](const Ctx& c) {
             return QVariant(Builtins::formatDateTime(c.str(0), c.date(1), c.fs));
         }}},
        {"DATETOSTR", {1, 1, [](const Ctx& c) {
             return QVariant(Builtins::formatDateTime(c.fs.shortDateFormat, c.date(0), c.fs));
         }}},
        {"TIMETOSTR", {1, 1, [](const Ctx& c) {
             return QVariant(Builtins::formatDateTime(c.fs.longTimeFormat, c.date(0), c.fs));
         }}},
        {"DATETIMETOSTR", {1, 1, [](const Ctx& c) {
             return QVariant(Builtins::formatDateTime(c.fs.shortDateFormat + QLatin1Char(' ') + c.fs.longTimeFormat,
                                                      c.date(0), c.fs));
         }}},
        {"DATE", {0, 0, [](const Ctx& c) { return QVariant(QDateTime(c.now.date(), QTime(0, 0))); }}},
        {"TIME", {0, 0, [](const Ctx& c) { return QVariant(QDateTime(QDate(1899, 12, 30), c.now.time())); }}},
        {"NOW", {0, 0, [](const Ctx& c) { return QVariant(c.now); }}},
        {"ROUND", {1, 1, [](const Ctx& c) { return QVariant(qint64(std::nearbyint(c.num(0)))); }}},
        {"TRUNC", {1, 1, [](const Ctx& c) { return QVariant(qint64(std::trunc(c.num(0)))); }}},
        {"INT", {1, 1, [](const Ctx& c) { return QVariant(std::trunc(c.num(0))); }}},
        {"FRAC", {1, 1, [](const Ctx& c) { const double d = c.num(0); return QVariant(d - std::trunc(d)); }}},
        {"ABS", {1, 1, [](const Ctx& c) {
             // Integers stay in 64-bit arithmetic; going through double would lose digits above
             // 2^53.
             if (value::isInteger(c.a[0])) return QVariant(qint64(std::llabs(c.a[0].toLongLong())));
             return QVariant(std::fabs(c.num(0)));
         }}},
        {"CHR", {1, 1, [](const Ctx& c) {
             const qint64 code = c.integer(0);
             if (code < 0 || code > 0xFFFF) fail(QStringLiteral("Chr: %1 is not a character code").arg(code));
             return QVariant(QString(QChar(char16_t(code))));
         }}},
        {"ORD", {1, 1, [](const Ctx& c) {
             // Tested before the text conversion, which would otherwise give the code of a letter
             // in the boolean's text.
             if (c.a[0].typeId() == QMetaType::Bool) return QVariant(qint64(c.a[0].toBool() ? 1 : 0));
             const QString s = c.str(0);
             return QVariant(qint64(s.isEmpty() ? 0 : s[0].unicode()));
         }}},
        {"ENCODEDATE", {3, 3, [](const Ctx& c) {
             const QDate d(int(c.integer(0)), int(c.integer(1)), int(c.integer(2)));
             // QDate marks impossible dates such as 30 February as invalid, so they stop here and
             // do not roll over into March.
             if (!d.isValid()) fail(QStringLiteral("Invalid argument to date encode"));
             return QVariant(QDateTime(d, QTime(0, 0)));
         }}},
        {"YEAROF", {1, 1, [](const Ctx& c) { return QVariant(qint64(c.date(0).date().year())); }}},
        {"MONTHOF", {1, 1, [](const Ctx& c) { return QVariant(qint64(c.date(0).date().month())); }}},
        {"DAYOF", {1, 1, [](const Ctx& c) { return QVariant(qint64(c.date(0).date().day())); }}},
        {"DAYOFWEEK", {1, 1, [](const Ctx& c) { return QVariant(qint64(c.date(0).date().dayOfWeek() % 7 + 1)); }}},
        {"DAYSINMONTH", {1, 1, [](const Ctx& c) { return QVariant(qint64(c.date(0).date().daysInMonth())); }}},
        {"STRINGREPLACE", {3, 4, [](const Ctx& c) {
             QString s = c.str(0);
             return QVariant(s.replace(c.str(1), c.str(2)));
         }}},
        {"MIN", {2, 2, [](const Ctx& c) { return c.num(0) <= c.num(1) ? c.a[0] : c.a[1]; }}},
        {"MAX", {2, 2, [](const Ctx& c) { return c.num(0) >= c.num(1) ? c.a[0] : c.a[1]; }}},
    };
    return t;
}

} // namespace

bool Builtins::exists(const QString& key)
{
    return table().contains(key);
}

// Writes out only after the function has returned, so the caller's value is untouched when the
// name is unknown or an exception is thrown.
bool Builtins::call(const QString& key, const QVariantList& args, const FormatSettings& fs, const QDateTime& now,
                    QVariant* out)
{
    const auto it = table().constFind(key);
    if (it == table().constEnd())
        return false;
    if (args.size() < it->minArgs || args.size() > it->maxArgs)
        fail(QStringLiteral("Wrong number of arguments for %1").arg(key));
    *out = it->run(Ctx{args, fs, now});
    return true;
}

// Works in two passes: the pattern is split into sections and one is chosen by sign, then that
// section is read for its placeholders and the rounded digits are fitted to them. "#,##0.00" with
// 1234.5 gives intZeros 1, decZeros 2 and grouping, hence "1,234.50" under English separators.
QString Builtins::formatFloat(const QString& pattern, double v, const FormatSettings& fs)
{
    // Sections: positive;negative;zero. Quoted text is literal.
    QStringList sections;
    QString cur;
    QChar quote;
    for (const QChar ch : pattern) {
        // Quotes stay in the section because the second pass needs them to tell literals from
        // placeholders. Only the character that opened a quote closes it, so the other kind can
        // stand inside.
        if (!quote.isNull()) {
            if (ch == quote) quote = QChar();
            cur += ch;
        } else if (ch == QLatin1Char('\'') || ch == QLatin1Char('"')) {
            quote = ch;
            cur += ch;
        } else if (ch == QLatin1Char(';')) {
            sections << cur;
            cur.clear();
        } else {
            cur += ch;
        }
    }
    sections << cur;
    QString section = sections[0];
    bool sign = v < 0;
    // A section for negatives brings its own marking, so the minus is dropped: -1.5 under
    // "0.00;(0.00)" gives "(1.50)". When that section is empty, the first one is used with a
    // minus.
    if (v < 0 && sections.size() > 1 && !sections[1].isEmpty()) {
        section = sections[1];
        sign = false;
    }
    if (section.isEmpty())
        return value::floatToStr(v, fs);
    // Read the placeholders of the section.
    int intZeros = 0, decZeros = 0, decHashes = 0;
    bool seenPoint = false, thousands = false, anyDigit = false;
    QString prefix, suffix;
    quote = QChar();
    // Text before the first digit placeholder or point goes to prefix, text after it to suffix.
    for (const QChar ch : section) {
        if (!quote.isNull()) {
            if (ch == quote) quote = QChar();
            else (anyDigit ? suffix : prefix) += ch;
            continue;
        }
        if (ch == QLatin1Char('\'') || ch == QLatin1Char('"')) { quote = ch; continue; }
        if (ch == QLatin1Char('0') || ch == QLatin1Char('#')) {
            anyDigit = true;
            suffix.clear();
            if (seenPoint) {
                // A zero makes every decimal place before it mandatory, including those marked #:
                // "0.0##0" ends with decZeros 4 and decHashes 0.
                if (ch == QLatin1Char('0')) { decZeros = decZeros + decHashes + 1; decHashes = 0; }
                else ++decHashes;
            } else if (ch == QLatin1Char('0')) {
                ++intZeros;
            }
        } else if (ch == QLatin1Char('.') && !seenPoint) {
            seenPoint = true;
            anyDigit = true;
        } else if (ch == QLatin1Char(',')) {
            thousands = true;
        } else {
            (anyDigit ? suffix : prefix) += ch;
        }
    }
    const int decimals = std::min(decZeros + decHashes, 18);
    const double a = std::fabs(v);
    // Numbers this large leave the pattern altogether and print in the general form.
    if (a >= 1e18)
        return value::floatToStr(v, fs);
    QString digits = QString::number(a, 'f', decimals);
    // Zero is judged after rounding, so 0.001 under two decimals also takes the third section. The
    // nested call goes one level deep, since a split section holds no unquoted semicolon.
    if (sections.size() > 2 && !sections[2].isEmpty() && digits.toDouble() == 0)
        return formatFloat(sections[2], 0, fs).remove(QLatin1Char('-'));
    QString intPart = digits.section(QLatin1Char('.'), 0, 0);
    QString frac = decimals > 0 ? digits.section(QLatin1Char('.'), 1, 1) : QString();
    // Rounding used the maximum number of places; optional zeros now go, but never below decZeros.
    // Under "0.0##", 1.5 becomes "1.500" and then "1.5".
    while (frac.size() > decZeros && frac.endsWith(QLatin1Char('0')))
        frac.chop(1);
    // Without a 0 before the point a lone zero is not shown, so 0.5 under "#.##" prints ".5".
    if (intPart == QLatin1String("0") && intZeros == 0)
        intPart.clear();
    while (intPart.size() < intZeros)
        intPart.prepend(QLatin1Char('0'));
    // Runs after the padding so that added zeros are grouped too: 7 under "0,000" gives "0,007".
    // Going from right to left keeps the remaining insert positions valid.
    if (thousands)
        for (qsizetype i = intPart.size() - 3; i > 0; i -= 3)
            intPart.insert(i, fs.thousandSeparator);
    QString out = intPart;
    if (!frac.isEmpty())
        out += fs.decimalSeparator + frac;
    // A value that rounds to zero gets no minus: -0.001 under "0.00" prints "0.00". The test comes
    // before prefix and suffix are joined, so digits in literal text cannot bring the minus back.
    if (sign && (out.contains(QRegularExpression(QStringLiteral("[1-9]")))))
        out.prepend(QLatin1Char('-'));
    return prefix + out + suffix;
}

// Walks the pattern in runs of the same letter, ignoring case; the run's length chooses between
// number, padded number and name.
QString Builtins::formatDateTime(const QString& pattern, const QDateTime& d, const FormatSettings& fs)
{
    QString out;
    const QString p = pattern;
    const qsizetype n = p.size();
    bool lastWasHour = false;
    auto pad = [](int v, int w) { return QString::number(v).rightJustified(w, QLatin1Char('0')); };
    for (qsizetype i = 0; i < n;) {
        const QChar ch = p[i];
        const QChar up = ch.toUpper();
        qsizetype run = 1;
        while (i + run < n && p[i + run].toUpper() == up)
            ++run;
        if (ch == QLatin1Char('\'') || ch == QLatin1Char('"')) {
            // An unclosed quote takes the rest of the pattern as literal text.
            const qsizetype close = p.indexOf(ch, i + 1);
            const qsizetype end = close < 0 ? n : close;
            out += p.mid(i + 1, end - i - 1);
            i = end + 1;
            continue;
        }
        // Must come before the switch, which would read the m as a month.
        if (p.mid(i, 5).compare(QLatin1String("am/pm"), Qt::CaseInsensitive) == 0) {
            out += d.time().hour() < 12 ? QStringLiteral("am") : QStringLiteral("pm");
            i += 5;
            continue;
        }
        switch (up.unicode()) {
        case 'Y':
            out += run <= 2 ? pad(d.date().year() % 100, 2) : pad(d.date().year(), 4);
            break;
        case 'M':
            // Right after an hour, m or mm means minutes: in "hh:mm dd.mm" the first mm is the
            // minute and the second the month, because the d has cleared the flag.
            if (lastWasHour && run <= 2) {
                out += run == 1 ? QString::number(d.time().minute()) : pad(d.time().minute(), 2);
            } else if (run == 1) out += QString::number(d.date().month());
            else if (run == 2) out += pad(d.date().month(), 2);
            else if (run == 3) out += fs.shortMonthNames.value(d.date().month() - 1);
            else out += fs.longMonthNames.value(d.date().month() - 1);
            break;
        case 'D':
            if (run == 1) out += QString::number(d.date().day());
            else if (run == 2) out += pad(d.date().day(), 2);
            else if (run == 3) out += fs.shortDayNames.value(d.date().dayOfWeek() % 7);
            else if (run == 4) out += fs.longDayNames.value(d.date().dayOfWeek() % 7);
            else out += formatDateTime(fs.shortDateFormat, d, fs);
            break;
        case 'H':
            out += run == 1 ? QString::number(d.time().hour()) : pad(d.time().hour(), 2);
            break;
        case 'N':
            out += run == 1 ? QString::number(d.time().minute()) : pad(d.time().minute(), 2);
            break;
        case 'S':
            out += run == 1 ? QString::number(d.time().second()) : pad(d.time().second(), 2);
            break;
        case 'Z':
            out += run >= 3 ? pad(d.time().msec(), 3) : QString::number(d.time().msec());
            break;
        case 'C':
            // The nested patterns come from the settings, which must not contain the code being
            // expanded here, or the recursion would not end.
            out += formatDateTime(fs.shortDateFormat + QLatin1Char(' ') + fs.longTimeFormat, d, fs);
            break;
        case 'T':
            out += formatDateTime(fs.longTimeFormat, d, fs);
            break;
        case '/':
            out += QString(run, fs.dateSeparator);
            break;
        case ':':
            out += QString(run, fs.timeSeparator);
            break;
        default:
            out += p.mid(i, run);
            break;
        }
        // Colons and spaces keep the flag alive between hour and minute; quoted text and am/pm
        // skip this step and leave it as it was.
        if (up == QLatin1Char('H'))
            lastWasHour = true;
        else if (up != QLatin1Char(':') && up != QLatin1Char(' '))
            lastWasHour = false;
        i += run;
    }
    return out;
}

} // namespace vgn::report
