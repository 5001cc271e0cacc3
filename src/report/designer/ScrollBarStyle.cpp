#include "report/designer/ScrollBarStyle.h"

#include "report/designer/StyleCopy.h"

#include <QPainter>
#include <QHash>
#include <QStyleOptionComplex>
#include <QStyleOptionFrame>
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

namespace vgn::report {

ScrollBarStyle::ScrollBarStyle(QStyle* base) : QProxyStyle(base) {}

ScrollBarStyle* ScrollBarStyle::forApplicationStyle(QObject* parent)
{
    std::unique_ptr<QStyle> copy = copyOfApplicationStyle();
    if (!copy)
        return nullptr;
    auto* style = new ScrollBarStyle(copy.release());
    style->setParent(parent);
    return style;
}

namespace {

// Everything a scroll bar's look depends on, as the style is asked to draw it.
struct BarKey
{
    QString style;
    QSize size;
    qreal ratio = 1;
    QStyle::State state;
    QStyle::SubControls subControls, activeSubControls;
    Qt::Orientation orientation = Qt::Vertical;
    Qt::LayoutDirection direction = Qt::LeftToRight;
    int minimum = 0, maximum = 0, position = 0, value = 0, pageStep = 0, singleStep = 0;
    bool upsideDown = false;
    qint64 palette = 0;
    QString font;
    QPainter::RenderHints hints;
    bool operator==(const BarKey&) const = default;
};

struct DrawnBar
{
    BarKey key;
    std::vector<QImage> bands; // empty: the bar lets its background show, so it is drawn straight
};

// The bars drawn last, newest first: a window opened again, or a bar repainted at rest, shows
// what was drawn for the same option without drawing it again.
std::vector<DrawnBar>& drawnBars()
{
    static std::vector<DrawnBar> bars;
    return bars;
}
constexpr size_t keptBars = 24;

} // namespace

void ScrollBarStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                        QPainter* painter, const QWidget* widget) const
{
    // 90 device rows a band: below the engine's threshold (96 rows) for handing a blend over.
    const qreal ratio = painter && painter->device() ? painter->device()->devicePixelRatio() : 1;
    const int band = std::max(1, int(std::floor(90 / ratio)));
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
    if (control != CC_ScrollBar || !painter || !bar || option->rect.height() <= band ||
        painter->worldTransform().type() > QTransform::TxTranslate) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    const QRect all = option->rect;
    // A bar that fades in and out draws differently from one moment to the next: never kept.
    const bool keep = !styleHint(SH_ScrollBar_Transient, option, widget);
    BarKey key;
    if (keep) {
        key = {baseStyle()->name(), all.size(), ratio,
               bar->state,       bar->subControls,
               bar->activeSubControls, bar->orientation,
               bar->direction,   bar->minimum,
               bar->maximum,     bar->sliderPosition,
               bar->sliderValue, bar->pageStep,
               bar->singleStep,  bar->upsideDown,
               bar->palette.cacheKey(), painter->font().key(),
               painter->renderHints()};
        std::vector<DrawnBar>& bars = drawnBars();
        const auto hit = std::find_if(bars.begin(), bars.end(), [&](const DrawnBar& d) { return d.key == key; });
        if (hit != bars.end()) {
            std::rotate(bars.begin(), hit, hit + 1);
            const std::vector<QImage>& bands = bars.front().bands;
            if (bands.empty()) {
                QProxyStyle::drawComplexControl(control, option, painter, widget);
                return;
            }
            int y = all.top();
            for (const QImage& image : bands) {
                painter->drawImage(QPoint(all.left(), y), image);
                y += band;
            }
            return;
        }
    }
    // Each band is drawn into an image of its own height (a style may reset the painter's clip,
    // never the image's edge), once over white and once over black: where both agree the bar
    // covers the band with its own pixels, which are then the pixels drawn straight onto the
    // widget. A bar that lets its background show through anywhere is drawn straight instead.
    std::vector<QImage> bands;
    bool opaque = true;
    for (int y = all.top(); y <= all.bottom(); y += band) {
        const QSize size(all.width(), std::min(band, all.bottom() + 1 - y));
        QImage light(size * ratio, QImage::Format_ARGB32_Premultiplied);
        QImage dark(size * ratio, QImage::Format_ARGB32_Premultiplied);
        light.fill(Qt::white);
        dark.fill(Qt::black);
        for (QImage* image : {&light, &dark}) {
            image->setDevicePixelRatio(ratio);
            QPainter p(image);
            p.setRenderHints(painter->renderHints());
            p.setFont(painter->font());
            p.translate(-all.left(), -y);
            QProxyStyle::drawComplexControl(control, option, &p, widget);
        }
        if (light != dark) {
            opaque = false;
            bands.clear();
            break;
        }
        bands.push_back(std::move(light));
    }
    if (opaque) {
        int y = all.top();
        for (const QImage& image : bands) {
            painter->drawImage(QPoint(all.left(), y), image);
            y += band;
        }
    } else {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
    }
    if (keep) {
        std::vector<DrawnBar>& bars = drawnBars();
        bars.insert(bars.begin(), DrawnBar{key, std::move(bands)});
        if (bars.size() > keptBars)
            bars.pop_back();
    }
}

