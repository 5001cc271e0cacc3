#include "report/designer/ZoomField.h"

#include <QAction>
#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QValidator>
#include <QStyle>
#include <QStyleOption>

namespace vgn::report {
namespace {

// Digits, one decimal separator and a trailing percent sign, with spaces around: what a zoom
// is typed as. (A regular expression would be compiled anew for every window.)
class ZoomValidator : public QValidator
{
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override
    {
        const QString t = input.trimmed();
        int digits = 0, separators = 0;
        for (qsizetype i = 0; i < t.size(); ++i) {
            const QChar c = t.at(i);
            const bool fits = (c >= QLatin1Char('0') && c <= QLatin1Char('9') && ++digits) ||
                              ((c == QLatin1Char('.') || c == QLatin1Char(',')) && ++separators == 1) ||
                              (c == QLatin1Char('%') && i == t.size() - 1);
            if (!fits)
                return Invalid;
        }
        return digits <= 6 ? Acceptable : Invalid;
    }
};

// The arrow of a drop-down list, as the style draws it.
QIcon arrowIcon(const QWidget* widget)
{
    const int side = widget->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, widget);
    const qreal ratio = widget->devicePixelRatioF();
    QPixmap pixmap(QSize(side, side) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    QStyleOption option;
    option.initFrom(widget);
    option.rect = QRect(0, 0, side, side);
    option.state = QStyle::State_Enabled;
    widget->style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &option, &p, widget);
    p.end();
    return QIcon(pixmap);
}

} // namespace

ZoomField::ZoomField(QWidget* parent) : QLineEdit(parent)
{
    setValidator(new ZoomValidator(this));
    // Room for "1000%" and the arrow, as wide as a combo box of the same texts.
    setFixedWidth(fontMetrics().horizontalAdvance(QStringLiteral("0000%")) +
                  style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this) + 18);
    QAction* list = addAction(arrowIcon(this), QLineEdit::TrailingPosition);
    list->setToolTip(tr("Zoom"));
    connect(list, &QAction::triggered, this, [this] {
        presetMenu()->popup(mapToGlobal(QPoint(0, height())));
    });
    connect(this, &QLineEdit::editingFinished, this, [this] { applyTyped(); });
    showZoom(1);
}

void ZoomField::showZoom(double zoom)
{
    shown_ = QStringLiteral("%1%").arg(qRound(zoom * 100));
    if (text() != shown_)
        setText(shown_);
}

QMenu* ZoomField::presetMenu()
{
    if (!menu_) {
        menu_ = new QMenu(this);
        for (const int percent : presets())
            menu_->addAction(QStringLiteral("%1%").arg(percent), this, [this, percent] {
                showZoom(percent / 100.0);
                emit zoomRequested(percent / 100.0);
            });
    }
    return menu_;
}

void ZoomField::applyTyped()
{
    bool ok = false;
    const double percent = QString(text()).remove(QLatin1Char('%')).replace(QLatin1Char(','), QLatin1Char('.')).trimmed().toDouble(&ok);
    if (!ok || percent <= 0) {
        setText(shown_); // nothing usable typed: the zoom shown stays
        return;
    }
    emit zoomRequested(percent / 100);
}

} // namespace vgn::report
