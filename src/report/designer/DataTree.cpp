#include "report/designer/DataTree.h"

#include "report/designer/KeptCellDelegate.h"
#include "report/designer/PageCanvas.h"
#include "report/model/DataSetComponent.h"
#include "report/model/Report.h"
#include "report/model/ReportDataSet.h"

#include <QMimeData>
#include <memory>

namespace vgn::report {

DataTree::DataTree(QWidget* parent) : QTreeWidget(parent)
{
    setObjectName(QStringLiteral("DataTree"));
    setHeaderHidden(true);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    setItemDelegate(new KeptCellDelegate(this));
    connect(this, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item, int) {
        const QString text = item->data(0, insertTextRole).toString();
        if (!text.isEmpty())
            emit insertRequested(text);
    });
}

void DataTree::rebuild(const Report& report)
{
    clear();
    // The sections are filled before they join the tree, so the view takes them in one insert
    // rather than hearing of every item.
    auto dataSets = std::make_unique<QTreeWidgetItem>(QStringList{tr("Datasets")});
    dataSets->setData(0, Qt::UserRole, QStringLiteral("Datasets"));
    QStringList names;
    for (const ReportDataSetEntry& e : report.dataSets().entries())
        if (!names.contains(e.userName(), Qt::CaseInsensitive))
            names << e.userName();
    for (const ReportComponent* c : report.allObjects())
        if (auto* q = dynamic_cast<const DataSetComponent*>(c); q && !names.contains(q->userName(), Qt::CaseInsensitive))
            names << q->userName();
    for (const QString& name : names) {
        auto* ds = new QTreeWidgetItem(dataSets.get(), {name});
        ds->setData(0, Qt::UserRole, name);
        std::optional<QStringList> fields;
        if (const ReportDataSet* bound = report.dataSets().find(name))
            fields = bound->fieldNames();
        else if (fieldSource_)
            fields = fieldSource_(name);
        if (!fields) {
            auto* none = new QTreeWidgetItem(ds, {tr("(fields known when the data is connected)")});
            none->setForeground(0, Qt::gray);
            continue;
        }
        for (const QString& f : *fields) {
            auto* field = new QTreeWidgetItem(ds, {f});
            field->setData(0, Qt::UserRole, f);
            field->setData(0, insertTextRole, QStringLiteral("[%1.\"%2\"]").arg(name, f));
            field->setFlags(field->flags() | Qt::ItemIsDragEnabled);
        }
    }
    auto variables = std::make_unique<QTreeWidgetItem>(QStringList{tr("Variables")});
    variables->setData(0, Qt::UserRole, QStringLiteral("Variables"));
    QTreeWidgetItem* category = variables.get();
    for (const ReportVariable& v : report.variables().items()) {
        if (v.isCategory()) {
            category = new QTreeWidgetItem(variables.get(), {v.name().trimmed()});
            category->setData(0, Qt::UserRole, v.name().trimmed());
            continue;
        }
        auto* item = new QTreeWidgetItem(category, {v.name()});
        item->setData(0, Qt::UserRole, v.name());
        item->setData(0, insertTextRole, QStringLiteral("[%1]").arg(v.name()));
        item->setToolTip(0, v.value());
        item->setFlags(item->flags() | Qt::ItemIsDragEnabled);
    }
    auto functions = std::make_unique<QTreeWidgetItem>(QStringList{tr("Functions")});
    functions->setData(0, Qt::UserRole, QStringLiteral("Functions"));
    QHash<QString, QTreeWidgetItem*> categories;
    for (const ReportFunction& f : report.functions()) {
        const QString cat = f.category.isEmpty() ? tr("Other") : f.category;
        QTreeWidgetItem*& parent = categories[cat];
        if (!parent) {
            parent = new QTreeWidgetItem(functions.get(), {cat});
            parent->setData(0, Qt::UserRole, cat);
        }
        auto* item = new QTreeWidgetItem(parent, {f.name()});
        item->setData(0, Qt::UserRole, f.name());
        item->setData(0, insertTextRole, QStringLiteral("[%1()]").arg(f.name()));
        item->setToolTip(0, f.declaration + QStringLiteral("\n") + f.description);
        item->setStatusTip(0, f.declaration);
    }
    // The sections and their first level open. Expanded one by one while the tree's layout of its
    // new items is still pending, each is only noted; expandToDepth would lay the tree out twice.
    const QList<QTreeWidgetItem*> sections{dataSets.release(), variables.release(), functions.release()};
    addTopLevelItems(sections);
    for (QTreeWidgetItem* section : sections) {
        section->setExpanded(true);
        for (int i = 0; i < section->childCount(); ++i)
            section->child(i)->setExpanded(true);
    }
}

QTreeWidgetItem* DataTree::find(const QString& section, const QString& parent, const QString& name) const
{
    for (int i = 0; i < topLevelItemCount(); ++i) {
        QTreeWidgetItem* top = topLevelItem(i);
        if (top->data(0, Qt::UserRole).toString() != section)
            continue;
        for (int j = 0; j < top->childCount(); ++j) {
            QTreeWidgetItem* mid = top->child(j);
            if (parent.isEmpty() && mid->data(0, Qt::UserRole).toString() == name)
                return mid;
            if (mid->data(0, Qt::UserRole).toString() != parent)
                continue;
            for (int k = 0; k < mid->childCount(); ++k)
                if (mid->child(k)->data(0, Qt::UserRole).toString() == name)
                    return mid->child(k);
        }
    }
    return nullptr;
}

QStringList DataTree::mimeTypes() const
{
    return {QString::fromLatin1(PageCanvas::expressionMime)};
}

QMimeData* DataTree::mimeData(const QList<QTreeWidgetItem*>& items) const
{
    if (items.isEmpty())
        return nullptr;
    const QString text = items.front()->data(0, insertTextRole).toString();
    if (text.isEmpty())
        return nullptr;
    auto* mime = new QMimeData;
    mime->setData(QString::fromLatin1(PageCanvas::expressionMime), text.toUtf8());
    mime->setText(text);
    return mime;
}

} // namespace vgn::report
