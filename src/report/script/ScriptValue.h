// Values of scripts and expressions are QVariants with Delphi Variant rules: a null QVariant is
// Null, numbers are qint64 or double, dates QDateTime, objects a ScriptObject. These functions
// convert and combine them; they throw std::runtime_error with the text to show.
#pragma once

#include "report/script/Ast.h"

#include <QDateTime>
#include <QVariant>

namespace vgn::report {

class ReportComponent;
class ReportDataSet;

// A reference to something a script can hold: a component (or one of its sub-objects such as
// Font, by property path), the report, its variables, the engine or a dataset. A component
// reference without a component is nil.
struct ScriptObject
{
    enum class Kind { Component, Report, Variables, Engine, DataSet };
    Kind kind = Kind::Component;
    ReportComponent* component = nullptr;
    QString path; // property path inside the component ("Font", "Picture"); empty for itself
    ReportDataSet* dataSet = nullptr;
    bool isNil() const { return kind == Kind::Component && !component; }
};

struct FormatSettings
{
    QChar decimalSeparator = QLatin1Char('.');
    QChar thousandSeparator = QLatin1Char(',');
    QChar dateSeparator = QLatin1Char('/');
    QChar timeSeparator = QLatin1Char(':');
    QString shortDateFormat = QStringLiteral("dd/mm/yyyy");
    QString longTimeFormat = QStringLiteral("hh:nn:ss");
    QStringList shortMonthNames{"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    QStringList longMonthNames{"January", "February", "March", "April", "May", "June", "July", "August",
                               "September", "October", "November", "December"};
    QStringList shortDayNames{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    QStringList longDayNames{"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    // Delphi's CurrencyString, CurrencyFormat (0 "$1", 1 "1$", 2 "$ 1", 3 "1 $") and CurrencyDecimals.
    QString currencyString = QStringLiteral("$");
    int currencyFormat = 0;
    int currencyDecimals = 2;
};

namespace value {

bool isNull(const QVariant& v);
bool isObject(const QVariant& v);
ScriptObject object(const QVariant& v);
QVariant fromObject(const ScriptObject& o);
bool isString(const QVariant& v);
bool isInteger(const QVariant& v);
bool isNumber(const QVariant& v); // integer, float or boolean-free numeric
bool isDate(const QVariant& v);

// Numbers read from strings accept '.' and the settings' separator; throws when not numeric.
double toDouble(const QVariant& v, const FormatSettings& fs);
qint64 toInteger(const QVariant& v, const FormatSettings& fs); // rounds half to even, as Delphi
bool toBool(const QVariant& v, const FormatSettings& fs);
QString toString(const QVariant& v, const FormatSettings& fs);
bool tryNumber(const QVariant& v, const FormatSettings& fs, double* out);
QDateTime toDateTime(const QVariant& v, const FormatSettings& fs);
// Delphi's TDateTime: days since 1899-12-30.
double dateToDays(const QDateTime& d);
QDateTime daysToDate(double days);
QString floatToStr(double d, const FormatSettings& fs);

QVariant binary(Op op, const QVariant& a, const QVariant& b, const FormatSettings& fs);
QVariant unary(Op op, const QVariant& a, const FormatSettings& fs);
bool equals(const QVariant& a, const QVariant& b, const FormatSettings& fs);

} // namespace value
} // namespace vgn::report

Q_DECLARE_METATYPE(vgn::report::ScriptObject)
