// Reading numbers back from their shown text keeps the exports independent of how the memo
// formatted them; a text that is ambiguous ("1.234" could be either) is taken with the
// separator as a decimal point only when no grouping can explain it.
#include "report/export/CellValue.h"

#include "report/layout/PreparedReport.h"

#include <QRegularExpression>

namespace vgn::report {

namespace {

QString decimals(int n)
{
    return n > 0 ? QStringLiteral(".") + QString(n, QLatin1Char('0')) : QString();
}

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
    QString integer = m.captured(2);
    integer.remove(QLatin1Char(',')).remove(QLatin1Char('.'));
    const QString fraction = m.captured(3);
    bool ok = false;
    const double n = (m.captured(1) + integer + (fraction.isEmpty() ? QString() : QLatin1Char('.') + fraction)).toDouble(&ok);
    if (!ok)
        return false;
    v.kind = CellValue::Kind::Number;
    v.number = n;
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
    const bool dayFirst = !m.captured(1).isEmpty();
    const QDate date = dayFirst ? QDate(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt())
                                : QDate(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    const bool hasTime = !m.captured(7).isEmpty();
    const QTime time = hasTime ? QTime(m.captured(7).toInt(), m.captured(8).toInt(), m.captured(9).toInt()) : QTime(0, 0);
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

CellValue CellValue::of(const PreparedObject& object, const QString& text)
{
    if (object.kind != PreparedKind::Text) {
        CellValue v;
        v.text = text;
        return v;
    }
    return of(text);
}

} // namespace vgn::report
