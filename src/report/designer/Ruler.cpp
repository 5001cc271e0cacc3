#include "report/designer/Ruler.h"

#include "report/designer/PageCanvas.h"
#include "report/model/ReportPage.h"
#include "report/model/Units.h"

#include <QPainter>

namespace vgn::report {

Ruler::Ruler(Qt::Orientation orientation, PageCanvas* canvas, QWidget* parent)
    : QWidget(parent), orientation_(orientation), canvas_(canvas)
{
    setObjectName(orientation == Qt::Horizontal ? QStringLiteral("HorizontalRuler") : QStringLiteral("VerticalRuler"));
    if (orientation == Qt::Horizontal)
        setFixedHeight(20);
    else
        setFixedWidth(24);
}

QSize Ruler::sizeHint() const
{
    return orientation_ == Qt::Horizontal ? QSize(200, 20) : QSize(24, 200);
}

void Ruler::setOffset(int offset)
{
    offset_ = offset;
    update();
}

void Ruler::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(246, 246, 240));
    p.setPen(QColor(120, 120, 120));
    const bool horizontal = orientation_ == Qt::Horizontal;
    const ReportPage* page = canvas_->page();
    if (!page)
        return;
    const double zoom = canvas_->zoom();
    const double lengthMm = horizontal ? page->paperWidth() : page->paperHeight();
    // Millimetres counted from the printable area's corner, as object positions are.
    const double originMm = horizontal ? page->leftMargin() : page->topMargin();
    const double pxPerMm = units::pxPerMm * zoom;
    const int tickEvery = pxPerMm < 2 ? 5 : 1;
    QFont f = font();
    f.setPixelSize(9);
    p.setFont(f);
    const int extent = horizontal ? height() : width();
    const int length = horizontal ? width() : height();
    constexpr double labelReach = 30; // pixels a label reaches past its tick
    // The ticks go to the painter in one call rather than one line at a time.
    QList<QLineF> ticks;
    QList<std::pair<QPointF, int>> labels;
    for (int mm = -int(originMm); mm <= int(lengthMm - originMm); mm += tickEvery) {
        const double at = PageCanvas::pageMargin + (mm + originMm) * pxPerMm - offset_;
        if (at < -labelReach || at > length + labelReach)
            continue; // scrolled out of sight, with its label
        const int len = mm % 10 == 0 ? extent / 2 : (mm % 5 == 0 ? extent / 3 : extent / 5);
        if (horizontal)
            ticks.append(QLineF(QPointF(at, extent), QPointF(at, extent - len)));
        else
            ticks.append(QLineF(QPointF(extent, at), QPointF(extent - len, at)));
        if (mm % (pxPerMm * 10 >= 18 ? 10 : 50) == 0)
            labels.append({horizontal ? QPointF(at + 2, 10) : QPointF(2, at + 10), mm});
    }
    p.drawLines(ticks);
    for (const auto& [at, mm] : labels)
        p.drawText(at, QString::number(mm));
}

} // namespace vgn::report
