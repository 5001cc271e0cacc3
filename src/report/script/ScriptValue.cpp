// Variant arithmetic and comparison. Null propagates through arithmetic and compares equal only
// to Null; strings against numbers compare as numbers when the string reads as one.
#include "report/script/ScriptValue.h"

#include "report/model/PictureView.h"
#include "report/model/PropertyList.h"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace vgn::report::value {

namespace {
[[noreturn]] void fail(const QString& text)
{
    // Qt text becomes the exception's UTF-8 message, which callers show to the user as it is.
    throw std::runtime_error(text.toStdString());
}

// Used only for error messages. A type outside this list, such as Float, falls through to Qt's own
// name for it.
QString typeName(const QVariant& v)
{
    if (isNull(v)) return QStringLiteral("Null");
    if (isString(v)) return QStringLiteral("String");
    if (isInteger(v)) return QStringLiteral("Integer");
    if (v.typeId() == QMetaType::Double) return QStringLiteral("Double");
    if (v.typeId() == QMetaType::Bool) return QStringLiteral("Boolean");
    if (isDate(v)) return QStringLiteral("Date");
    if (isObject(v)) return QStringLiteral("Object");
    return QString::fromLatin1(v.typeName());
}

// A Picture sub-object without picture data counts as nil, so "Picture1.Picture <> nil" works.
bool objectIsNil(const ScriptObject& o)
{
    if (o.isNil())
        return true;
    // Only the exact path Picture is tested for data, in any letter case. Other sub-objects, such
    // as Font, exist whenever their component does.
    if (o.kind == ScriptObject::Kind::Component && o.path.compare(QLatin1String("Picture"), Qt::CaseInsensitive) == 0)
        return o.component->property(u"Picture.PropData").isEmpty();
    // The report, its variables and the engine carry no pointer here, so they fall through and
    // never count as nil.
    if (o.kind == ScriptObject::Kind::DataSet)
        return o.dataSet == nullptr;
    return false;
}
} // namespace

bool isNull(const QVariant& v)
{
    // The test is on the type, not on the content: a variant holding an empty string is valid and
    // therefore stays a String, not a Null.
    return !v.isValid() || v.typeId() == QMetaType::Nullptr;
}

bool isObject(const QVariant& v)
{
    return v.canConvert<ScriptObject>() && v.userType() == qMetaTypeId<ScriptObject>();
}

ScriptObject object(const QVariant& v)
{
    return v.value<ScriptObject>();
}

QVariant fromObject(const ScriptObject& o)
{
    return QVariant::fromValue(o);
}

bool isString(const QVariant& v)
{
    // Single characters and byte arrays count as strings too, so they take the text branches of
    // comparison and addition.
    return v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QChar || v.typeId() == QMetaType::QByteArray;
}

// Bool is left out on purpose of the rules below: it has its own branches, where True counts as
// -1, and must not slip into integer arithmetic.
bool isInteger(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Char: case QMetaType::UChar:
    case QMetaType::Long: case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

bool isNumber(const QVariant& v)
{
    return isInteger(v) || v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float;
}

bool isDate(const QVariant& v)
{
    return v.typeId() == QMetaType::QDateTime || v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QTime;
}

// The whole days come from the date and the fraction from the time of day: 1900-01-01 12:00 is 2
// days after the epoch plus 43200000 / 86400000, so 2.5. A moment before the epoch keeps a
// positive fraction: 1899-12-29 06:00 is -1 + 0.25 = -0.75.
double dateToDays(const QDateTime& d)
{
    static const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0));
    const qint64 days = epoch.date().daysTo(d.date());
    return double(days) + d.time().msecsSinceStartOfDay() / 86400000.0;
}

QDateTime daysToDate(double days)
{
    // NaN and infinity must be refused before the cast to qint64, which is undefined for them. The
    // bound of three million days also keeps the date arithmetic far from overflow.
    if (!std::isfinite(days) || std::fabs(days) > 3.0e6)
        fail(QStringLiteral("%1 is not a valid date").arg(days));
    // Rounding down, not towards zero, matches dateToDays for days before the epoch: -0.75 splits
    // into day -1 and 0.25 of a day, giving 1899-12-29 06:00 again.
    const double whole = std::floor(days);
    const QDate date = QDate(1899, 12, 30).addDays(qint64(whole));
    return QDateTime(date, QTime(0, 0).addMSecs(int(std::llround((days - whole) * 86400000.0)) % 86400000));
}

