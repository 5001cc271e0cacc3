/*
 * Gives typed access to one dataset column, leaving the data in the dataset: reads go through
 * value() and writes through setValue(), so the dataset must outlive any use of the field. The
 * typed getters turn a null into an empty, zero, false or invalid result. convert() stands apart:
 * it brings a variant to the column's type and checks its range or size, throwing DataError on
 * refusal and storing nothing.
 */
#include "data/Field.h"

#include "data/DataError.h"
#include "data/SClientDataSet.h"

#include <cmath>
#include <limits>

namespace vgn::data {

Field::Field(SClientDataSet* dataSet, QString name, ColumnType type, int size, FieldKind kind)
    : dataSet_(dataSet), name_(std::move(name)), type_(type), size_(size), kind_(kind)
{
}

// Only records the lookup's description; no field name is resolved or checked here.
void Field::setLookup(SClientDataSet* lookupDataSet, const QString& keyFields, const QString& lookupKeyFields,
                      const QString& lookupResultField)
{
    lookupDataSet_ = lookupDataSet;
    keyFields_ = keyFields;
    lookupKeyFields_ = lookupKeyFields;
    lookupResultField_ = lookupResultField;
}

QVariant Field::value() const { return dataSet_->fieldValue(*this); }

bool Field::isNull() const { return dataSet_->fieldIsNull(*this); }

QString Field::asString() const
{
    const QVariant v = value();
    if (v.isNull())
        return QString();
    switch (type_) {
    case ColumnType::Float: {
        const double d = v.toDouble();
        // Whole values below 1e15 print as plain integers, so 1500.0 gives "1500". Others get 15
        // significant digits, which hides binary rounding: 0.1 + 0.2 gives "0.3".
        if (std::floor(d) == d && std::fabs(d) < 1e15)
            return QString::number(static_cast<qint64>(d));
        return QString::number(d, 'g', 15);
    }
    case ColumnType::DateTime: return v.toDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    case ColumnType::Blob: return QString::fromLatin1(v.toByteArray());
    default: return v.toString();
    }
}

int Field::asInteger() const
{
    const QVariant v = value();
    if (v.isNull())
        return 0;
    bool ok = false;
    const double d = v.toDouble(&ok);
    // The range is tested before the cast, since casting an out-of-range double to int is
    // undefined. A fraction is cut toward zero, so 3.9 gives 3, whereas convert() refuses it.
    if (!ok || !std::isfinite(d) || d < std::numeric_limits<int>::min() || d > std::numeric_limits<int>::max())
        throw DataError(QStringLiteral("'%1' no es un valor entero válido").arg(v.toString()));
    return static_cast<int>(d);
}

double Field::asFloat() const
{
    const QVariant v = value();
    if (v.isNull())
        return 0.0;
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok)
        throw DataError(QStringLiteral("'%1' no es un valor numérico válido").arg(v.toString()));
    return d;
}

bool Field::asBoolean() const
{
    const QVariant v = value();
    // Strings are tested by hand because QVariant::toBool() would take "N" as true. Here anything
    // but S, TRUE or 1, in either case, is false.
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed().toUpper();
        return s == QLatin1String("S") || s == QLatin1String("TRUE") || s == QLatin1String("1");
    }
    return v.toBool();
}

QDateTime Field::asDateTime() const { return value().toDateTime(); }

QByteArray Field::asBytes() const
{
    const QVariant v = value();
    if (v.typeId() == QMetaType::QString)
        return v.toString().toUtf8();
    return v.toByteArray();
}

