#include "report/designer/ObjectInspector.h"

#include "report/designer/DesignDocument.h"
#include "report/designer/KeptCellDelegate.h"
#include "report/model/Report.h"

#include <QComboBox>
#include <QHeaderView>
#include <QSet>

namespace vgn::report {
namespace {

// Choice and yes/no rows edit through a combo box made only while the row is edited: a table
// full of live combo boxes costs more to build than the whole rest of the window.
class ChoiceDelegate : public KeptCellDelegate
{
public:
    ChoiceDelegate(std::function<QStringList(int row)> choices, QObject* parent)
        : KeptCellDelegate(parent), choices_(std::move(choices))
    {
    }
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QStringList values = choices_(index.row());
        if (values.isEmpty())
            return KeptCellDelegate::createEditor(parent, option, index);
        auto* combo = new QComboBox(parent);
        combo->addItems(values);
        // A pick is a finished edit: it applies at once.
        connect(combo, &QComboBox::activated, this, [this, combo] {
            auto* self = const_cast<ChoiceDelegate*>(this);
            emit self->commitData(combo);
            emit self->closeEditor(combo);
        });
        return combo;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        if (auto* combo = qobject_cast<QComboBox*>(editor)) {
            const QString v = index.data(Qt::EditRole).toString();
            if (combo->findText(v) < 0)
                combo->addItem(v);
            combo->setCurrentText(v);
            return;
        }
        KeptCellDelegate::setEditorData(editor, index);
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        if (auto* combo = qobject_cast<QComboBox*>(editor)) {
            model->setData(index, combo->currentText(), Qt::EditRole);
            return;
        }
        KeptCellDelegate::setModelData(editor, model, index);
    }

private:
    std::function<QStringList(int)> choices_;
};

} // namespace

ObjectInspector::ObjectInspector(DesignDocument& document, QWidget* parent)
    : QTableWidget(0, 2, parent), doc_(document) // both columns made with the table, not added to it
{
    setObjectName(QStringLiteral("ObjectInspector"));
    setHorizontalHeaderLabels({tr("Property"), tr("Value")});
    horizontalHeader()->setStretchLastSection(true);
    verticalHeader()->hide();
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::AllEditTriggers);
    setItemDelegate(new KeptCellDelegate(this));
    setItemDelegateForColumn(1, new ChoiceDelegate(
                                    [this](int row) {
                                        if (row < 0 || row >= rawStart_)
                                            return QStringList();
                                        const PropertyRow& r = rows_[size_t(row)];
                                        return r.type == PropertyRow::Type::Choice || r.type == PropertyRow::Type::Bool
                                                   ? r.choices
                                                   : QStringList();
                                    },
                                    this));
    connect(this, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (updating_ || item->column() != 1)
            return;
        apply(item->row(), item->text());
    });
}

ReportComponent* ObjectInspector::shown() const
{
    if (!doc_.selection().empty())
        return doc_.selection().front();
    return fallback_;
}

void ObjectInspector::refresh()
{
    updating_ = true;
    clearContents();
    setRowCount(0);
    rows_.clear();
    ReportComponent* c = shown();
    if (!c) {
        updating_ = false;
        return;
    }
    rows_ = PropertyTable::rowsFor(*c, doc_.report());
    QSet<QString> covered;
    for (const PropertyRow& r : rows_)
        for (const QString& a : r.attributes)
            covered.insert(a.toLower());
    std::vector<const Property*> raw;
    for (const Property& p : c->properties().items())
        if (!covered.contains(p.name.toLower()))
            raw.push_back(&p);
    rawStart_ = int(rows_.size());
    setRowCount(rawStart_ + int(raw.size()));
    for (int i = 0; i < rawStart_; ++i) {
        const PropertyRow& r = rows_[size_t(i)];
        auto* label = new QTableWidgetItem(r.label);
        label->setFlags(Qt::ItemIsEnabled);
        label->setData(Qt::UserRole, r.id);
        setItem(i, 0, label);
        const QString value = r.read ? r.read(*c) : QString();
        auto* item = new QTableWidgetItem(QString(value).replace(QLatin1String("\r\n"), QLatin1String("\n")));
        const bool editable = r.write || r.id == QLatin1String("Name");
        item->setFlags(editable ? Qt::ItemIsEnabled | Qt::ItemIsEditable | Qt::ItemIsSelectable : Qt::ItemIsEnabled);
        setItem(i, 1, item);
    }
    for (size_t k = 0; k < raw.size(); ++k) {
        const int i = rawStart_ + int(k);
        auto* label = new QTableWidgetItem(raw[k]->name);
        label->setFlags(Qt::ItemIsEnabled);
        label->setData(Qt::UserRole, raw[k]->name);
        label->setForeground(Qt::gray);
        setItem(i, 0, label);
        QString v = raw[k]->value;
        if (v.size() > 200)
            v = v.left(200) + QStringLiteral("…");
        auto* item = new QTableWidgetItem(v);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        item->setForeground(Qt::gray);
        item->setToolTip(tr("Kept as read from the file"));
        setItem(i, 1, item);
    }
    updating_ = false;
}

int ObjectInspector::rowOf(const QString& id) const
{
    for (int i = 0; i < rowCount(); ++i)
        if (item(i, 0) && item(i, 0)->data(Qt::UserRole).toString() == id)
            return i;
    return -1;
}

bool ObjectInspector::isReadOnlyRow(int row) const
{
    return row >= rawStart_;
}

void ObjectInspector::apply(int row, const QString& value)
{
    if (row < 0 || row >= rawStart_)
        return;
    const QString id = rows_[size_t(row)].id;
    const QString stored = id == QLatin1String("Text") ? QString(value).replace(QLatin1String("\r\n"), QLatin1String("\n"))
                                                              .replace(QLatin1Char('\n'), QLatin1String("\r\n"))
                                                        : value;
    try {
        std::vector<ReportComponent*> targets = doc_.selection();
        if (targets.empty() && fallback_)
            targets = {fallback_};
        if (id == QLatin1String("Name")) {
            if (targets.size() != 1)
                throw std::runtime_error("a name belongs to one object");
            doc_.rename(targets.front(), value.trimmed());
        } else {
            // Each object is written through its own row, so mixed selections take the edit where it fits.
            std::vector<ReportComponent*> fitting;
            for (ReportComponent* t : targets)
                for (const PropertyRow& r : PropertyTable::rowsFor(*t, doc_.report()))
                    if (r.id == id && r.write) {
                        fitting.push_back(t);
                        break;
                    }
            doc_.editObjects(QStringLiteral("set %1").arg(rows_[size_t(row)].label), fitting, [&](ReportComponent& t) {
                for (const PropertyRow& r : PropertyTable::rowsFor(t, doc_.report()))
                    if (r.id == id && r.write)
                        r.write(t, stored);
            });
        }
    } catch (const std::exception& e) {
        if (onError)
            onError(QString::fromUtf8(e.what()));
    }
    scheduleRefresh();
}

void ObjectInspector::scheduleRefresh()
{
    if (refreshPending_)
        return;
    refreshPending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] { flushRefresh(); }, Qt::QueuedConnection);
}

void ObjectInspector::flushRefresh()
{
    if (!refreshPending_)
        return;
    refreshPending_ = false;
    refresh();
}

} // namespace vgn::report