QDateTime toDateTime(const QVariant& v, const FormatSettings& fs)
{
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    if (v.typeId() == QMetaType::QDate)
        return QDateTime(v.toDate(), QTime(0, 0));
    // A time alone is placed on day zero, so as a number it is just its fraction of a day: 18:00
    // becomes 0.75.
    if (v.typeId() == QMetaType::QTime)
        return QDateTime(QDate(1899, 12, 30), v.toTime());
    return daysToDate(toDouble(v, fs));
}

bool tryNumber(const QVariant& v, const FormatSettings& fs, double* out)
{
    if (isInteger(v)) {
        *out = double(v.toLongLong());
        return true;
    }
    if (isNumber(v)) {
        *out = v.toDouble();
        return true;
    }
    if (v.typeId() == QMetaType::Bool) {
        *out = v.toBool() ? -1 : 0; // Delphi's variant True is -1
        return true;
    }
    if (isDate(v)) {
        *out = dateToDays(toDateTime(v, fs));
        return true;
    }
    if (isString(v)) {
        QString s = v.toString().trimmed();
        // The settings' separator is turned into a point, so with a comma set both "1,5" and "1.5"
        // read as 1.5. Grouped digits do not read: "1.234,5" becomes "1.234.5" and is refused.
        if (fs.decimalSeparator != QLatin1Char('.'))
            s.replace(fs.decimalSeparator, QLatin1Char('.'));
        bool ok = false;
        const double d = s.toDouble(&ok);
        // Qt reads texts such as "inf" and "nan" as numbers; here they count as plain text.
        if (ok && std::isfinite(d)) {
            *out = d;
            return true;
        }
    }
    return false;
}

double toDouble(const QVariant& v, const FormatSettings& fs)
{
    if (isNull(v))
        fail(QStringLiteral("Could not convert variant of type (Null) into type (Double)"));
    double d = 0;
    if (!tryNumber(v, fs, &d))
        fail(QStringLiteral("Could not convert variant of type (%1) into type (Double)").arg(typeName(v)));
    return d;
}

qint64 toInteger(const QVariant& v, const FormatSettings& fs)
{
    if (isInteger(v))
        return v.toLongLong();
    const double d = toDouble(v, fs);
    // The limit lies just under 2^63 (about 9.223e18), so the cast below stays within the range of
    // qint64.
    if (std::fabs(d) > 9.2e18)
        fail(QStringLiteral("Integer overflow"));
    // Ties go to the even neighbour in the default rounding mode: 2.5 gives 2 and 3.5 gives 4.
    return qint64(std::nearbyint(d));
}

