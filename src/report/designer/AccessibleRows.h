// What assistive tools read of the designer's widgets that draw their rows themselves (the
// inspector, the data tree): the widget as a list or a tree whose children are its rows, each
// with its text, place and state, then whatever widget is open over the rows (an editor).
#pragma once

#include <QAccessible>
#include <QRect>

class QWidget;

namespace vgn::report {

class AccessibleRows
{
public:
    virtual ~AccessibleRows() = default;

    virtual QAccessible::Role accessibleRole() const = 0;     // of the whole: a list, a tree
    virtual QAccessible::Role accessibleRowRole() const = 0;  // of each row
    virtual int accessibleRowCount() const = 0;
    virtual QString accessibleRowText(int row, QAccessible::Text text) const = 0;
    virtual QRect accessibleRowRect(int row) const = 0; // in the viewport's coordinates
    virtual QAccessible::State accessibleRowState(int row) const = 0;
    virtual int accessibleRowAt(const QPoint& viewportPos) const = 0;
    virtual QWidget* accessibleRowsViewport() const = 0;
    virtual QWidget* accessibleOverRows() const { return nullptr; }

    // Makes assistive tools ask widgets like this one through their rows (once per application).
    static void registerInterface();
    // Tells assistive tools what changed: the rows, or one of them (the current one).
    static void announce(QWidget* widget, QAccessible::Event what, int row = -1);
};

} // namespace vgn::report
