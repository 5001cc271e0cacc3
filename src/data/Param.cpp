/*
 * Assigns typed values to the parameters of a statement and keeps the parameter list in step with
 * the statement's text. The typed setters set type and value together, after a range check for the
 * two integer types, while setValue converts to the type already declared. Names are compared
 * without regard to case, and toMap hands over the values for binding.
 */
#include "data/Param.h"

#include "data/DataError.h"
#include "server/SqlText.h"

#include <QDateTime>
#include <algorithm>
#include <limits>

namespace vgn::data {

void Param::setAsSmallInt(int value)
{
    if (value < std::numeric_limits<qint16>::min() || value > std::numeric_limits<qint16>::max())
        throw DataError(QStringLiteral("El valor %1 no cabe en el parámetro de 16 bits %2").arg(value).arg(name_));
    type_ = ParamType::SmallInt;
    value_ = QVariant(value);
}

void Param::setAsInteger(qint64 value)
{
    if (value < std::numeric_limits<qint32>::min() || value > std::numeric_limits<qint32>::max())
        throw DataError(QStringLiteral("El valor %1 no cabe en el parámetro de 32 bits %2").arg(value).arg(name_));
    type_ = ParamType::Integer;
    value_ = QVariant(static_cast<int>(value));
}

void Param::setAsFloat(double value)
{
    type_ = ParamType::Float;
    value_ = QVariant(value);
}

void Param::setAsString(const QString& value)
{
    type_ = ParamType::String;
    value_ = QVariant(value);
}

void Param::setAsDateTime(const QDateTime& value)
{
    type_ = ParamType::DateTime;
    value_ = QVariant(value);
}

void Param::setValue(const QVariant& value)
{
    // A null clears the value but leaves the declared type, so the next assignment is still
    // converted to it.
    if (value.isNull()) {
        value_ = QVariant();
        return;
    }
    bool ok = true;
    switch (type_) {
    case ParamType::SmallInt: {
        const qlonglong v = value.toLongLong(&ok);
        if (!ok)
            break;
        // Narrowing straight to int could wrap a large number into range: 4294967301 would become
        // 5. Clamped, it arrives as 40000, which setAsSmallInt refuses.
        setAsSmallInt(static_cast<int>(std::clamp<qlonglong>(v, -40000, 40000)));
        return;
    }
    case ParamType::Integer: {
        const qlonglong v = value.toLongLong(&ok);
        if (!ok)
            break;
        setAsInteger(v);
        return;
    }
    case ParamType::Float: {
        const double v = value.toDouble(&ok);
        if (!ok)
            break;
        value_ = QVariant(v);
        return;
    }
    // Types without a conversion here, Unknown among them, take the value as it comes.
    default: value_ = value; return;
    }
    throw DataError(QStringLiteral("'%1' no es un valor válido para el parámetro %2").arg(value.toString(), name_));
}

Param* ParamList::findParam(const QString& name)
{
    for (Param& p : params_)
        if (p.name().compare(name, Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

Param& ParamList::paramByName(const QString& name)
{
    if (Param* p = findParam(name))
        return *p;
    throw DataError(QStringLiteral("Parámetro '%1' no encontrado").arg(name));
}

Param& ParamList::add(const QString& name, ParamType type)
{
    // Declaring an existing name again resets its type and drops its value, but keeps its place in
    // the list and its first spelling.
    if (Param* p = findParam(name)) {
        *p = Param(p->name(), type);
        return *p;
    }
    params_.append(Param(name, type));
    return params_.last();
}

void ParamList::updateFromStatement(const QString& statement)
{
    const QStringList names = server::parseParameters(statement).parameters;
    QList<Param> next;
    for (const QString& name : names) {
        bool seen = false;
        for (const Param& p : next)
            if (p.name().compare(name, Qt::CaseInsensitive) == 0)
                seen = true;
        // A name used twice gets one parameter, placed where it first appears. Names the statement
        // no longer uses are dropped, since only `next` survives.
        if (seen)
            continue;
        if (Param* old = findParam(name))
            next.append(*old);
        else
            next.append(Param(name, ParamType::Unknown));
    }
    params_ = next;
}

QVariantMap ParamList::toMap() const
{
    QVariantMap map;
    for (const Param& p : params_)
        map.insert(p.upperName(), p.value());
    return map;
}

} // namespace vgn::data
