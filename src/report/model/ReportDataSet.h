// The report dataset: the one interface through which the engine reads rows. Other layers
// implement it (the suite adapts its client datasets); the engine knows nothing else about data.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

namespace vgn::report {

class ReportDataSet
{
public:
    ReportDataSet(const QString& name, const QString& userName) : name_(name), userName_(userName) {}
    virtual ~ReportDataSet() = default;

    // The component name (frxDBDtsGnPplad) and the user name that expressions use (QryGnPplad).
    QString name() const { return name_; }
    void setName(const QString& n) { name_ = n; }
    QString userName() const { return userName_; }
    void setUserName(const QString& n) { userName_ = n; }
    // A disabled dataset is not offered to layouts.
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool on) { enabled_ = on; }

    virtual QStringList fieldNames() const = 0;
    virtual bool hasField(const QString& field) const;
    virtual void first() = 0;
    virtual void next() = 0;
    virtual bool eof() const = 0;
    // The current row's value; a null QVariant for a null field. Throws for an unknown field.
    virtual QVariant value(const QString& field) const = 0;
    // -1 when the dataset cannot tell without reading.
    virtual int recordCount() const { return -1; }
    // Runs the dataset again before its band prints: a detail query's parameters are report
    // expressions (a master row's field), given to `evaluate` for their values now. Fixed data
    // has nothing to run again.
    using Evaluate = std::function<QVariant(const QString& expression)>;
    virtual void refresh(const Evaluate& evaluate) { Q_UNUSED(evaluate); }

private:
    QString name_;
    QString userName_;
    bool enabled_ = true;
};

// Rows held in memory: for fixed data, and for tests of the layers above.
class MemoryDataSet : public ReportDataSet
{
public:
    MemoryDataSet(const QString& name, const QString& userName, const QStringList& fields);
    void addRow(const QVariantList& values);
    QStringList fieldNames() const override { return fields_; }
    void first() override { row_ = 0; }
    void next() override
    {
        if (row_ < rows_.size())
            ++row_;
    }
    bool eof() const override { return row_ >= rows_.size(); }
    QVariant value(const QString& field) const override;
    int recordCount() const override { return int(rows_.size()); }

private:
    QStringList fields_;
    QList<QVariantList> rows_;
    qsizetype row_ = 0;
};

} // namespace vgn::report
