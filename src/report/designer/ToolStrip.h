// The designer's tool bar: its actions drawn as the style draws tool buttons that rise under
// the mouse, all by this one widget, after an optional widget of its own (the zoom). A tool bar
// of sixteen button widgets costs more to build, lay out and paint than the page shown below it.
#pragma once

#include "report/designer/AccessibleRows.h"

#include <QStaticText>
#include <QWidget>
#include <vector>

namespace vgn::report {

class ToolStrip : public QWidget, public AccessibleRows
{
    Q_OBJECT
public:
    explicit ToolStrip(QWidget* parent = nullptr);

    // A widget shown before the buttons (the strip takes it as a child).
    void setLeadingWidget(QWidget* widget);
    // The area of the button of one of the strip's actions; empty for an action it does not show.
    QRect buttonRect(const QAction* action) const;
    QAction* actionAt(const QPoint& at) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // For assistive tools: a tool bar of its buttons (each action is also in the window's menus).
    QAccessible::Role accessibleRole() const override { return QAccessible::ToolBar; }
    QAccessible::Role accessibleRowRole() const override { return QAccessible::Button; }
    int accessibleRowCount() const override { return int(buttons_.size()); }
    QString accessibleRowText(int row, QAccessible::Text text) const override;
    QRect accessibleRowRect(int row) const override;
    QAccessible::State accessibleRowState(int row) const override;
    int accessibleRowAt(const QPoint& pos) const override { return indexAt(pos); }
    QWidget* accessibleRowsViewport() const override { return const_cast<ToolStrip*>(this); }

protected:
    bool event(QEvent* e) override;
    void actionEvent(QActionEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent* e) override;

private:
    struct Button
    {
        QAction* action = nullptr;
        QRect rect;
        QString text; // as placed, with its being shown: a change of either places the buttons anew
        bool visible = true;
        QStaticText label; // the text laid out once, for the button at rest
    };
    void placeButtons();
    QSize buttonSize(const Button& button) const;
    int indexAt(const QPoint& at) const;
    void setHovered(int index);

    QWidget* leading_ = nullptr;
    std::vector<Button> buttons_;
    QSize content_;
    bool placed_ = false;
    int hovered_ = -1;
    int pressed_ = -1;
};

} // namespace vgn::report
