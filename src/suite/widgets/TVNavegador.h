// The dataset navigator: buttons first, prior, next, last, insert, delete, edit, post,
// cancel and refresh over a data source; which of them show is a set. Buttons are
// enabled by the dataset's state; a failed action is shown through the dialog door.
#pragma once

#include "suite/core/FieldDataLink.h"

#include <QMap>
#include <QWidget>

class QToolButton;

namespace vgn::suite {

enum class NavigateBtn { First, Prior, Next, Last, Insert, Delete, Edit, Post, Cancel, Refresh };

class TVNavegador : public QWidget
{
    Q_OBJECT
public:
    explicit TVNavegador(QWidget* parent = nullptr, const QString& name = QString());

    data::SDataSource* dataSource() const { return link_.dataSource(); }
    void setDataSource(data::SDataSource* source) { link_.setDataSource(source); }

    QList<NavigateBtn> visibleButtons() const { return visible_; }
    void setVisibleButtons(const QList<NavigateBtn>& buttons);
    QToolButton* button(NavigateBtn which) const { return buttons_.value(which); }

    // Runs a button's action as a click does (errors go to the dialog door). Delete asks
    // first; with confirmDelete off it does not.
    void btnClick(NavigateBtn which);
    bool confirmDelete() const { return confirmDelete_; }
    void setConfirmDelete(bool on) { confirmDelete_ = on; }

signals:
    void clicked(vgn::suite::NavigateBtn which);

private:
    void updateButtons();
    void run(NavigateBtn which);

    FieldDataLink link_;
    QMap<NavigateBtn, QToolButton*> buttons_;
    QList<NavigateBtn> visible_;
    bool confirmDelete_ = true;
};

} // namespace vgn::suite
