#include "report/designer/MenuBarStyle.h"

#include "report/designer/StyleCopy.h"

#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QStyleOptionMenuItem>
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace vgn::report {

MenuBarStyle::MenuBarStyle(QStyle* base) : QProxyStyle(base) {}

MenuBarStyle* MenuBarStyle::forApplicationStyle(QObject* parent)
{
    std::unique_ptr<QStyle> copy = copyOfApplicationStyle();
    if (!copy)
        return nullptr;
    auto* style = new MenuBarStyle(copy.release());
    style->setParent(parent);
    return style;
}

namespace {

// Everything a title's or the empty area's look depends on, as the style is asked to draw it.
struct DrawnKey
{
    QStyle::ControlElement element = QStyle::CE_MenuBarItem;
    QString text;
    QSize size;
    QStyle::State state;
    QPalette::ColorGroup group = QPalette::Active;
    QPalette palette;
    qint64 icon = 0;
    int itemType = 0, checkType = 0;
    bool checked = false;
    Qt::LayoutDirection direction = Qt::LeftToRight;
    bool mnemonics = false;
    QFont font;
    int dpi = 0;
    QPainter::RenderHints hints;
    QImage::Format format = QImage::Format_Invalid;
    bool operator==(const DrawnKey&) const = default;
};

struct Drawn
{
    DrawnKey key;
    QImage pixels;   // the option's rectangle as the style drew it onto the bar
    QRegion painted; // the part of it the style drew, relative to its top left corner
    bool whole = false;
    quint64 used = 0; // when it was last drawn: the one drawn longest ago goes first
};

// The titles and empty areas drawn last. They hold fonts and palettes: dropped before the
// application's fonts go.
std::vector<Drawn>& keptDrawings()
{
    static std::vector<Drawn> kept;
    static const bool dropAtExit = [] {
        qAddPostRoutine([] { std::vector<Drawn>().swap(keptDrawings()); });
        return true;
    }();
    Q_UNUSED(dropAtExit);
    return kept;
}
constexpr size_t keptCount = 64;
quint64 drawings = 0;

// The image the painter draws straight into, with whole device pixels one to one, and where the
// painter's origin lies in it; nullptr where the painter draws anywhere else or any other way.
const QImage* targetImage(const QPainter* painter, QPoint* origin)
{
    if (!painter->isActive() || painter->opacity() != 1.0 ||
        painter->compositionMode() != QPainter::CompositionMode_SourceOver)
        return nullptr;
    QPaintEngine* engine = painter->paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster)
        return nullptr;
    QPaintDevice* device = engine->paintDevice();
    if (!device || device->devType() != QInternal::Image)
        return nullptr;
    const QTransform& t = painter->deviceTransform();
    if (t.type() > QTransform::TxTranslate || t.dx() != std::floor(t.dx()) || t.dy() != std::floor(t.dy()))
        return nullptr;
    *origin = QPoint(int(t.dx()), int(t.dy()));
    return static_cast<const QImage*>(device);
}

// Where the style draws a title as a still, opaque picture of its option covering its
// rectangle (the fusion style fills it with the window brush before anything else).
bool drawsStill(const QStyle* base, const QStyleOption* option)
{
    return qstrcmp(base->metaObject()->className(), "QFusionStyle") == 0 && qApp->styleSheet().isEmpty() &&
           option->palette.window().isOpaque();
}

// The pixels as an image without alpha where every one is opaque: copied without blending.
QImage opaque(QImage pixels)
{
    if (pixels.format() != QImage::Format_ARGB32_Premultiplied && pixels.format() != QImage::Format_ARGB32)
        return pixels;
    for (int y = 0; y < pixels.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
        if (!std::all_of(row, row + pixels.width(), [](QRgb p) { return qAlpha(p) == 255; }))
            return pixels;
    }
    pixels.reinterpretAsFormat(QImage::Format_RGB32);
    return pixels;
}

} // namespace

void MenuBarStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                               const QWidget* widget) const
{
    if ((element == CE_MenuBarItem || element == CE_MenuBarEmptyArea) && option && painter &&
        drawKept(element, option, painter, widget))
        return;
    QProxyStyle::drawControl(element, option, painter, widget);
}

bool MenuBarStyle::drawKept(ControlElement element, const QStyleOption* option, QPainter* painter,
                            const QWidget* widget) const
{
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    QPoint origin;
    const QImage* target = targetImage(painter, &origin);
    if (!item || !target || option->rect.isEmpty() || !drawsStill(baseStyle(), option))
        return false;
    const DrawnKey key{element,
                       item->text,
                       option->rect.size(),
                       option->state,
                       option->palette.currentColorGroup(),
                       option->palette,
                       item->icon.cacheKey(),
                       int(item->menuItemType),
                       int(item->checkType),
                       item->checked,
                       option->direction,
                       styleHint(SH_UnderlineShortcut, option, widget) != 0,
                       painter->font(),
                       painter->device() ? painter->device()->logicalDpiY() : 0,
                       painter->renderHints(),
                       target->format()};
    const QRect rect = option->rect;
    // What the painter lets through of the rectangle, relative to its top left corner.
    const auto clipped = [&] {
        QRegion region(rect);
        if (painter->hasClipping())
            region &= painter->clipRegion();
        if (const QRegion system = painter->paintEngine()->systemClip(); !system.isEmpty())
            region &= system.translated(-origin);
        return region.translated(-rect.topLeft());
    };
    std::vector<Drawn>& kept = keptDrawings();
    const auto hit = std::find_if(kept.begin(), kept.end(), [&](const Drawn& d) { return d.key == key; });
    if (hit != kept.end()) {
        if (hit->whole) {
            hit->used = ++drawings;
            painter->drawImage(rect.topLeft(), hit->pixels);
            return true;
        }
        // A drawing kept in part (the empty area around the titles) is copied where the
        // painter lets it through, a rectangle at a time: an image blended through a clip of
        // many rectangles costs more than drawing it anew.
        if (const QRegion region = clipped(); (region - hit->painted).isEmpty()) {
            hit->used = ++drawings;
            const bool clipping = painter->hasClipping();
            painter->setClipping(false);
            for (const QRect& r : region)
                painter->drawImage(r.topLeft() + rect.topLeft(), hit->pixels, r);
            painter->setClipping(clipping);
            return true;
        }
    }
    QProxyStyle::drawControl(element, option, painter, widget);
    // What the style drew is read back from the image it drew into: the same pixels, whatever
    // the glyphs were rendered as on this surface.
    const QRect onTarget = rect.translated(origin);
    if (!target->rect().contains(onTarget))
        return true;
    Drawn drawn{key, opaque(target->copy(onTarget)), clipped(), false};
    drawn.whole = drawn.painted == QRegion(QRect(QPoint(0, 0), rect.size()));
    if (drawn.painted.isEmpty())
        return true;
    drawn.used = ++drawings;
    if (hit != kept.end()) {
        *hit = std::move(drawn);
    } else if (kept.size() < keptCount) {
        kept.push_back(std::move(drawn));
    } else {
        *std::min_element(kept.begin(), kept.end(),
                          [](const Drawn& a, const Drawn& b) { return a.used < b.used; }) = std::move(drawn);
    }
    return true;
}

} // namespace vgn::report
