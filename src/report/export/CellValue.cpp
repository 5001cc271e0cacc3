// Reading numbers back from their shown text keeps the exports independent of how the memo
// formatted them; a text that is ambiguous ("1.234" could be either) is taken with the
// separator as a decimal point only when no grouping can explain it.
#include "report/export/CellValue.h"

#include "report/layout/PreparedReport.h"

#include <QRegularExpression>

namespace vgn::report {

namespace {

// Turns a count into the fraction of a format: 2 gives ".00", and 0 gives nothing, not even the
// point.
QString decimals(int n)
{
    return n > 0 ? QStringLiteral(".") + QString(n, QLatin1Char('0')) : QString();
}

// Tries the patterns in order and writes to v only on success. "1.234" already fits the plain one
// and reads as 1.234, while "1,234" reads as 1234 with grouping, "1.234,50" as 1234.5 and "12,5"
// as 12.5. A leading zero, as in "007", fits none, so codes of that kind stay text.
bool readNumber(const QString& t, CellValue& v)
{
    // sign, integer part with optional grouping, optional fraction; both separator conventions.
    static const QRegularExpression plain(QStringLiteral("^(-?)(0|[1-9]\\d*)(?:\\.(\\d+))?$"));
    static const QRegularExpression comma(QStringLiteral("^(-?)([1-9]\\d{0,2}(?:,\\d{3})+)(?:\\.(\\d+))?$"));
    static const QRegularExpression dot(QStringLiteral("^(-?)([1-9]\\d{0,2}(?:\\.\\d{3})+)(?:,(\\d+))?$"));
    static const QRegularExpression commaDecimal(QStringLiteral("^(-?)(0|[1-9]\\d*),(\\d+)$"));
    QRegularExpressionMatch m;
    bool grouped = false;
    if ((m = plain.match(t)).hasMatch()) {
    } else if ((m = comma.match(t)).hasMatch()) {
        grouped = true;
    } else if ((m = dot.match(t)).hasMatch() && (t.contains(QLatin1Char(',')) || t.count(QLatin1Char('.')) > 1)) {
        grouped = true;
    } else if (!(m = commaDecimal.match(t)).hasMatch()) {
        return false;
    }
    // Every pattern captures sign, integer part and fraction as groups 1 to 3, so this code serves
    // all four; a new pattern must keep that numbering.
    QString integer = m.captured(2);
    integer.remove(QLatin1Char(',')).remove(QLatin1Char('.'));
    const QString fraction = m.captured(3);
    bool ok = false;
    const double n = (m.captured(1) + integer + (fraction.isEmpty() ? QString() : QLatin1Char('.') + fraction)).toDouble(&ok);
    if (!ok)
        return false;
    v.kind = CellValue::Kind::Number;
    v.number = n;
    // The number of fraction digits shown is kept: "1,234.50" gives "#,##0.00" and "3.5" gives
    // "0.0", while a plain whole number leaves the format empty.
    v.numberFormat = grouped ? QStringLiteral("#,##0") + decimals(int(fraction.size()))
                     : fraction.isEmpty() ? QString()
                                          : QStringLiteral("0") + decimals(int(fraction.size()));
    return true;
}

bool readDate(const QString& t, CellValue& v)
{
    static const QRegularExpression rx(QStringLiteral(
        "^(?:(\\d{2})/(\\d{2})/(\\d{4})|(\\d{4})-(\\d{2})-(\\d{2}))(?: (\\d{1,2}):(\\d{2})(?::(\\d{2}))?)?$"));
    const QRegularExpressionMatch m = rx.match(t);
    if (!m.hasMatch())
        return false;
    // Group 1 is filled only by the slashed form, which is read day first: 03/04/2024 is 3 April.
    const bool dayFirst = !m.captured(1).isEmpty();
    const QDate date = dayFirst ? QDate(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt())
                                : QDate(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    const bool hasTime = !m.captured(7).isEmpty();
    const QTime time = hasTime ? QTime(m.captured(7).toInt(), m.captured(8).toInt(), m.captured(9).toInt()) : QTime(0, 0);
    // The pattern checks only digits, so 31/02/2024 or 25:00 gets this far and is turned down
    // here.
    if (!date.isValid() || !time.isValid())
        return false;
    v.kind = CellValue::Kind::Date;
    v.date = QDateTime(date, time);
    v.numberFormat = QString(dayFirst ? QStringLiteral("dd/mm/yyyy") : QStringLiteral("yyyy-mm-dd")) +
                     (hasTime ? (m.captured(9).isEmpty() ? QStringLiteral(" hh:mm") : QStringLiteral(" hh:mm:ss")) : QString());
    return true;
}

} // namespace

CellValue CellValue::of(const QString& text)
{
    CellValue v;
    v.text = text;
    const QString t = text.trimmed();
    if (t.isEmpty() || t.size() > 40)
        return v;
    if (readNumber(t, v) || readDate(t, v))
        return v;
    return v;
}

QString CellValue::numberFormatOf(const QString& kind, const QString& format, const QString& shown)
{
    const QString f = format.trimmed();
    if (kind == QLatin1String("fkDateTime")) {
        if (f.isEmpty() || f == QLatin1String("ddddd") || f == QLatin1String("c"))
            return f == QLatin1String("c") ? QStringLiteral("dd/mm/yyyy hh:mm:ss") : QStringLiteral("dd/mm/yyyy");
        QString out = f;
        // Minutes are "nn" in the report's format and "mm" in a spreadsheet's, which tells them
        // from months by the hours or seconds beside them.
        out.replace(QLatin1String("nn"), QLatin1String("mm"), Qt::CaseInsensitive)
            .replace(QLatin1String("ampm"), QLatin1String("AM/PM"), Qt::CaseInsensitive)
            .replace(QLatin1String("am/pm"), QLatin1String("AM/PM"), Qt::CaseInsensitive)
            .replace(QLatin1String("zzz"), QLatin1String("000"), Qt::CaseInsensitive);
        return out;
    }
    if (kind != QLatin1String("fkNumeric") || f.isEmpty())
        return QString();
    // Splits a format such as "Total %2.1f kg" into prefix, precision 1, type f and suffix, which
    // comes out as "Total "0.0" kg" with the texts quoted. The width before the point is matched
    // but not used.
    static const QRegularExpression delphi(QStringLiteral("^(.*?)%-?\\d*(?:\\.(\\d+))?([dufgenm])(.*)$"),
                                           QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = delphi.match(f);
    if (!m.hasMatch())
        return f; // a FormatFloat pattern ("#,##0.00"), which spreadsheets read alike
    const QChar type = m.captured(3).at(0).toLower();
    const int precision = m.captured(2).isEmpty() ? (type == QLatin1Char('d') || type == QLatin1Char('u') ? 0 : 2)
                                                  : m.captured(2).toInt();
    QString prefix = m.captured(1), suffix = m.captured(4);
    QString core;
    switch (type.unicode()) {
    case 'n': core = QStringLiteral("#,##0") + decimals(precision); break;
    case 'f': core = QStringLiteral("0") + decimals(precision); break;
    case 'e': core = QStringLiteral("0") + decimals(precision) + QStringLiteral("E+00"); break;
    case 'g': core = QStringLiteral("General"); break;
    case 'm': {
        core = QStringLiteral("#,##0") + decimals(precision);
        // The currency sign is the run's: take it from the shown text, before or after the digits.
        static const QRegularExpression sign(QStringLiteral("^([^\\d\\-]*)[-\\d.,\\s]+([^\\d]*)$"));
        // For "%m" shown as "$ 12.50", the first group takes "$ " and the format becomes "$
        // "#,##0.00; a sign after the digits goes before the format's own suffix. If the text does
        // not match, no sign is added.
        const QRegularExpressionMatch s = sign.match(shown.trimmed());
        if (s.hasMatch()) {
            prefix += s.captured(1);
            suffix = s.captured(2) + suffix;
        }
        break;
    }
    default: core = QStringLiteral("0"); break;
    }
    // Quoting keeps letters in the text from being read as format codes; quotes inside it are
    // dropped, as they would end the literal early.
    auto literal = [](const QString& t) {
        return t.isEmpty() ? QString() : QLatin1Char('"') + QString(t).remove(QLatin1Char('"')) + QLatin1Char('"');
    };
    return literal(prefix) + core + literal(suffix);
}

// Prefers the object's own number or date to its text, so rounding in the display does not reach
// the exported value; the text then serves only to choose a format.
CellValue CellValue::of(const PreparedObject& object, const QString& text)
{
    CellValue v;
    v.text = text;
    if (object.kind != PreparedKind::Text || text.trimmed().isEmpty())
        return v; // a hidden zero stays a blank cell
    const QVariant& value = object.value;
    switch (value.isNull() ? QMetaType::UnknownType : value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float: {
        const CellValue shown = of(text);
        v.kind = Kind::Number;
        v.number = value.toDouble();
        v.numberFormat = numberFormatOf(object.displayFormatKind, object.displayFormat, text);
        // Without a numeric format of its own, the cell borrows the look of the text, but only if
        // that reads back as the same value: 1234.5 shown as "1,234.50" takes "#,##0.00", while
        // 0.126 shown as "0.13" does not.
        if (object.displayFormatKind != QLatin1String("fkNumeric") && shown.kind == Kind::Number && shown.number == v.number)
            v.numberFormat = shown.numberFormat;
        return v;
    }
    case QMetaType::QDate:
    case QMetaType::QDateTime: {
        const CellValue shown = of(text);
        v.kind = Kind::Date;
        v.date = value.metaType().id() == QMetaType::QDate ? QDateTime(value.toDate(), QTime(0, 0)) : value.toDateTime();
        // A declared date format comes first, then the form recognised in the text, and last a
        // full date and time.
        v.numberFormat = object.displayFormatKind == QLatin1String("fkDateTime")
                             ? numberFormatOf(object.displayFormatKind, object.displayFormat, text)
                         : shown.kind == Kind::Date ? shown.numberFormat
                                                    : QStringLiteral("dd/mm/yyyy hh:mm:ss");
        return v;
    }
    default:
        return of(text);
    }
}

} // namespace vgn::report
