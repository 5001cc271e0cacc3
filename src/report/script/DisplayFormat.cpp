// Formats follow the engine's rules: a numeric format string with '%' goes through Format,
// any other through FormatFloat, both with the format's own separators when it names them.
#include "report/script/DisplayFormat.h"

#include "report/script/Builtins.h"

#include <QRegularExpression>
#include <cmath>

namespace vgn::report {

namespace {

// Turns one value into display text by a Delphi Format string, a FormatFloat or FormatDateTime
// pattern, or a pair of boolean texts, and builds the settings of a locale. Applying a format lays
// its own separators over a copy of the run's settings, checks whether the value suits the kind,
// and hands it to the matching formatter; a value that does not suit, or whose conversion throws,
// falls through to plain text. The digit helpers work on absolute values, and the minus is added
// afterwards, once rounding has shown that a nonzero digit remains.
QString groupThousands(QString digits, QChar separator)
{
    for (qsizetype i = digits.size() - 3; i > 0; i -= 3)
        digits.insert(i, separator);
    return digits;
}

// The digits of |v| with `decimals` places, grouped when asked, with the settings' separators.
QString fixedDigits(double v, int decimals, bool thousands, const FormatSettings& fs)
{
    // The result carries no sign; a minus here would be counted as a digit by the grouping, so
    // callers add it themselves.
    QString s = QString::number(std::fabs(v), 'f', decimals);
    QString intPart = s.section(QLatin1Char('.'), 0, 0);
    const QString frac = decimals > 0 ? s.section(QLatin1Char('.'), 1, 1) : QString();
    // A null separator means the locale does not group, and the digits stay together.
    if (thousands && !fs.thousandSeparator.isNull())
        intPart = groupThousands(intPart, fs.thousandSeparator);
    return frac.isEmpty() ? intPart : intPart + fs.decimalSeparator + frac;
}

// Must be given the same number of decimals as fixedDigits, so both judge the same rounded text:
// -0.004 with 2 decimals is "0.00" and gets no minus, while -0.006 is "0.01" and does.
bool isNegativeAfterRounding(double v, int decimals)
{
    return v < 0 && QString::number(-v, 'f', decimals).contains(QRegularExpression(QStringLiteral("[1-9]")));
}

QString currency(double v, int decimals, const FormatSettings& fs)
{
    const QString n = fixedDigits(v, decimals, true, fs);
    QString out;
    // With "$" and 5.00 the forms are 0 "$5.00", 1 "5.00$", 2 "$ 5.00" and 3 "5.00 $"; other
    // numbers act as 0. The minus goes before the whole text, symbol included, as in "-$5.00".
    switch (fs.currencyFormat) {
    case 1: out = n + fs.currencyString; break;
    case 2: out = fs.currencyString + QLatin1Char(' ') + n; break;
    case 3: out = n + QLatin1Char(' ') + fs.currencyString; break;
    default: out = fs.currencyString + n; break;
    }
    return isNegativeAfterRounding(v, decimals) ? QLatin1Char('-') + out : out;
}

// %g: the shortest form with `precision` significant digits (15 when not given), in fixed
// notation unless the exponent is outside what fixed notation shows well.
QString general(double v, int precision, const FormatSettings& fs)
{
    // Fifteen significant digits are what a double reliably holds; more would show binary noise,
    // such as 0.1 with a tail.
    if (precision <= 0 || precision > 15)
        precision = 15;
    QString s = QString::number(v, 'g', precision);
    // Delphi writes the exponent as E20, E-5.
    static const QRegularExpression exponent(QStringLiteral("e([+-])0*(\\d+)"));
    // Strips leading zeros from the exponent but keeps its last digit: "1e-05" becomes "1E-5", and
    // "1e+20" becomes "1E+20" until the next step drops the plus.
    s.replace(exponent, QStringLiteral("E\\1\\2"));
    s.replace(QLatin1String("E+"), QLatin1String("E"));
    if (fs.decimalSeparator != QLatin1Char('.'))
        s.replace(QLatin1Char('.'), fs.decimalSeparator);
    return s;
}

} // namespace

// Copies the pattern and replaces each specifier, reading it in the order minus, width, precision,
// type. Every specifier formats the same value, so "%d (%x)" shows it twice.
QString delphiFormat(const QString& pattern, const QVariant& value, const FormatSettings& fs)
{
    QString out;
    const qsizetype n = pattern.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar ch = pattern[i];
        if (ch != QLatin1Char('%')) {
            out += ch;
            continue;
        }
        if (i + 1 < n && pattern[i + 1] == QLatin1Char('%')) {
            out += QLatin1Char('%');
            ++i;
            continue;
        }
        qsizetype k = i + 1;
        bool leftAlign = false;
        if (k < n && pattern[k] == QLatin1Char('-')) {
            leftAlign = true;
            ++k;
        }
        // -1 stands for not given, which differs from 0: "%f" shows two decimals, "%.0f" and "%.f"
        // none.
        int width = -1, precision = -1;
        qsizetype start = k;
        while (k < n && pattern[k].isDigit())
            ++k;
        if (k > start)
            width = pattern.mid(start, k - start).toInt();
        if (k < n && pattern[k] == QLatin1Char('.')) {
            start = ++k;
            while (k < n && pattern[k].isDigit())
                ++k;
            precision = k > start ? pattern.mid(start, k - start).toInt() : 0;
        }
        // A pattern that ends inside a specifier prints it as written, so "50%" keeps its percent
        // sign.
        if (k >= n) {
            out += pattern.mid(i);
            break;
        }
        const QChar type = pattern[k].toLower();
        precision = std::min(precision, 18);
        QString piece;
        // Converted only when a numeric type asks, so text that is no number can still go through
        // %s.
        const auto number = [&] { return value::toDouble(value, fs); };
        switch (type.unicode()) {
        case 'd':
        case 'u': {
            const qint64 iv = value::toInteger(value, fs);
            piece = QString::number(std::llabs(iv));
            // Precision is a minimum digit count here, and the minus comes after the padding: -5
            // under "%.3d" gives "-005".
            if (precision > 0)
                piece = piece.rightJustified(precision, QLatin1Char('0'));
            if (iv < 0)
                piece.prepend(QLatin1Char('-'));
            break;
        }
        case 'f':
        case 'n': {
            const double v = number();
            const int d = precision < 0 ? 2 : precision;
            piece = fixedDigits(v, d, type == QLatin1Char('n'), fs);
            if (isNegativeAfterRounding(v, d))
                piece.prepend(QLatin1Char('-'));
            break;
        }
        case 'm':
            piece = currency(number(), precision < 0 ? fs.currencyDecimals : precision, fs);
            break;
        case 'g':
            piece = general(number(), precision, fs);
            break;
        case 'e': {
            // Delphi counts all significant digits, Qt only those after the point, hence one less:
            // "%.3e" with 1234.5 gives "1.23E+03". The default 14 makes 15 digits in all.
            piece = QString::number(number(), 'E', precision < 0 ? 14 : std::max(precision - 1, 0));
            if (fs.decimalSeparator != QLatin1Char('.'))
                piece.replace(QLatin1Char('.'), fs.decimalSeparator);
            break;
        }
        case 'x':
            piece = QString::number(value::toInteger(value, fs), 16).toUpper();
            if (precision > 0)
                piece = piece.rightJustified(precision, QLatin1Char('0'));
            break;
        case 's':
            piece = value::toString(value, fs);
            // For text, precision is a maximum length: "%.3s" cuts "abcdef" to "abc".
            if (precision >= 0)
                piece.truncate(precision);
            break;
        default:
            // An unknown type letter is printed with its specifier, so "100% sure" comes out
            // unchanged.
            piece = pattern.mid(i, k - i + 1);
            break;
        }
        // Width only pads and never cuts; a piece already longer stays whole.
        if (width > piece.size())
            piece = leftAlign ? piece.leftJustified(width) : piece.rightJustified(width);
        out += piece;
        // The loop's own step then moves past the type letter.
        i = k;
    }
    return out;
}

