#include "report/designer/ScrollBarStyle.h"

#include <QApplication>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOptionComplex>
#include <cmath>
#include <memory>
#include <vector>

namespace vgn::report {

ScrollBarStyle::ScrollBarStyle(QStyle* base) : QProxyStyle(base) {}

ScrollBarStyle* ScrollBarStyle::forApplicationStyle(QObject* parent)
{
    const QStyle* app = QApplication::style();
    if (!app || !qApp->styleSheet().isEmpty())
        return nullptr;
    std::unique_ptr<QStyle> copy(QStyleFactory::create(app->name()));
    if (!copy || qstrcmp(copy->metaObject()->className(), app->metaObject()->className()) != 0)
        return nullptr;
    auto* style = new ScrollBarStyle(copy.release());
    style->setParent(parent);
    return style;
}

void ScrollBarStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                        QPainter* painter, const QWidget* widget) const
{
    // 90 device rows a band: below the engine's threshold (96 rows) for handing a blend over.
    const qreal ratio = painter && painter->device() ? painter->device()->devicePixelRatio() : 1;
    const int band = std::max(1, int(std::floor(90 / ratio)));
    if (control != CC_ScrollBar || !painter || !option || option->rect.height() <= band ||
        painter->worldTransform().type() > QTransform::TxTranslate) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    // Each band is drawn into an image of its own height (a style may reset the painter's clip,
    // never the image's edge), once over white and once over black: where both agree the bar
    // covers the band with its own pixels, which are then the pixels drawn straight onto the
    // widget. A bar that lets its background show through anywhere is drawn straight instead.
    const QRect all = option->rect;
    std::vector<QImage> bands;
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
            QProxyStyle::drawComplexControl(control, option, painter, widget);
            return;
        }
        bands.push_back(std::move(light));
    }
    int y = all.top();
    for (const QImage& image : bands) {
        painter->drawImage(QPoint(all.left(), y), image);
        y += band;
    }
}

} // namespace vgn::report
