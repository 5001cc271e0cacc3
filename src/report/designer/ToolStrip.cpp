/*
 * Paints a row of text buttons inside one widget and does their hit testing, hover, press and
 * tooltips itself. Actions added to the widget arrive through actionEvent and become entries in
 * buttons_; placeButtons later gives them their rectangles. Changes of text, visibility, font,
 * style or direction clear placed_, and buttonRect, indexAt and painting call sizeHint first,
 * which lays out again when that flag is down. Painting, mouse handling and the accessible rows
 * share one index into buttons_, with hovered_ and pressed_ holding such an index or -1.
 */
#include "report/designer/ToolStrip.h"

#include "report/designer/KeptTexts.h"

#include <QAction>
#include <QActionEvent>
#include <QApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionToolButton>
#include <QToolTip>
#include <QtMath>

namespace vgn::report {
namespace {

// Whether the style is known to draw a raised-on-hover button in this state as its text alone,
// centred in the button in the palette's button text colour: the application's own style of
// that kind, no style sheet, the button neither under the mouse, pressed, on nor focused.
bool atRest(const QStyleOptionToolButton& option, const QWidget* widget)
{
    static const QStyle::State busy = QStyle::State_Sunken | QStyle::State_On | QStyle::State_HasFocus;
    // A disabled button under the mouse still counts as at rest, because hover matters only
    // together with State_Enabled.
    if ((option.state & busy) || ((option.state & QStyle::State_MouseOver) && (option.state & QStyle::State_Enabled)))
        return false;
    // The style would take an ampersand as a mnemonic mark, while the static label would draw it
    // as a plain character.
    if (option.text.contains(QLatin1Char('&')) || !qApp->styleSheet().isEmpty())
        return false;
    // The name is compared exactly, so a subclass or proxy with its own meta-object goes through
    // the style's normal drawing.
    return qstrcmp(widget->style()->metaObject()->className(), "QFusionStyle") == 0;
}

} // namespace

ToolStrip::ToolStrip(QWidget* parent) : QWidget(parent)
{
    // Without tracking, move events arrive only while a mouse button is held, and hover would not
    // follow the pointer.
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    AccessibleRows::registerInterface();
}

void ToolStrip::setLeadingWidget(QWidget* widget)
{
    leading_ = widget;
    widget->setParent(this);
    placed_ = false;
    updateGeometry();
}

QSize ToolStrip::buttonSize(const Button& b) const
{
    // As a text-only tool button measures itself: its text with a space either side.
    const QFontMetrics fm = fontMetrics();
    // The label's width may be fractional, so it is rounded up to keep the text from being cut:
    // 41.2 pixels with 4-pixel spaces gives 50.
    QSize text(qCeil(b.label.size().width()) + fm.horizontalAdvance(QLatin1Char(' ')) * 2, fm.height());
    QStyleOptionToolButton option;
    option.initFrom(this);
    option.toolButtonStyle = Qt::ToolButtonTextOnly;
    option.text = b.text;
    option.rect.setSize(text);
    return style()->sizeFromContents(QStyle::CT_ToolButton, &option, text, this);
}

// Refreshes the copies of each action's text and visibility, then works in two passes: the first
// finds the tallest item, the second sets rectangles of that common height from left to right. It
// must leave placed_ set, as sizeHint relies on it to avoid laying out on every call.
void ToolStrip::placeButtons()
{
    const int margin = style()->pixelMetric(QStyle::PM_ToolBarItemMargin, nullptr, this) +
                       style()->pixelMetric(QStyle::PM_ToolBarFrameWidth, nullptr, this);
    const int spacing = style()->pixelMetric(QStyle::PM_ToolBarItemSpacing, nullptr, this);
    int height = 0;
    std::vector<QSize> sizes;
    sizes.reserve(buttons_.size());
    for (Button& b : buttons_) {
        b.text = b.action->iconText();
        b.visible = b.action->isVisible();
        b.label = keptText(b.text, font());
        sizes.push_back(b.visible ? buttonSize(b) : QSize());
        height = std::max(height, sizes.back().height());
    }
    const QSize lead = leading_ ? leading_->sizeHint().expandedTo(leading_->minimumSize()).boundedTo(leading_->maximumSize()) : QSize();
    height = std::max(height, lead.height());
    int x = margin;
    if (leading_) {
        leading_->setGeometry(x, margin + (height - lead.height()) / 2, lead.width(), lead.height());
        x += lead.width() + spacing;
    }
    for (size_t i = 0; i < buttons_.size(); ++i) {
        // A hidden action keeps its entry, so indexes stay in step with the action list, but its
        // empty rectangle is never hit or painted and takes no spacing.
        if (sizes[i].isEmpty()) {
            buttons_[i].rect = QRect();
            continue;
        }
        buttons_[i].rect = QRect(QPoint(x, margin), QSize(sizes[i].width(), height));
        x += sizes[i].width() + spacing;
    }
    // x stands one spacing past the last item, so that spacing is taken back before the right
    // margin is added. With margin 4, spacing 2, height 20 and buttons 30 and 40 wide, x runs 4,
    // 36, 78 and the content is 80 by 28.
    content_ = QSize(x - spacing + margin, height + 2 * margin);
    placed_ = true;
}

QSize ToolStrip::sizeHint() const
{
    // Layout is put off until it is asked for, so adding many actions in a row can cost one pass;
    // the cast lets const callers trigger it.
    if (!placed_)
        const_cast<ToolStrip*>(this)->placeButtons();
    return content_;
}

QSize ToolStrip::minimumSizeHint() const
{
    return QSize(0, sizeHint().height());
}

QRect ToolStrip::buttonRect(const QAction* action) const
{
    sizeHint();
    for (const Button& b : buttons_)
        if (b.action == action)
            return b.rect;
    return {};
}

int ToolStrip::indexAt(const QPoint& at) const
{
    sizeHint();
    for (size_t i = 0; i < buttons_.size(); ++i)
        if (buttons_[i].rect.contains(at))
            return int(i);
    return -1;
}

QAction* ToolStrip::actionAt(const QPoint& at) const
{
    const int i = indexAt(at);
    return i < 0 ? nullptr : buttons_[size_t(i)].action;
}

void ToolStrip::actionEvent(QActionEvent* e)
{
    switch (e->type()) {
    case QEvent::ActionAdded: {
        auto before = std::find_if(buttons_.begin(), buttons_.end(), [&](const Button& b) { return b.action == e->before(); });
        buttons_.insert(before, Button{e->action(), {}, {}, true, {}});
        break;
    }
    case QEvent::ActionRemoved:
        std::erase_if(buttons_, [&](const Button& b) { return b.action == e->action(); });
        // Erasing shifts the later entries, so a remembered index could name another button or lie
        // past the end.
        hovered_ = pressed_ = -1;
        break;
    default: { // changed: its text, its being enabled, checked or shown
        const auto it = std::find_if(buttons_.begin(), buttons_.end(), [&](const Button& b) { return b.action == e->action(); });
        // When neither text nor visibility differs from what was placed, as after a check or
        // enable change, repainting this one button is enough and the layout is kept.
        if (it != buttons_.end() && it->text == it->action->iconText() && it->visible == it->action->isVisible()) {
            update(it->rect);
            return;
        }
        break;
    }
    }
    placed_ = false;
    updateGeometry();
    update();
}

bool ToolStrip::event(QEvent* e)
{
    switch (e->type()) {
    case QEvent::ToolTip: {
        auto* help = static_cast<QHelpEvent*>(e);
        const int i = indexAt(help->pos());
        if (i < 0) {
            QToolTip::hideText();
            // An ignored tooltip event passes on to the parent widget, which may have a tip of its
            // own.
            e->ignore();
            return true;
        }
        const QAction* a = buttons_[size_t(i)].action;
        QString tip = a->toolTip();
        if (!a->shortcut().isEmpty())
            tip += QStringLiteral(" (%1)").arg(a->shortcut().toString(QKeySequence::NativeText));
        QToolTip::showText(help->globalPos(), tip, this, buttons_[size_t(i)].rect);
        return true;
    }
    case QEvent::StyleChange:
    case QEvent::FontChange:
    case QEvent::LayoutDirectionChange:
        // These events change the measures, so the layout is dropped; the event still goes on to
        // QWidget::event below.
        placed_ = false;
        updateGeometry();
        break;
    default:
        break;
    }
    return QWidget::event(e);
}

void ToolStrip::resizeEvent(QResizeEvent* e)
{
    if (!placed_)
        placeButtons();
    QWidget::resizeEvent(e);
}

void ToolStrip::paintEvent(QPaintEvent* e)
{
    sizeHint();
    QPainter p(this);
    for (size_t i = 0; i < buttons_.size(); ++i) {
        const Button& b = buttons_[i];
        if (b.rect.isEmpty() || !b.rect.intersects(e->rect()))
            continue;
        QStyleOptionToolButton option;
        option.initFrom(this);
        option.rect = b.rect;
        option.text = b.action->iconText();
        option.toolButtonStyle = Qt::ToolButtonTextOnly;
        option.subControls = QStyle::SC_ToolButton;
        option.activeSubControls = QStyle::SC_None;
        option.features = QStyleOptionToolButton::None;
        option.arrowType = Qt::NoArrow;
        // initFrom copies the state of the whole strip; hover and focus are taken off here, or
        // every button would light up when the mouse is anywhere over the strip.
        option.state &= ~(QStyle::State_MouseOver | QStyle::State_HasFocus);
        const bool enabled = b.action->isEnabled() && isEnabled();
        option.state.setFlag(QStyle::State_Enabled, enabled);
        if (!enabled)
            option.palette.setCurrentColorGroup(QPalette::Disabled);
        option.state |= QStyle::State_AutoRaise;
        // A held button looks pressed only while the pointer is over it, so dragging off raises it
        // again and dragging back sinks it.
        const bool down = enabled && int(i) == pressed_ && int(i) == hovered_;
        const bool on = b.action->isCheckable() && b.action->isChecked();
        if (down)
            option.state |= QStyle::State_Sunken;
        if (on)
            option.state |= QStyle::State_On;
        if (!down && !on)
            option.state |= QStyle::State_Raised;
        if (enabled && int(i) == hovered_)
            option.state |= QStyle::State_MouseOver;
        if (atRest(option, this)) {
            // A raised-on-hover button at rest is its text alone: drawn where the style centres it.
            p.setPen(option.palette.color(QPalette::ButtonText));
            p.drawStaticText(QPointF(b.rect.x() + (b.rect.width() - b.label.size().width()) / 2,
                                     b.rect.y() + (b.rect.height() - fontMetrics().height()) / 2.0),
                             b.label);
            continue;
        }
        style()->drawComplexControl(QStyle::CC_ToolButton, &option, &p, this);
    }
}

void ToolStrip::setHovered(int index)
{
    if (index == hovered_)
        return;
    // Both the button left and the one entered need repainting; the range check skips -1.
    for (const int i : {hovered_, index})
        if (i >= 0 && size_t(i) < buttons_.size())
            update(buttons_[size_t(i)].rect);
    hovered_ = index;
}

void ToolStrip::mouseMoveEvent(QMouseEvent* e)
{
    setHovered(indexAt(e->position().toPoint()));
    QWidget::mouseMoveEvent(e);
}

void ToolStrip::mousePressEvent(QMouseEvent* e)
{
    const int i = indexAt(e->position().toPoint());
    if (e->button() != Qt::LeftButton || i < 0 || !buttons_[size_t(i)].action->isEnabled()) {
        QWidget::mousePressEvent(e);
        return;
    }
    pressed_ = i;
    setHovered(i);
    update(buttons_[size_t(i)].rect);
}

void ToolStrip::mouseReleaseEvent(QMouseEvent* e)
{
    const int pressed = pressed_;
    pressed_ = -1;
    if (e->button() != Qt::LeftButton || pressed < 0) {
        QWidget::mouseReleaseEvent(e);
        return;
    }
    update(buttons_[size_t(pressed)].rect);
    // A press let go outside its button is no click, as with any button.
    if (indexAt(e->position().toPoint()) == pressed)
        if (QAction* a = buttons_[size_t(pressed)].action; a->isEnabled())
            a->trigger();
}

void ToolStrip::leaveEvent(QEvent* e)
{
    setHovered(-1);
    QWidget::leaveEvent(e);
}

QString ToolStrip::accessibleRowText(int row, QAccessible::Text t) const
{
    if (row < 0 || row >= int(buttons_.size()))
        return {};
    const QAction* a = buttons_[size_t(row)].action;
    switch (t) {
    case QAccessible::Name:
        return a->iconText();
    case QAccessible::Description:
        return a->toolTip();
    case QAccessible::Accelerator:
        return a->shortcut().toString(QKeySequence::NativeText);
    default:
        return {};
    }
}

QRect ToolStrip::accessibleRowRect(int row) const
{
    return row >= 0 && row < int(buttons_.size()) ? buttonRect(buttons_[size_t(row)].action) : QRect();
}

QAccessible::State ToolStrip::accessibleRowState(int row) const
{
    QAccessible::State s;
    if (row < 0 || row >= int(buttons_.size()))
        return s;
    const QAction* a = buttons_[size_t(row)].action;
    s.disabled = !a->isEnabled();
    s.checkable = a->isCheckable();
    s.checked = a->isCheckable() && a->isChecked();
    s.pressed = row == pressed_;
    s.hotTracked = row == hovered_;
    // Reading the rectangle also brings the layout up to date; a button whose action is hidden has
    // an empty one.
    s.invisible = accessibleRowRect(row).isEmpty();
    return s;
}

} // namespace vgn::report