FormatKind DisplayFormat::kindOf(const QString& layoutName)
{
    if (layoutName.compare(QLatin1String("fkNumeric"), Qt::CaseInsensitive) == 0)
        return FormatKind::Numeric;
    if (layoutName.compare(QLatin1String("fkDateTime"), Qt::CaseInsensitive) == 0)
        return FormatKind::DateTime;
    if (layoutName.compare(QLatin1String("fkBoolean"), Qt::CaseInsensitive) == 0)
        return FormatKind::Boolean;
    return FormatKind::Text;
}

// Null is settled first, so it prints as nothing under every kind. Each break in the switch leads
// to the plain text at the end.
QString DisplayFormat::apply(const QVariant& v, const FormatSettings& run) const
{
    if (value::isNull(v))
        return QString();
    FormatSettings fs = run;
    if (!decimalSeparator.isNull())
        fs.decimalSeparator = decimalSeparator;
    if (!thousandSeparator.isNull())
        fs.thousandSeparator = thousandSeparator;
    double number = 0;
    // Text is read with the run's separators, not the format's, which describe only the output.
    // Booleans and dates are kept out, so hideZeros cannot blank a False.
    const bool numeric = v.typeId() != QMetaType::Bool && !value::isDate(v) && value::tryNumber(v, run, &number);
    // Tests the value, not its rounded text: 0.001 under "0.00" still prints "0.00".
    if (hideZeros && numeric && number == 0)
        return QString();
    try {
        switch (kind) {
        case FormatKind::Numeric:
            if (!numeric)
                break;
            if (format.isEmpty())
                return value::toString(v, fs);
            // Integers pass unchanged to keep digits a double would lose. Other values pass as the
            // number already read, since delphiFormat would read text again with the format's
            // separators, which may differ.
            if (format.contains(QLatin1Char('%')))
                return delphiFormat(format, value::isInteger(v) ? v : QVariant(number), fs);
            return Builtins::formatFloat(format, number, fs);
        case FormatKind::DateTime: {
            // A plain number is accepted too and converted to a date.
            if (!value::isDate(v) && !numeric)
                break;
            const QDateTime d = value::toDateTime(v, fs);
            return Builtins::formatDateTime(format.isEmpty() ? fs.shortDateFormat : format, d, fs);
        }
        case FormatKind::Boolean: {
            // The first text is for false, the second for true; one missing from the list falls
            // back to the English word.
            const QStringList texts = (format.isEmpty() ? QStringLiteral("False,True") : format).split(QLatin1Char(','));
            const bool on = value::toBool(v, fs);
            return texts.value(on ? 1 : 0, on ? QStringLiteral("True") : QStringLiteral("False"));
        }
        case FormatKind::Text:
            break;
        }
    } catch (const std::exception&) {
        // A value the format does not fit prints as it is, as the engine does.
    }
    return value::toString(v, fs);
}

