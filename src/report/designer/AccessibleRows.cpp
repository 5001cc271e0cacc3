/*
 * Presents rows that a widget paints itself to assistive technology as children of that widget. A
 * factory hooked into Qt builds the container interface for any widget that also implements
 * AccessibleRows; the container creates a row interface when a row is first asked for and
 * remembers its id. Both kinds hold no row data and ask the widget afresh on each query.
 * registerInterface() has to run before Qt looks up such a widget, and announce() reports changes
 * using the same row numbers.
 */
#include "report/designer/AccessibleRows.h"

#include <QAccessibleWidget>
#include <QPointer>
#include <QWidget>
#include <algorithm>
#include <vector>

namespace vgn::report {
namespace {

class RowInterface : public QAccessibleInterface
{
public:
    RowInterface(QWidget* widget, AccessibleRows* rows, int row) : widget_(widget), rows_(rows), row_(row) {}
    // The guarded pointer turns null when the widget is destroyed, and it is tested first because
    // rows_ is a plain pointer into that same object. A row also becomes invalid when the list
    // shrinks below its number.
    bool isValid() const override { return widget_ && row_ < rows_->accessibleRowCount(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return widget_ ? widget_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(widget_); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override { return isValid() ? rows_->accessibleRowText(row_, t) : QString(); }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        if (!isValid())
            return {};
        // The widget gives the row's rectangle relative to its viewport; accessibility clients
        // expect screen coordinates.
        const QRect r = rows_->accessibleRowRect(row_);
        return QRect(rows_->accessibleRowsViewport()->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override { return rows_->accessibleRowRole(); }
    QAccessible::State state() const override { return isValid() ? rows_->accessibleRowState(row_) : QAccessible::State(); }

private:
    QPointer<QWidget> widget_;
    AccessibleRows* rows_;
    int row_;
};

class RowsInterface : public QAccessibleWidget
{
public:
    RowsInterface(QWidget* widget, AccessibleRows* rows) : QAccessibleWidget(widget, rows->accessibleRole()), rows_(rows) {}
    ~RowsInterface() override
    {
        // Registered interfaces belong to Qt's accessibility cache, so they have to be removed by
        // id here or they would outlive their container. Zero marks a row never asked for.
        for (QAccessible::Id id : ids_)
            if (id)
                QAccessible::deleteAccessibleInterface(id);
    }
    // A widget lying over the rows, if there is one, counts as one extra child after the last row:
    // with 10 rows it has index 10.
    int childCount() const override { return rows_->accessibleRowCount() + (rows_->accessibleOverRows() ? 1 : 0); }
    QAccessibleInterface* child(int index) const override
    {
        const int count = rows_->accessibleRowCount();
        if (index == count && rows_->accessibleOverRows())
            return QAccessible::queryAccessibleInterface(rows_->accessibleOverRows());
        if (index < 0 || index >= count)
            return nullptr;
        // Ids are kept so that a row answers with the same interface each time. The list grows
        // only as far as the highest row requested, which is why it is mutable in a const method.
        if (size_t(index) >= ids_.size())
            ids_.resize(size_t(index) + 1, 0);
        if (!ids_[size_t(index)])
            ids_[size_t(index)] = QAccessible::registerAccessibleInterface(new RowInterface(widget(), rows_, index));
        return QAccessible::accessibleInterface(ids_[size_t(index)]);
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        if (!child)
            return -1;
        // The overlay is recognised by its widget, since its interface is not in ids_. Rows have
        // no object and are found by id, whose place in the list is the row number.
        if (QWidget* over = rows_->accessibleOverRows(); over && child->object() == over)
            return rows_->accessibleRowCount();
        const QAccessible::Id id = QAccessible::uniqueId(const_cast<QAccessibleInterface*>(child));
        const auto it = std::find(ids_.begin(), ids_.end(), id);
        return it == ids_.end() ? -1 : int(it - ids_.begin());
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        QWidget* viewport = rows_->accessibleRowsViewport();
        const QPoint at = viewport->mapFromGlobal(QPoint(x, y));
        if (!viewport->rect().contains(at))
            return nullptr;
        const int row = rows_->accessibleRowAt(at);
        return row < 0 ? nullptr : child(row);
    }

private:
    AccessibleRows* rows_;
    mutable std::vector<QAccessible::Id> ids_;
};

// Returning null for other objects lets Qt go on to its remaining factories.
QAccessibleInterface* rowsInterface(const QString&, QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    auto* rows = dynamic_cast<AccessibleRows*>(object);
    return widget && rows ? new RowsInterface(widget, rows) : nullptr;
}

} // namespace

void AccessibleRows::registerInterface()
{
    // The static initialiser runs once, so repeated calls do not install the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(rowsInterface);
        return true;
    }();
    Q_UNUSED(installed);
}

void AccessibleRows::announce(QWidget* widget, QAccessible::Event what, int row)
{
    if (!QAccessible::isActive())
        return;
    QAccessibleEvent event(widget, what);
    // A negative row leaves the event on the widget as a whole.
    if (row >= 0)
        event.setChild(row);
    QAccessible::updateAccessibility(&event);
}

} // namespace vgn::report
