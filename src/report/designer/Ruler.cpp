#include "report/designer/Ruler.h"

#include "report/designer/PageCanvas.h"
#include "report/model/ReportPage.h"
#include "report/model/Units.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPixmap>
#include <algorithm>
#include <vector>

namespace vgn::report {

namespace {

// Everything a ruler's drawing depends on.
struct RulerKey
{
    Qt::Orientation orientation;
    QSize size;
    qreal ratio;
    double zoom, paperWidth, paperHeight, leftMargin, topMargin; // all 0 without a page
    int offset;
    QString font;
    bool operator==(const RulerKey&) const = default;
};

struct KeptRuler
{
    RulerKey key;
    QPixmap drawing;
};

constexpr size_t keptRulerCount = 8;

std::vector<KeptRuler>& keptRulers()
{
    static std::vector<KeptRuler> kept;
    static const bool dropAtExit = [] {
        qAddPostRoutine([] { keptRulers().clear(); }); // pixmaps go before the application's graphics
        return true;
    }();
    Q_UNUSED(dropAtExit);
    return kept;
}

} // namespace

Ruler::Ruler(Qt::Orientation orientation, PageCanvas* canvas, QWidget* parent)
    : QWidget(parent), orientation_(orientation), canvas_(canvas)
{
    setObjectName(orientation == Qt::Horizontal ? QStringLiteral("HorizontalRuler") : QStringLiteral("VerticalRuler"));
    setAttribute(Qt::WA_OpaquePaintEvent); // every paint covers the whole ruler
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
    // A ruler is drawn whole; the drawings kept are those of the last few rulers, so a window
    // opened again, or a ruler repainted without change, copies what was drawn.
    if (size().isEmpty())
        return;
    const ReportPage* page = canvas_->page();
    const qreal ratio = devicePixelRatioF();
    const RulerKey key{orientation_,
                       size(),
                       ratio,
                       page ? canvas_->zoom() : 0.0,
                       page ? page->paperWidth() : 0.0,
                       page ? page->paperHeight() : 0.0,
                       page ? page->leftMargin() : 0.0,
                       page ? page->topMargin() : 0.0,
                       offset_,
                       font().key()};
    std::vector<KeptRuler>& kept = keptRulers();
    auto hit = std::find_if(kept.begin(), kept.end(), [&](const KeptRuler& k) { return k.key == key; });
    if (hit == kept.end()) {
        QPixmap drawing((QSizeF(size()) * ratio).toSize());
        drawing.setDevicePixelRatio(ratio);
        {
            QPainter p(&drawing);
            draw(p);
        }
        kept.insert(kept.begin(), KeptRuler{key, drawing});
        if (kept.size() > keptRulerCount)
            kept.pop_back();
        hit = kept.begin();
    } else {
        std::rotate(kept.begin(), hit, hit + 1);
        hit = kept.begin();
    }
    QPainter(this).drawPixmap(0, 0, hit->drawing);
}

void Ruler::draw(QPainter& p) const
{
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