bool toBool(const QVariant& v, const FormatSettings& fs)
{
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    if (isString(v)) {
        const QString s = v.toString().trimmed();
        if (s.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
            return true;
        if (s.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
            return false;
    }
    if (isNull(v))
        fail(QStringLiteral("Could not convert variant of type (Null) into type (Boolean)"));
    // An object is true when it is not nil, by the same test that equals uses.
    if (isObject(v))
        return !objectIsNil(object(v));
    return toDouble(v, fs) != 0;
}

QString floatToStr(double d, const FormatSettings& fs)
{
    QString s = PropertyList::formatNumber(d);
    if (fs.decimalSeparator != QLatin1Char('.'))
        s.replace(QLatin1Char('.'), fs.decimalSeparator);
    return s;
}

QString toString(const QVariant& v, const FormatSettings& fs)
{
    if (isNull(v))
        return QString();
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    if (isInteger(v))
        return QString::number(v.toLongLong());
    if (isNumber(v))
        return floatToStr(v.toDouble(), fs);
    // The time is added only when it is not midnight, so a pure date prints as 31/12/2020 without
    // a trailing 00:00:00.
    if (isDate(v)) {
        const QDateTime d = toDateTime(v, fs);
        QString out = d.date().toString(QStringLiteral("dd/MM/yyyy"));
        if (d.time().msecsSinceStartOfDay() != 0)
            out += QLatin1Char(' ') + d.time().toString(QStringLiteral("HH:mm:ss"));
        return out;
    }
    if (isObject(v)) {
        const ScriptObject o = object(v);
        return o.component ? o.component->name() : QString();
    }
    return v.toString();
}

// Settles Null and objects itself and hands only plain values to binary. As binary sends Null and
// objects back here, this split is what keeps the two functions from calling each other without
// end.
bool equals(const QVariant& a, const QVariant& b, const FormatSettings& fs)
{
    const bool na = isNull(a), nb = isNull(b);
    if (na || nb)
        return na && nb;
    if (isObject(a) || isObject(b)) {
        if (isObject(a) && isObject(b)) {
            const ScriptObject x = object(a), y = object(b);
            // All nils are equal whatever their kind: a missing component equals a picture without
            // data.
            if (objectIsNil(x) || objectIsNil(y))
                return objectIsNil(x) && objectIsNil(y);
            return x.kind == y.kind && x.component == y.component && x.path == y.path && x.dataSet == y.dataSet;
        }
        return false;
    }
    return binary(Op::Eq, a, b, fs).toBool();
}

namespace {
// Two strings compare as text, so "10" comes before "9", while "10" against the number 9 compares
// as numbers and comes after. A string that does not read as a number is compared with the other
// value's text. What remains, such as an object against a number, has no order and throws.
int compareValues(const QVariant& a, const QVariant& b, const FormatSettings& fs)
{
    if (isString(a) && isString(b))
        return a.toString().compare(b.toString());
    double x = 0, y = 0;
    if (tryNumber(a, fs, &x) && tryNumber(b, fs, &y))
        return x < y ? -1 : x > y ? 1 : 0;
    if (isString(a) || isString(b))
        return toString(a, fs).compare(toString(b, fs));
    fail(QStringLiteral("Invalid variant operation: cannot compare %1 with %2").arg(typeName(a), typeName(b)));
}

// Stays in 64-bit integers while the result fits and moves to Double when it does not:
// 9223372036854775807 + 1 gives about 9.22e18 rather than wrapping to a negative number.
QVariant integerResult(qint64 x, qint64 y, Op op)
{
    qint64 r = 0;
    bool overflow = false;
    switch (op) {
    case Op::Add: overflow = __builtin_add_overflow(x, y, &r); break;
    case Op::Sub: overflow = __builtin_sub_overflow(x, y, &r); break;
    case Op::Mul: overflow = __builtin_mul_overflow(x, y, &r); break;
    default: break;
    }
    if (overflow) {
        const double dx = double(x), dy = double(y);
        return op == Op::Add ? dx + dy : op == Op::Sub ? dx - dy : dx * dy;
    }
    return r;
}
} // namespace

QVariant unary(Op op, const QVariant& a, const FormatSettings& fs)
{
    if (isNull(a))
        return QVariant();
    // Logical for Booleans and strings, bitwise for other values: not True is False, but not 5 is
    // -6.
    if (op == Op::Not) {
        if (a.typeId() == QMetaType::Bool || isString(a))
            return !toBool(a, fs);
        return ~toInteger(a, fs);
    }
    if (op == Op::Neg) {
        // The smallest qint64 has no positive counterpart in the type, so it is negated as a
        // Double.
        if (isInteger(a) && a.toLongLong() != std::numeric_limits<qint64>::min())
            return -a.toLongLong();
        return -toDouble(a, fs);
    }
    // Unary plus is not a mere pass-through: it turns the text "5" into the number 5 and throws
    // for text that is not a number.
    if (isInteger(a))
        return a.toLongLong();
    return toDouble(a, fs);
}

QVariant binary(Op op, const QVariant& a, const QVariant& b, const FormatSettings& fs)
{
    switch (op) {
    case Op::Eq: case Op::Ne: {
        if (isNull(a) || isNull(b) || isObject(a) || isObject(b)) {
            const bool eq = equals(a, b, fs);
            return op == Op::Eq ? eq : !eq;
        }
        const bool eq = compareValues(a, b, fs) == 0;
        return op == Op::Eq ? eq : !eq;
    }
    case Op::Lt: case Op::Gt: case Op::Le: case Op::Ge: {
        // Comparing the order with Null gives False, not Null, so both a < b and a >= b are False
        // when either side is Null.
        if (isNull(a) || isNull(b))
            return false;
        const int c = compareValues(a, b, fs);
        return op == Op::Lt ? c < 0 : op == Op::Gt ? c > 0 : op == Op::Le ? c <= 0 : c >= 0;
    }
    case Op::And: case Op::Or: case Op::Xor: {
        if (isNull(a) || isNull(b))
            return QVariant();
        // One Boolean or string makes the operation logical: True and 2 is True. Two other values
        // work on bits: 6 and 3 is 2. Both sides are converted before they are combined, so a bad
        // right side throws even when the left one would decide.
        if (a.typeId() == QMetaType::Bool || b.typeId() == QMetaType::Bool || isString(a) || isString(b)) {
            const bool x = toBool(a, fs), y = toBool(b, fs);
            return op == Op::And ? (x && y) : op == Op::Or ? (x || y) : (x != y);
        }
        const qint64 x = toInteger(a, fs), y = toInteger(b, fs);
        return op == Op::And ? (x & y) : op == Op::Or ? (x | y) : (x ^ y);
    }
    default: break;
    }
    // Comes before the checks below, so a Null operand gives Null even in a division by zero.
    if (isNull(a) || isNull(b))
        return QVariant();
    // Only two strings are joined: "1" + "2" is "12", while "1" + 2 goes on as numbers and gives
    // 3.
    if (op == Op::Add && isString(a) && isString(b))
        return a.toString() + b.toString();
    if (op == Op::Add && (isString(a) || isString(b))) {
        // Delphi converts the string to a number; a text that is not one cannot be added.
        double x = 0, y = 0;
        if (!tryNumber(a, fs, &x) || !tryNumber(b, fs, &y))
            fail(QStringLiteral("Could not convert variant of type (%1) into type (Double)")
                     .arg(isString(a) && !tryNumber(a, fs, &x) ? typeName(a) : typeName(b)));
    }
    // A date plus or minus a number of days stays a date. Date minus date passes by and ends in
    // the Double subtraction below: 36 hours apart gives 1.5.
    if (isDate(a) && (op == Op::Add || op == Op::Sub) && !isDate(b))
        return daysToDate(op == Op::Add ? dateToDays(toDateTime(a, fs)) + toDouble(b, fs)
                                        : dateToDays(toDateTime(a, fs)) - toDouble(b, fs));
    // Operands are rounded first, so 7.5 div 2 is 8 div 2, which is 4. The quotient is cut towards
    // zero and the remainder has the sign of the left side: -7 div 2 is -3 and -7 mod 2 is -1.
    if (op == Op::IntDiv || op == Op::Mod) {
        const qint64 x = toInteger(a, fs), y = toInteger(b, fs);
        if (y == 0)
            fail(QStringLiteral("Division by zero"));
        // This one quotient, 2^63, does not fit in qint64, and computing it is undefined in C++.
        if (x == std::numeric_limits<qint64>::min() && y == -1)
            fail(QStringLiteral("Integer overflow"));
        return op == Op::IntDiv ? x / y : x % y;
    }
    // The result is a Double even for two integers that divide evenly. Zero is refused here
    // because floating-point division would quietly give infinity or NaN.
    if (op == Op::Div) {
        const double y = toDouble(b, fs);
        if (y == 0)
            fail(QStringLiteral("Division by zero"));
        return toDouble(a, fs) / y;
    }
    // Booleans do not take this path: True + 1 is computed below as -1 + 1 and gives the Double 0.
    if (isInteger(a) && isInteger(b))
        return integerResult(a.toLongLong(), b.toLongLong(), op);
    const double x = toDouble(a, fs), y = toDouble(b, fs);
    switch (op) {
    case Op::Add: return x + y;
    case Op::Sub: return x - y;
    case Op::Mul: return x * y;
    default: fail(QStringLiteral("Invalid variant operation"));
    }
}

} // namespace vgn::report::value
