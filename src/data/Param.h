// Typed parameters of a client dataset's statement: 16-bit, 32-bit, double, text or
// date-time, as the server binds them. A statement text defines which names exist.
#pragma once

#include <QList>
#include <QString>
#include <QVariant>

namespace vgn::data {

enum class ParamType { Unknown, SmallInt, Integer, Float, String, DateTime, Blob };

class Param
{
public:
    Param() = default;
    Param(QString name, ParamType type) : name_(std::move(name)), upperName_(name_.toUpper()), type_(type) {}

    const QString& name() const { return name_; }
    const QString& upperName() const { return upperName_; }
    ParamType type() const { return type_; }
    const QVariant& value() const { return value_; }
    bool isNull() const { return value_.isNull(); }

    void setAsSmallInt(int value);   // throws DataError outside -32768..32767
    void setAsInteger(qint64 value); // throws DataError outside the 32-bit range
    void setAsFloat(double value);
    void setAsString(const QString& value);
    void setAsDateTime(const QDateTime& value);
    void setValue(const QVariant& value); // keeps the declared type, converting when it has one
    void clear() { value_ = QVariant(); }

private:
    QString name_;
    QString upperName_;
    ParamType type_ = ParamType::Unknown;
    QVariant value_;
};

class ParamList
{
public:
    int count() const { return static_cast<int>(params_.size()); }
    bool isEmpty() const { return params_.isEmpty(); }
    Param& at(int i) { return params_[i]; }
    const Param& at(int i) const { return params_[i]; }

    Param* findParam(const QString& name);
    // Throws DataError when no parameter has that name.
    Param& paramByName(const QString& name);
    Param& add(const QString& name, ParamType type);
    void clear() { params_.clear(); }

    // Replaces the list by the parameters named in `statement`, keeping the type and value
    // of those already declared under the same name.
    void updateFromStatement(const QString& statement);

    // Name (upper case) to value, as the server binds them.
    QVariantMap toMap() const;

private:
    QList<Param> params_;
};

} // namespace vgn::data
