// The data tree: the report's datasets with their fields, its variables by category and the
// registered functions by category with their declaration and description. Fields and
// variables drag onto a band as memos; a double click asks for the item's text to be inserted.
#pragma once

#include "report/check/DesignCheck.h"

#include <QTreeWidget>

namespace vgn::report {

class Report;

class DataTree : public QTreeWidget
{
    Q_OBJECT
public:
    static constexpr int insertTextRole = Qt::UserRole + 1;

    explicit DataTree(QWidget* parent = nullptr);
    void setFieldSource(DesignCheck::FieldSource source) { fieldSource_ = std::move(source); }
    void rebuild(const Report& report);
    // The item of a dataset field, variable or function by its shown name under a top section
    // ("Datasets", "Variables", "Functions"); nullptr when absent.
    QTreeWidgetItem* find(const QString& section, const QString& parent, const QString& name) const;

signals:
    // A field, variable or function chosen by double click: the text a memo takes for it.
    void insertRequested(const QString& text);

protected:
    QMimeData* mimeData(const QList<QTreeWidgetItem*>& items) const override;
    QStringList mimeTypes() const override;

private:
    DesignCheck::FieldSource fieldSource_;
};

} // namespace vgn::report