QVariant Field::convert(const QVariant& v) const
{
    // Null is accepted for every column type; blank text also becomes null for number and date
    // columns.
    if (v.isNull())
        return QVariant();
    // Builds the error without throwing it, so each caller writes the throw itself.
    const auto bad = [&](const char* what) {
        return DataError(QStringLiteral("'%1' no es un valor %2 válido para el campo %3")
                             .arg(v.toString(), QString::fromLatin1(what), name_));
    };
    bool ok = false;
    switch (type_) {
    case ColumnType::SmallInt:
    case ColumnType::Integer:
    case ColumnType::LargeInt: {
        qlonglong n = 0;
        if (v.typeId() == QMetaType::QString) {
            const QString s = v.toString().trimmed();
            if (s.isEmpty())
                return QVariant();
            n = s.toLongLong(&ok);
        } else {
            const double d = v.toDouble(&ok);
            // Fractions are refused, not rounded: 3.0 passes as 3, but 3.5 throws.
            ok = ok && std::isfinite(d) && std::floor(d) == d && std::fabs(d) < 9.2e18;
            n = static_cast<qlonglong>(d);
        }
        if (!ok)
            throw bad("entero");
        // The narrower types need their own bounds: 40000 parses as a whole number, yet a SmallInt
        // column refuses it.
        const qlonglong lo = type_ == ColumnType::SmallInt ? -32768 : type_ == ColumnType::Integer ? INT_MIN : LLONG_MIN;
        const qlonglong hi = type_ == ColumnType::SmallInt ? 32767 : type_ == ColumnType::Integer ? INT_MAX : LLONG_MAX;
        if (n < lo || n > hi)
            throw DataError(QStringLiteral("El valor %1 está fuera del rango del campo %2").arg(n).arg(name_));
        return type_ == ColumnType::LargeInt ? QVariant(n) : QVariant(static_cast<int>(n));
    }
    case ColumnType::Float: {
        double d = 0;
        if (v.typeId() == QMetaType::QString) {
            const QString s = v.toString().trimmed();
            if (s.isEmpty())
                return QVariant();
            // A decimal comma is tried only after the plain parse fails: "12,5" becomes 12.5,
            // while "1.234,5" turns into "1.234.5" and is refused.
            d = s.toDouble(&ok);
            if (!ok)
                d = QString(s).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
        } else {
            d = v.toDouble(&ok);
        }
        if (!ok || !std::isfinite(d))
            throw bad("numérico");
        return QVariant(d);
    }
    case ColumnType::DateTime: {
        if (v.typeId() == QMetaType::QDateTime)
            return v;
        if (v.typeId() == QMetaType::QDate)
            return QVariant(v.toDate().startOfDay());
        const QString s = v.toString().trimmed();
        if (s.isEmpty())
            return QVariant();
        // Slashed dates are read day first: "05/03/2024" fails the first format, matches the
        // second and gives 5 March at midnight.
        for (const char* f : {"dd/MM/yyyy HH:mm:ss", "dd/MM/yyyy", "yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd"}) {
            const QDateTime dt = QDateTime::fromString(s, QString::fromLatin1(f));
            if (dt.isValid())
                return QVariant(dt);
        }
        // Catches forms the list lacks, such as "2024-03-05T10:20:30.250".
        const QDateTime iso = QDateTime::fromString(s, Qt::ISODateWithMs);
        if (iso.isValid())
            return QVariant(iso);
        throw bad("de fecha");
    }
    case ColumnType::Blob:
        if (v.typeId() == QMetaType::QByteArray)
            return v;
        if (v.typeId() == QMetaType::QString)
            return QVariant(v.toString().toUtf8());
        throw bad("binario");
    case ColumnType::String:
    case ColumnType::FixedChar:
    case ColumnType::Memo: {
        const QString s = v.toString();
        // Text that is too long is refused, not cut. A size of zero or less means no limit, and
        // Memo columns ignore it.
        if (size_ > 0 && type_ != ColumnType::Memo && s.size() > size_)
            throw DataError(QStringLiteral("El texto excede el tamaño del campo %1 (%2 caracteres)")
                                .arg(displayLabel())
                                .arg(size_));
        return QVariant(s);
    }
    }
    // Reached only by a column type without a case above; its value passes unchanged.
    return v;
}

// The typed setters below all end here, so the dataset receives a variant of the argument's type,
// not the column's.
void Field::setValue(const QVariant& value) { dataSet_->setFieldValue(*this, value); }
void Field::setAsString(const QString& value) { setValue(QVariant(value)); }
void Field::setAsInteger(qint64 value) { setValue(QVariant(value)); }
void Field::setAsFloat(double value) { setValue(QVariant(value)); }
void Field::setAsDateTime(const QDateTime& value) { setValue(QVariant(value)); }
void Field::setAsBytes(const QByteArray& value) { setValue(QVariant(value)); }

} // namespace vgn::data
