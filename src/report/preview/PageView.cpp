// Drawn with a small grey border around the paper, as a sheet lying on the desk.
#include "report/preview/PageView.h"

#include "report/render/PageRenderer.h"

#include <QPainter>

namespace vgn::report {

namespace {
constexpr int border = 8; // pixels
}

PageView::PageView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PageView"));
    setAutoFillBackground(false);
}

void PageView::setPage(const PreparedPage* page)
{
    page_ = page;
    resize(sizeHint());
    update();
}

void PageView::setZoom(double zoom)
{
    zoom_ = std::clamp(zoom, 0.1, 8.0);
    resize(sizeHint());
    update();
}

QSize PageView::sizeHint() const
{
    const QSizeF paper = page_ ? page_->sizePx() : QSizeF(794, 1123);
    return (paper * zoom_).toSize() + QSize(2 * border, 2 * border);
}

void PageView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(128, 128, 128));
    if (!page_)
        return;
    p.translate(border, border);
    PageRenderer::render(p, *page_, zoom_, true);
}

} // namespace vgn::report