// The first letter chooses the kind and the rest is the format. Another letter leaves the kind as
// text, where the format has no effect.
DisplayFormat DisplayFormat::fromInline(const QString& spec)
{
    DisplayFormat f;
    if (spec.isEmpty())
        return f;
    const QChar k = spec[0].toLower();
    f.format = spec.mid(1);
    if (k == QLatin1Char('n')) {
        f.kind = FormatKind::Numeric;
        // "%2,2n": a comma between width and precision asks for a decimal comma.
        static const QRegularExpression commaPrecision(QStringLiteral("%(-?\\d*),(\\d+[a-zA-Z])"));
        // Needs a percent sign and digits on to a type letter, so the grouping comma of "#,##0.00"
        // is not touched. "%2,2n" becomes "%2.2n" with swapped separators, and 1234.5 prints as
        // "1.234,50".
        if (f.format.contains(commaPrecision)) {
            f.format.replace(commaPrecision, QStringLiteral("%\\1.\\2"));
            f.decimalSeparator = QLatin1Char(',');
            f.thousandSeparator = QLatin1Char('.');
        }
    }
    else if (k == QLatin1Char('d'))
        f.kind = FormatKind::DateTime;
    else if (k == QLatin1Char('b'))
        f.kind = FormatKind::Boolean;
    return f;
}

// Only the first character of each separator is kept. A locale without a group separator yields a
// null one, which turns grouping off in fixedDigits.
FormatSettings formatSettingsFor(const QLocale& locale)
{
    FormatSettings fs;
    fs.decimalSeparator = locale.decimalPoint().isEmpty() ? QLatin1Char('.') : locale.decimalPoint().front();
    fs.thousandSeparator = locale.groupSeparator().isEmpty() ? QChar() : locale.groupSeparator().front();
    // Delphi spells minutes "nn" and months "mm"; the locale's short date uses "MM" for months.
    QString shortDate = locale.dateFormat(QLocale::ShortFormat);
    // Every part is brought to full width, so "d.M.yy" becomes "dd.mm.yyyy".
    shortDate.replace(QRegularExpression(QStringLiteral("M+")), QStringLiteral("mm"));
    shortDate.replace(QRegularExpression(QStringLiteral("d+")), QStringLiteral("dd"));
    shortDate.replace(QRegularExpression(QStringLiteral("y+")), QStringLiteral("yyyy"));
    fs.shortDateFormat = shortDate;
    // Depends on the replacements above: with M still in capitals, the search could take it for
    // the separator.
    const QRegularExpressionMatch sep = QRegularExpression(QStringLiteral("[^dmy]")).match(shortDate);
    if (sep.hasMatch())
        fs.dateSeparator = sep.captured(0).front();
    // QLocale counts months from 1 and the lists from 0. Entries are assigned by index, so the
    // lists must already have their twelve and seven places.
    for (int m = 1; m <= 12; ++m) {
        fs.shortMonthNames[m - 1] = locale.standaloneMonthName(m, QLocale::ShortFormat);
        fs.longMonthNames[m - 1] = locale.monthName(m, QLocale::LongFormat);
    }
    for (int d = 0; d < 7; ++d) {
        const int qtDay = d == 0 ? 7 : d; // Delphi's list starts on Sunday
        fs.shortDayNames[d] = locale.dayName(qtDay, QLocale::ShortFormat);
        fs.longDayNames[d] = locale.dayName(qtDay, QLocale::LongFormat);
    }
    // Where the symbol stands, read from the locale's own currency text of 1.
    fs.currencyString = locale.currencySymbol(QLocale::CurrencySymbol);
    const QString probe = locale.toCurrencyString(1.0, fs.currencyString, 0);
    const qsizetype at = probe.indexOf(fs.currencyString);
    const qsizetype one = probe.indexOf(QLatin1Char('1'));
    // In "1 €" the digit is at 0 and the symbol at 2; the blank between them makes form 3. "$1"
    // has nothing between and gives 0. If the locale writes its digits differently and no "1" is
    // found, the default form stays.
    if (at >= 0 && one >= 0) {
        const bool before = at < one;
        const QString between = before ? probe.mid(at + fs.currencyString.size(), one - at - fs.currencyString.size())
                                       : probe.mid(one + 1, at - one - 1);
        const bool spaced = !between.isEmpty();
        fs.currencyFormat = before ? (spaced ? 2 : 0) : (spaced ? 3 : 1);
    }
    return fs;
}

} // namespace vgn::report
