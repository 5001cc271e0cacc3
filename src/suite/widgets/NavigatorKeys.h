// The keys of a data-entry screen's navigator: Ctrl+Home, Ctrl+PgUp, Ctrl+PgDn and Ctrl+End
// move, Ctrl+Ins inserts, Ctrl+Del deletes, F2 edits, Ctrl+S posts and Esc cancels, from
// every control of the screen. A control that would take one of these keys for itself (a
// line edit's copy on Ctrl+Ins, a text edit's Ctrl+Home) is not given it; a popup or a
// dialog opened from the screen keeps its own keys. A focused control that is disabled
// hands the focus on to the next control of the screen rather than drop it.
#pragma once

#include "suite/widgets/TVNavegador.h"

#include <QKeySequence>
#include <QList>
#include <QObject>

class QKeyEvent;

namespace vgn::suite {

class NavigatorKeys : public QObject
{
    Q_OBJECT
public:
    struct Key
    {
        NavigateBtn which;
        QKeySequence keys;
        QString text; // as the button's tool tip names it
    };
    static const QList<Key>& keys();

    // The keys act on `navigator` while the focus is on `screen` or a control inside it.
    // Both must outlive this object (a child of `screen` does).
    NavigatorKeys(TVNavegador* navigator, QWidget* screen);
    ~NavigatorKeys() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Place { Outside, OnScreen, InPopup };
    Place placeOf(QObject* receiver) const;
    static bool isNavigatorKey(const QKeyEvent& event);
    void finishCellEdit(bool keep);
    void keepFocusOnScreen(QWidget* lost);

    TVNavegador* navigator_;
    QWidget* screen_;
};

} // namespace vgn::suite
