// The navigator's keys. They are shortcuts of the screen and every control inside it; what
// keeps a focused line edit or text edit from claiming them is an application event filter
// on the shortcut override Qt sends the focus widget before it looks for a shortcut.
#include "suite/widgets/NavigatorKeys.h"

#include <QAbstractItemDelegate>
#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>

namespace vgn::suite {

const QList<NavigatorKeys::Key>& NavigatorKeys::keys()
{
    static const QList<Key> list = {
        {NavigateBtn::First, QKeySequence(Qt::CTRL | Qt::Key_Home), QStringLiteral("Ctrl+Inicio")},
        {NavigateBtn::Prior, QKeySequence(Qt::CTRL | Qt::Key_PageUp), QStringLiteral("Ctrl+RePág")},
        {NavigateBtn::Next, QKeySequence(Qt::CTRL | Qt::Key_PageDown), QStringLiteral("Ctrl+AvPág")},
        {NavigateBtn::Last, QKeySequence(Qt::CTRL | Qt::Key_End), QStringLiteral("Ctrl+Fin")},
        {NavigateBtn::Insert, QKeySequence(Qt::CTRL | Qt::Key_Insert), QStringLiteral("Ctrl+Insert")},
        {NavigateBtn::Delete, QKeySequence(Qt::CTRL | Qt::Key_Delete), QStringLiteral("Ctrl+Supr")},
        {NavigateBtn::Edit, QKeySequence(Qt::Key_F2), QStringLiteral("F2")},
        {NavigateBtn::Post, QKeySequence(Qt::CTRL | Qt::Key_S), QStringLiteral("Ctrl+S")},
        {NavigateBtn::Cancel, QKeySequence(Qt::Key_Escape), QStringLiteral("Esc")},
    };
    return list;
}

NavigatorKeys::NavigatorKeys(TVNavegador* navigator, QWidget* screen)
    : QObject(screen), navigator_(navigator), screen_(screen)
{
    for (const Key& k : keys()) {
        auto* shortcut = new QShortcut(k.keys, screen);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        const NavigateBtn which = k.which;
        // A key whose button is disabled does nothing more than end a cell's edit.
        connect(shortcut, &QShortcut::activated, this, [this, which] {
            finishCellEdit(which != NavigateBtn::Cancel);
            QToolButton* button = navigator_->button(which);
            if (button && button->isEnabled())
                navigator_->btnClick(which);
        });
        if (QToolButton* button = navigator->button(which))
            button->setToolTip(button->toolTip() + QStringLiteral(" (") + k.text + QLatin1Char(')'));
    }
    qApp->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        if (!now && old && screen_->isAncestorOf(old))
            // After the event that took it: the control may be on its way out.
            QTimer::singleShot(0, this, [this, lost = QPointer<QWidget>(old)] { keepFocusOnScreen(lost); });
    });
}

void NavigatorKeys::finishCellEdit(bool keep)
{
    // A grid's cell editor hands its text to the record only when it closes, so a post
    // from inside it would store the row without what was typed; Esc drops the text.
    QWidget* editor = QApplication::focusWidget();
    QWidget* viewport = editor ? editor->parentWidget() : nullptr;
    auto* view = viewport ? qobject_cast<QAbstractItemView*>(viewport->parentWidget()) : nullptr;
    // The focused widget on a view's viewport that the view knows for the current index
    // is that cell's editor (the suite's grids set no widgets of their own on cells).
    if (!view || view->viewport() != viewport || view->indexWidget(view->currentIndex()) != editor)
        return;
    // What the delegate itself does on Enter and on Esc.
    QAbstractItemDelegate* delegate = view->itemDelegateForIndex(view->currentIndex());
    if (!delegate)
        return;
    if (keep)
        emit delegate->commitData(editor);
    emit delegate->closeEditor(editor, keep ? QAbstractItemDelegate::NoHint
                                            : QAbstractItemDelegate::RevertModelCache);
}

void NavigatorKeys::keepFocusOnScreen(QWidget* lost)
{
    // A record move disables the controls of a section, the focused one too; Qt then drops
    // the focus, and with it every key of the screen. The next control that can take the
    // focus gets it, as Tab would give it.
    if (!lost || QApplication::focusWidget() || !screen_->isVisible() || !screen_->isActiveWindow())
        return;
    if (lost->isEnabled() && lost->isVisible())
        return;
    for (QWidget* w = lost->nextInFocusChain(); w && w != lost; w = w->nextInFocusChain()) {
        if (screen_->isAncestorOf(w) && w->isEnabled() && w->isVisible() &&
            (w->focusPolicy() & Qt::TabFocus)) {
            w->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    screen_->setFocus(Qt::OtherFocusReason);
}

NavigatorKeys::~NavigatorKeys()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

bool NavigatorKeys::isNavigatorKey(const QKeyEvent& event)
{
    // The keypad's Ins, Del, Home and End are the same keys to the person typing.
    const QKeySequence pressed(
        QKeyCombination(event.modifiers() & ~Qt::KeypadModifier, static_cast<Qt::Key>(event.key())));
    for (const Key& k : keys())
        if (k.keys == pressed)
            return true;
    return false;
}

NavigatorKeys::Place NavigatorKeys::placeOf(QObject* receiver) const
{
    // The same walk as Qt's match of a shortcut of this context: up through plain
    // widgets and popups, stopping at any other window (a dialog keeps its keys).
    bool throughPopup = false;
    for (auto* w = qobject_cast<QWidget*>(receiver); w; w = w->parentWidget()) {
        if (w == screen_)
            return throughPopup ? Place::InPopup : Place::OnScreen;
        const Qt::WindowType type = w->windowType();
        if (type == Qt::Popup)
            throughPopup = true;
        else if (type != Qt::Widget && type != Qt::SubWindow)
            return Place::Outside;
    }
    return Place::Outside;
}

bool NavigatorKeys::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::ShortcutOverride)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (!isNavigatorKey(*key))
        return false;
    switch (placeOf(watched)) {
    case Place::Outside: return false;
    case Place::InPopup:
        // An open list or menu closes on its own Esc rather than cancelling the record.
        key->accept();
        return true;
    case Place::OnScreen:
        // Left unclaimed, so the shortcut runs and the control never sees the key.
        key->ignore();
        return true;
    }
    return false;
}

} // namespace vgn::suite
