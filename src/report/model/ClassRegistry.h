// The registry of component classes by the name the layout file uses (TfrxMemoView ...). The
// reader creates components through it, so another layer can add its own classes, for example
// the suite's report query dataset TBwFrxDataSet. Unknown names give a plain ReportComponent.
#pragma once

#include "report/model/ReportComponent.h"

#include <QHash>
#include <functional>
#include <memory>

namespace vgn::report {

class ClassRegistry
{
public:
    using Factory = std::function<std::unique_ptr<ReportComponent>(const QString& className)>;

    static ClassRegistry& instance();

    // Registers or replaces the factory of a class name (compared case-sensitively, as tags are).
    void registerClass(const QString& className, Factory factory);
    template <class T> void registerClass(const QString& className)
    {
        registerClass(className, [](const QString& n) { return std::make_unique<T>(n); });
    }
    bool isRegistered(const QString& className) const { return factories_.contains(className); }
    QStringList classNames() const { return factories_.keys(); }
    std::unique_ptr<ReportComponent> create(const QString& className) const;

private:
    ClassRegistry();
    QHash<QString, Factory> factories_;
};

} // namespace vgn::report