namespace {

// Everything but its size a frame's look may depend on, as the style is asked to draw it.
struct FrameKey
{
    QString style;
    qint64 palette = 0;
    int state = 0, direction = 0, lineWidth = -1, midLineWidth = -1, shape = -1;
    const char* widgetClass = nullptr; // a metaobject's class name: one pointer per class
    bool operator==(const FrameKey&) const = default;
    friend size_t qHash(const FrameKey& k, size_t seed = 0)
    {
        return qHashMulti(seed, k.palette, k.state, k.lineWidth, k.shape, quintptr(k.widgetClass));
    }
};

// What drawing a frame at two small sizes showed: a plain line of one colour, or something else.
struct FrameLook
{
    bool plainLine = false;
    QRgb color = 0;
};

// The frame as the style draws it into a clear image of the given size; a plain line when every
// edge pixel has the same opaque colour and nothing inside is touched.
std::optional<QRgb> plainLineColor(const QStyle* base, const QStyleOption& option, const QWidget* widget, QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        QStyleOption probe(option);
        probe.rect = QRect(QPoint(0, 0), size);
        if (const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(&option)) {
            QStyleOptionFrame f(*frame);
            f.rect = probe.rect;
            base->drawPrimitive(QStyle::PE_Frame, &f, &p, widget);
        } else {
            base->drawPrimitive(QStyle::PE_Frame, &probe, &p, widget);
        }
    }
    const QRgb edge = image.pixel(0, 0);
    if (qAlpha(edge) != 255)
        return std::nullopt;
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            const bool onEdge = x == 0 || y == 0 || x == size.width() - 1 || y == size.height() - 1;
            if (image.pixel(x, y) != (onEdge ? edge : QRgb(0)))
                return std::nullopt;
        }
    return edge;
}

} // namespace

void ScrollBarStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                   const QWidget* widget) const
{
    if (element != PE_Frame || !option || !painter || option->rect.width() < 3 || option->rect.height() < 3 ||
        painter->worldTransform().type() > QTransform::TxTranslate) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    // Everything but the size the look may depend on, as the style is asked to draw it.
    const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option);
    const FrameKey key{baseStyle()->name(),
                       option->palette.cacheKey(),
                       int(option->state),
                       int(option->direction),
                       frame ? frame->lineWidth : -1,
                       frame ? frame->midLineWidth : -1,
                       frame ? int(frame->frameShape) : -1,
                       widget ? widget->metaObject()->className() : nullptr};
    static QHash<FrameKey, FrameLook> looks;
    auto it = looks.find(key);
    if (it == looks.end()) {
        FrameLook look;
        const std::optional<QRgb> small = plainLineColor(baseStyle(), *option, widget, QSize(9, 7));
        const std::optional<QRgb> larger = plainLineColor(baseStyle(), *option, widget, QSize(23, 31));
        look.plainLine = small && larger && *small == *larger;
        look.color = small.value_or(0);
        if (looks.size() > 64)
            looks.clear();
        it = looks.insert(key, look);
    }
    if (!it->plainLine) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    const QRect r = option->rect;
    const QColor c = QColor::fromRgba(it->color);
    painter->fillRect(QRect(r.left(), r.top(), r.width(), 1), c);
    painter->fillRect(QRect(r.left(), r.bottom(), r.width(), 1), c);
    painter->fillRect(QRect(r.left(), r.top() + 1, 1, r.height() - 2), c);
    painter->fillRect(QRect(r.right(), r.top() + 1, 1, r.height() - 2), c);
}

} // namespace vgn::report
