// Painting works in layout pixels under a zoom transform, so what is drawn and what is hit-tested
// use the same rectangles. A drag edits the objects live and becomes one undo step on release.
#include "report/designer/PageCanvas.h"

#include "base/Error.h"
#include "report/designer/DesignDocument.h"
#include "report/designer/KeptTexts.h"
#include "report/layout/BarcodeImage.h"
#include "report/layout/ColorMap.h"
#include "report/model/BarcodeView.h"
#include "report/model/Band.h"
#include "report/model/MemoView.h"
#include "report/model/PictureView.h"
#include "report/model/Report.h"
#include "report/model/ReportPage.h"
#include "report/model/Units.h"
#include "report/model/View.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QFutureWatcher>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPromise>
#include <QScopeGuard>
#include <QThreadPool>
#include <QWheelEvent>
#include <cmath>

namespace vgn::report {
namespace {

constexpr double handleSize = 6; // screen pixels
constexpr double guideReach = 4; // screen pixels within which an edge snaps to a neighbour's

double num(const ReportComponent& c, QStringView name) { return c.properties().number(name); }

QColor bandColor(BandKind k)
{
    switch (k) {
    case BandKind::PageHeader: case BandKind::PageFooter: return QColor(235, 242, 250);
    case BandKind::ReportTitle: case BandKind::ReportSummary: return QColor(245, 238, 250);
    case BandKind::MasterData: case BandKind::DetailData: case BandKind::SubdetailData: return QColor(240, 250, 238);
    case BandKind::GroupHeader: case BandKind::GroupFooter: return QColor(252, 246, 232);
    default: return QColor(246, 246, 246);
    }
}

QColor colorOf(qint64 delphi, const QColor& fallback)
{
    const QColor c = ColorMap::toQColor(delphi);
    return c.isValid() ? c : fallback;
}

// The raster engine hands a blend over more than about a hundred rows to its worker threads and
// waits for them all; for a thin translucent strip that hand-off costs many times the blend
// itself (half a millisecond on a busy machine), so such strips are filled a few rows at a time.
void fillInShortRuns(QPainter& p, const QRectF& r, const QColor& color)
{
    constexpr double run = 64;
    for (double y = r.top(); y < r.bottom(); y += run)
        p.fillRect(QRectF(r.left(), y, r.width(), std::min(run, r.bottom() - y)), color);
}

} // namespace

PageCanvas::PageCanvas(DesignDocument& document, QWidget* parent) : QWidget(parent), doc_(document)
{
    setObjectName(QStringLiteral("PageCanvas"));
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    setMouseTracking(true);
    // Every paint covers its whole area, from the cached page or directly.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PageCanvas::setPage(ReportPage* page)
{
    // The same page shown again keeps its pictures (each is checked against its data when drawn),
    // so the window's several passes over its first page decode them once.
    if (page != page_) {
        pictures_.clear();
        scaled_.clear();
        barcodes_.clear();
    }
    page_ = page;
    painted_.clear();
    // The page's pictures start decoding now, while the rest of the window is built and shown.
    if (page_)
        for (const auto& band : page_->children())
            for (const auto& c : band->children())
                if (auto* picture = dynamic_cast<const PictureView*>(c.get()))
                    pictureOf(*picture);
    updateGeometry();
    resize(sizeHint());
    invalidateAll();
}

void PageCanvas::setZoom(double zoom)
{
    zoom = std::clamp(zoom, 0.25, 8.0);
    if (qFuzzyCompare(zoom, zoom_))
        return;
    zoom_ = zoom;
    updateGeometry();
    resize(sizeHint());
    invalidateAll();
    emit zoomChanged(zoom_);
}

QSize PageCanvas::sizeHint() const
{
    if (!page_)
        return QSize(400, 400);
    return QSize(int(units::mmToPx(page_->paperWidth()) * zoom_) + 2 * pageMargin,
                 int(units::mmToPx(page_->paperHeight()) * zoom_) + 2 * pageMargin);
}

QPointF PageCanvas::toLayout(const QPointF& w) const
{
    return QPointF((w.x() - pageMargin) / zoom_, (w.y() - pageMargin) / zoom_);
}

QPointF PageCanvas::toWidget(const QPointF& l) const
{
    return QPointF(pageMargin + l.x() * zoom_, pageMargin + l.y() * zoom_);
}

QRectF PageCanvas::bandRect(const Band& band) const
{
    const double left = page_ ? units::mmToPx(page_->leftMargin()) : 0;
    const double top = page_ ? units::mmToPx(page_->topMargin()) : 0;
    const double width = band.width() > 0 ? band.width() : (page_ ? page_->printableWidthPx() : 0);
    return QRectF(left + band.left(), top + band.top(), width, band.height());
}

QRectF PageCanvas::objectRect(const ReportComponent& c) const
{
    if (auto* band = dynamic_cast<const Band*>(&c))
        return bandRect(*band);
    QPointF origin;
    if (auto* band = dynamic_cast<const Band*>(c.parent()))
        origin = bandRect(*band).topLeft();
    else if (page_)
        origin = QPointF(units::mmToPx(page_->leftMargin()), units::mmToPx(page_->topMargin()));
    return QRectF(origin.x() + num(c, u"Left"), origin.y() + num(c, u"Top"), num(c, u"Width"), num(c, u"Height"));
}

ReportComponent* PageCanvas::objectAt(const QPointF& widgetPos) const
{
    if (!page_)
        return nullptr;
    const QPointF at = toLayout(widgetPos);
    const double slack = 2 / zoom_;
    // Objects above bands, the last drawn first.
    for (auto band = page_->children().rbegin(); band != page_->children().rend(); ++band)
        for (auto it = (*band)->children().rbegin(); it != (*band)->children().rend(); ++it)
            if (dynamic_cast<View*>(it->get()) && objectRect(**it).adjusted(-slack, -slack, slack, slack).contains(at))
                return it->get();
    return bandAt(widgetPos);
}

Band* PageCanvas::bandAt(const QPointF& widgetPos) const
{
    if (!page_)
        return nullptr;
    const QPointF at = toLayout(widgetPos);
    for (auto it = page_->children().rbegin(); it != page_->children().rend(); ++it)
        if (auto* b = dynamic_cast<Band*>(it->get()); b && bandRect(*b).contains(at))
            return b;
    return nullptr;
}

QRectF PageCanvas::handleRect(const QRectF& r, int handle) const
{
    const QPointF points[8] = {r.topLeft(), {r.center().x(), r.top()}, r.topRight(), {r.right(), r.center().y()},
                               r.bottomRight(), {r.center().x(), r.bottom()}, r.bottomLeft(), {r.left(), r.center().y()}};
    const QPointF c = points[handle];
    return QRectF(c.x() - handleSize / 2, c.y() - handleSize / 2, handleSize, handleSize);
}

int PageCanvas::handleAt(const QPointF& widgetPos, ReportComponent** owner) const
{
    for (ReportComponent* c : doc_.selection()) {
        if (doc_.pageOf(c) != page_)
            continue;
        const QRectF lr = objectRect(*c);
        const QRectF wr(toWidget(lr.topLeft()), toWidget(lr.bottomRight()));
        const bool isBand = dynamic_cast<Band*>(c) != nullptr;
        for (int h = 0; h < 8; ++h) {
            if (isBand && h != 5)
                continue; // a band changes its height only
            if (handleRect(wr, h).adjusted(-1, -1, 1, 1).contains(widgetPos)) {
                *owner = c;
                return h;
            }
        }
    }
    return -1;
}

double PageCanvas::snap(double px) const
{
    if (!doc_.settings().snapToGrid || doc_.settings().gridMm <= 0)
        return px;
    const double step = units::mmToPx(doc_.settings().gridMm);
    return std::round(px / step) * step;
}

void PageCanvas::layoutChanged(const std::vector<ReportComponent*>& touched)
{
    const bool guides = !vGuides_.isEmpty() || !hGuides_.isEmpty();
    bool whole = touched.empty() || guides || hadGuides_ || touched.size() > 64;
    hadGuides_ = guides;
    QRegion region;
    for (const ReportComponent* c : touched) {
        if (whole)
            break;
        if (!dynamic_cast<const View*>(c) || !dynamic_cast<const Band*>(c->parent())) {
            whole = true;
            break;
        }
        const double slack = handleSize + 2 + std::max(1.0, c->properties().number(u"Frame.Width", 1)) * zoom_;
        if (auto it = painted_.constFind(c); it != painted_.constEnd())
            region += it->adjusted(-slack, -slack, slack, slack).toAlignedRect();
        if (doc_.contains(c) && doc_.pageOf(c) == page_) {
            const QRectF lr = objectRect(*c);
            region += QRectF(toWidget(lr.topLeft()), toWidget(lr.bottomRight())).adjusted(-slack, -slack, slack, slack).toAlignedRect();
        }
    }
    if (whole)
        invalidateAll();
    else
        invalidate(region);
}

namespace {

// A dotted rectangle as a thin dotted pen draws one (a dot, then two pixels clear), its dots
// counted from the corners on the widget's own pixels. A dotted pen counts them on the device's
// pixels, so the page drawn straight to the screen and into its kept drawing would differ.
void drawDottedRect(QPainter& p, const QRectF& r, const QColor& color)
{
    const QRectF on = p.transform().mapRect(r);
    const int left = qRound(on.left()), right = qRound(on.right()), top = qRound(on.top()), bottom = qRound(on.bottom());
    QList<QPoint> dots;
    dots.reserve(((right - left) + (bottom - top)) * 2 / 3 + 8);
    for (int x = left; x <= right; x += 3)
        dots << QPoint(x, top) << QPoint(x, bottom);
    for (int y = top + 3; y < bottom; y += 3)
        dots << QPoint(left, y) << QPoint(right, y);
    p.save();
    p.resetTransform();
    p.setPen(QPen(color, 0));
    p.drawPoints(dots.constData(), int(dots.size()));
    p.restore();
}

// The memory of a page's kept drawing, a few megabytes, kept from a canvas that goes for the
// next one of the same size: fresh memory that large comes from the system page by page, cleared,
// at every window opened, and costs more than drawing the page into it.
QImage& spareDrawing()
{
    static QImage spare;
    return spare;
}

QImage drawingBuffer(QSize pixels, qreal ratio)
{
    QImage& spare = spareDrawing();
    QImage buffer = spare.size() == pixels ? std::exchange(spare, QImage()) : QImage(pixels, QImage::Format_RGB32);
    buffer.setDevicePixelRatio(ratio);
    return buffer; // what it held before is drawn over: the canvas keeps nothing of it
}

void keepForNextCanvas(QImage drawing)
{
    if (!drawing.isNull())
        spareDrawing() = std::move(drawing);
}

} // namespace

PageCanvas::~PageCanvas()
{
    keepForNextCanvas(std::move(cache_));
}

void PageCanvas::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    if (qint64(pixels.width()) * pixels.height() > maxCachedPixels) {
        cache_ = QImage();
        paintPage(p, event->region());
    } else if (cached_.isEmpty() && !keepNextPaint_) {
        // The first paint of a page (or after all of it changed) goes straight to the screen:
        // drawn into the kept drawing it would cost one more copy of every pixel. The paint after
        // it starts keeping what it draws.
        paintPage(p, event->region());
        keepNextPaint_ = true;
    } else {
        if (cache_.size() != pixels || cache_.devicePixelRatio() != ratio) {
            keepForNextCanvas(std::exchange(cache_, drawingBuffer(pixels, ratio)));
            cached_ = QRegion();
        }
        const QRegion missing = event->region().subtracted(cached_);
        if (!missing.isEmpty()) {
            QPainter cp(&cache_);
            cp.setClipRegion(missing);
            paintPage(cp, missing);
            cached_ += missing;
        }
        for (const QRect& r : event->region())
            p.drawImage(QRectF(r), cache_, QRectF(QPointF(r.topLeft()) * ratio, QSizeF(r.size()) * ratio));
    }
    paintMarks(p);
}

void PageCanvas::invalidate(const QRegion& region)
{
    cached_ -= region;
    update(region);
}

void PageCanvas::invalidateAll()
{
    cached_ = QRegion();
    keepNextPaint_ = false;
    update();
}

void PageCanvas::changeEvent(QEvent* e)
{
    // The workspace gradient starts at the palette's window colour unless the settings give one.
    if (e->type() == QEvent::PaletteChange || e->type() == QEvent::StyleChange)
        invalidateAll();
    QWidget::changeEvent(e);
}

void PageCanvas::fillWorkspace(QPainter& p, const QRect& r, const QColor& top, const QColor& bottom)
{
    // The gradient as runs of rows of one colour, worked out on the widget's own rows: a gradient
    // brush works its colours out from where the widget sits on the device, so the page drawn
    // straight to the screen and into its kept drawing would differ by a shade in some rows.
    const int rows = std::max(1, height());
    if (workspaceRows_ != rows || workspaceTop_ != top || workspaceBottom_ != bottom) {
        workspaceRuns_.clear();
        for (int y = 0; y < rows; ++y) {
            const double t = rows > 1 ? double(y) / (rows - 1) : 0;
            const auto mix = [t](int a, int b) { return qRound(a + (b - a) * t); };
            const QRgb c = qRgb(mix(top.red(), bottom.red()), mix(top.green(), bottom.green()), mix(top.blue(), bottom.blue()));
            if (workspaceRuns_.empty() || workspaceRuns_.back().color != c)
                workspaceRuns_.push_back({y, c});
        }
        workspaceRows_ = rows;
        workspaceTop_ = top;
        workspaceBottom_ = bottom;
    }
    const QRect in = r.intersected(QRect(0, 0, width(), rows));
    for (size_t i = 0; i < workspaceRuns_.size(); ++i) {
        const int from = std::max(workspaceRuns_[i].from, in.top());
        const int to = std::min(i + 1 < workspaceRuns_.size() ? workspaceRuns_[i + 1].from - 1 : rows - 1, in.bottom());
        if (from <= to)
            p.fillRect(QRect(in.left(), from, in.width(), to - from + 1), QColor::fromRgb(workspaceRuns_[i].color));
    }
}

void PageCanvas::paintPage(QPainter& p, const QRegion& area)
{
    // The page is drawn under the zoom transform; the painter goes back as it came, since the
    // marks drawn after it with the same painter are placed in widget pixels.
    p.save();
    const auto restore = qScopeGuard([&p] { p.restore(); });
    // Only what the damaged area covers is drawn: a move among many objects repaints a few.
    const QRect bounds = area.boundingRect();
    const QRectF clip(toLayout(bounds.topLeft() - QPoint(2, 2)), toLayout(bounds.bottomRight() + QPoint(2, 2)));
    const DesignerSettings& s = doc_.settings();
    const QColor workspaceTop = s.gradientStart.isValid() ? s.gradientStart : palette().color(QPalette::Window);
    if (!page_) {
        fillWorkspace(p, bounds, workspaceTop, s.gradientEnd);
        return;
    }
    // The paper covers most of the widget: the gradient and the shadow go only where they show.
    const QRectF paperOnScreen(pageMargin, pageMargin, units::mmToPx(page_->paperWidth()) * zoom_,
                               units::mmToPx(page_->paperHeight()) * zoom_);
    const QRect paperPixels = paperOnScreen.toAlignedRect();
    for (const QRect& r : area.subtracted(QRegion(paperPixels.adjusted(1, 1, -1, -1))))
        fillWorkspace(p, r, workspaceTop, s.gradientEnd);
    const QColor shadow(0, 0, 0, 60);
    fillInShortRuns(p, QRectF(paperOnScreen.right(), paperOnScreen.top() + 3, 3, paperOnScreen.height()), shadow);
    p.fillRect(QRectF(paperOnScreen.left() + 3, paperOnScreen.bottom(), paperOnScreen.width() - 3, 3), shadow);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.translate(pageMargin, pageMargin);
    p.scale(zoom_, zoom_);
    const QRectF paper(0, 0, units::mmToPx(page_->paperWidth()), units::mmToPx(page_->paperHeight()));
    p.fillRect(paper.intersected(clip), Qt::white);
    const QRectF printable = paper.adjusted(units::mmToPx(page_->leftMargin()), units::mmToPx(page_->topMargin()),
                                            -units::mmToPx(page_->rightMargin()), -units::mmToPx(page_->bottomMargin()));
    if (s.showGrid && s.gridMm > 0) {
        double step = units::mmToPx(s.gridMm);
        while (step * zoom_ < 8)
            step *= 5;
        // All the dots in one call: thousands of single points cost a painter round trip each.
        QList<QPointF> dots;
        for (double x = printable.left(); x <= printable.right(); x += step) {
            if (x < clip.left() || x > clip.right())
                continue;
            for (double y = printable.top(); y <= printable.bottom(); y += step)
                if (y >= clip.top() && y <= clip.bottom())
                    dots.append(QPointF(x, y));
        }
        p.setPen(QPen(QColor(200, 200, 200), 0));
        p.drawPoints(dots.constData(), int(dots.size()));
    }
    drawDottedRect(p, printable, QColor(160, 160, 160));

    for (const auto& child : page_->children())
        if (auto* band = dynamic_cast<const Band*>(child.get())) {
            const QRectF r = bandRect(*band);
            if (r.adjusted(0, -14, 0, 0).intersects(clip)) {
                paintBand(p, *band);
                for (const auto& c : band->children())
                    if (dynamic_cast<const View*>(c.get())) {
                        const QRectF cr = objectRect(*c);
                        if (cr.adjusted(-2, -2, 2, 2).intersects(clip))
                            paintObject(p, *c, cr);
                    }
            }
        }
    for (const auto& child : page_->children())
        if (dynamic_cast<const View*>(child.get())) {
            const QRectF cr = objectRect(*child);
            if (cr.adjusted(-2, -2, 2, 2).intersects(clip))
                paintObject(p, *child, cr);
        }
}

void PageCanvas::paintMarks(QPainter& p)
{
    // Selection and handles in screen pixels.
    if (!page_)
        return;
    for (ReportComponent* c : doc_.selection()) {
        if (doc_.pageOf(c) != page_)
            continue;
        const QRectF lr = objectRect(*c);
        const QRectF wr(toWidget(lr.topLeft()), toWidget(lr.bottomRight()));
        p.setPen(QPen(QColor(0, 90, 200), 1, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(wr);
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(QColor(0, 90, 200));
        const bool isBand = dynamic_cast<Band*>(c) != nullptr;
        for (int h = 0; h < 8; ++h)
            if (!isBand || h == 5)
                p.drawRect(handleRect(wr, h));
    }
    p.setPen(QPen(QColor(220, 0, 160), 1));
    for (double x : vGuides_)
        p.drawLine(QPointF(toWidget({x, 0}).x(), 0), QPointF(toWidget({x, 0}).x(), height()));
    for (double y : hGuides_)
        p.drawLine(QPointF(0, toWidget({0, y}).y()), QPointF(width(), toWidget({0, y}).y()));
    if (drag_ == Drag::Rubber) {
        p.setPen(QPen(QColor(0, 90, 200), 1, Qt::DotLine));
        p.setBrush(QColor(0, 90, 200, 30));
        p.drawRect(QRectF(pressPos_, currentPos_).normalized());
    }
}

void PageCanvas::paintBand(QPainter& p, const Band& band)
{
    const QRectF r = bandRect(band);
    p.fillRect(r, bandColor(band.kind()));
    p.setPen(QPen(QColor(150, 150, 170), 0));
    p.setBrush(Qt::NoBrush);
    p.drawRect(r);
    // The caption sits in the gap above the band, as bands stand apart in design view.
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(9);
    p.setFont(f);
    QString caption = band.name() + QStringLiteral(": ") + band.className().mid(4);
    if (!band.dataSetName().isEmpty())
        caption += QStringLiteral(" (") + band.dataSetName() + QLatin1Char(')');
    p.setPen(QColor(70, 70, 110));
    const QStaticText shown = keptText(caption, f);
    p.drawStaticText(QPointF(r.left(), r.top() - QFontMetricsF(f).height()), shown); // its foot on the band
}

QImage PageCanvas::pictureOf(const View& view)
{
    auto* picture = dynamic_cast<const PictureView*>(&view);
    if (!picture)
        return QImage();
    const QString* data = picture->properties().find(u"Picture.PropData");
    if (!data)
        return QImage();
    auto it = pictures_.find(&view);
    // The entry keeps a shallow copy of the data it was decoded from: while the layout's string is
    // that same storage it holds the same data (a change would have detached it), and the long
    // string need not be compared again at every paint.
    const bool sameStorage =
        it != pictures_.end() && it->data.constData() == data->constData() && it->data.size() == data->size();
    if (!sameStorage) {
        if (it == pictures_.end() || it->data != *data) {
            startDecoding(view);
            it = pictures_.find(&view);
        }
        it->data = *data;
    }
    if (it->decoding.isValid() && !takeDecoded(&view))
        return QImage();
    return it->image;
}

QRectF PageCanvas::pictureTarget(const View& view, const QSize& imageSize, const QRectF& r)
{
    auto* picture = dynamic_cast<const PictureView*>(&view);
    if (!picture || !picture->keepAspectRatio())
        return r;
    QSizeF s = imageSize;
    s.scale(r.size(), Qt::KeepAspectRatio);
    QRectF target(r.topLeft(), s);
    if (picture->isCentered())
        target.moveCenter(r.center());
    return target;
}

void PageCanvas::startDecoding(const View& view)
{
    // The worker reads its own copy of the properties (their strings are shared, not copied), so
    // edits made meanwhile do not race with it; a result whose data has changed since is dropped.
    // It also scales the picture to the size it is shown at now; a paint at another zoom scales anew.
    auto promise = std::make_shared<QPromise<Decoded>>();
    Picture& entry = pictures_[&view];
    entry.image = QImage();
    entry.decoding = promise->future();
    scaled_.remove(&view);
    promise->start();
    const QRectF box(0, 0, num(view, u"Width"), num(view, u"Height"));
    QThreadPool::globalInstance()->start([promise, properties = view.properties(), box, zoom = zoom_] {
        Decoded decoded;
        try {
            PictureView copy;
            copy.properties() = properties;
            decoded.image = QImage::fromData(copy.pictureBytes());
            if (!decoded.image.isNull()) {
                decoded.shown = (pictureTarget(copy, decoded.image.size(), box).size() * zoom).toSize();
                if (!decoded.shown.isEmpty())
                    decoded.scaled =
                        decoded.image.scaled(decoded.shown, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            }
        } catch (const std::exception&) {
            // A damaged blob draws as an empty picture frame, as a picture that is not there.
            decoded = Decoded();
        }
        promise->addResult(decoded);
        promise->finish();
    });
    auto* watcher = new QFutureWatcher<Decoded>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, c = static_cast<const ReportComponent*>(&view)] {
        watcher->deleteLater();
        // The object may be gone by now: only its address is used, as a key.
        if (takeDecoded(c))
            pictureArrived(c);
    });
    watcher->setFuture(entry.decoding);
}

bool PageCanvas::takeDecoded(const ReportComponent* c)
{
    auto it = pictures_.find(c);
    if (it == pictures_.end() || !it->decoding.isValid() || !it->decoding.isFinished())
        return false;
    const Decoded decoded = it->decoding.result();
    it->image = decoded.image;
    it->decoding = QFuture<Decoded>();
    if (!decoded.scaled.isNull())
        scaled_.insert(c, {decoded.shown, decoded.scaled});
    return true;
}

void PageCanvas::pictureArrived(const ReportComponent* c)
{
    // Only the picture's own place is drawn again; a picture not drawn yet needs nothing redrawn.
    // Its place as last drawn is known unless the page was set or zoomed since, which redraws all.
    if (auto it = painted_.constFind(c); it != painted_.constEnd())
        invalidate(it->adjusted(-2, -2, 2, 2).toAlignedRect());
    else
        invalidateAll();
}

bool PageCanvas::hasPendingPictures() const
{
    for (const Picture& p : pictures_)
        if (p.decoding.isValid())
            return true;
    return false;
}

void PageCanvas::finishPictures()
{
    for (auto it = pictures_.begin(); it != pictures_.end(); ++it)
        if (it->decoding.isValid()) {
            it->decoding.waitForFinished();
            if (takeDecoded(it.key()))
                pictureArrived(it.key());
        }
}

const PageCanvas::Barcode& PageCanvas::barcodeOf(const BarcodeView& code, const QRectF& r)
{
    BarcodeRequest request;
    request.barType = code.barType();
    request.rotation = code.rotation();
    request.showText = code.showText();
    request.checkSum = code.calcCheckSum();
    if (!code.font().name.isEmpty())
        request.fontFamily = code.font().name;
    request.color = ColorMap::toQColor(code.barColor());
    if (!request.color.isValid())
        request.color = Qt::black;
    // What a code carries is known only when the report runs: the designer shows its stored
    // text (the value itself, or the sample kept beside an expression), else the first sample
    // the symbology accepts, so the code's kind, size and placement can be judged while designing.
    QStringList samples;
    if (!code.text().contains(QLatin1Char('[')) && !code.text().isEmpty())
        samples << code.text();
    samples << QStringLiteral("12345670") << QStringLiteral("590123412345") << QStringLiteral("12345678901");
    const double pixelsPerPx = std::max(1.0, zoom_ * devicePixelRatioF());
    const QString key = QStringList{request.barType, QString::number(request.rotation), QString::number(request.showText),
                                    QString::number(request.checkSum), request.fontFamily, request.color.name(),
                                    QString::number(r.width()), QString::number(r.height()),
                                    QString::number(pixelsPerPx), samples.join(QChar(0))}
                            .join(QChar(1));
    Barcode& kept = barcodes_[&code];
    if (kept.key == key)
        return kept;
    kept = Barcode{key, QImage(), QString()};
    if (!BarcodeImage::isSupported(request.barType)) {
        kept.error = QStringLiteral("%1\n%2: not a bar type this engine draws").arg(code.name(), request.barType);
        return kept;
    }
    for (const QString& sample : samples) {
        request.data = sample;
        try {
            kept.image = BarcodeImage::render(request, r.size(), pixelsPerPx);
            return kept;
        } catch (const Error& e) {
            if (kept.error.isEmpty())
                kept.error = QStringLiteral("%1\n%2").arg(code.name(), e.text());
        }
    }
    return kept;
}

void PageCanvas::paintObject(QPainter& p, const ReportComponent& c, const QRectF& r)
{
    auto* view = dynamic_cast<const View*>(&c);
    if (!view)
        return;
    painted_.insert(&c, QRectF(toWidget(r.topLeft()), toWidget(r.bottomRight())));
    const QColor fill = ColorMap::toQColor(view->fillColor());
    if (fill.isValid())
        p.fillRect(r, fill);
    const FontSpec fs = view->font();
    if (auto* memo = dynamic_cast<const MemoView*>(view)) {
        QFont font(fs.name);
        font.setPixelSize(std::max(1, std::abs(fs.height)));
        font.setBold(fs.style & FontBold);
        font.setItalic(fs.style & FontItalic);
        font.setUnderline(fs.style & FontUnderline);
        p.setFont(font);
        p.setPen(colorOf(fs.color, Qt::black));
        Qt::Alignment horizontal = Qt::AlignLeft;
        switch (memo->hAlign()) {
        case HAlign::Right: horizontal = Qt::AlignRight; break;
        case HAlign::Center: horizontal = Qt::AlignHCenter; break;
        case HAlign::Block: horizontal = Qt::AlignJustify; break;
        default: break;
        }
        // The text's lines laid out once and kept: the page is drawn again with every edit.
        const QRectF box = r.adjusted(2, 1, -2, -1);
        const QString text = QString(memo->text()).replace(QLatin1String("\r\n"), QLatin1String("\n"));
        const KeptLines shown = keptLines(text, font, std::max(1.0, box.width()), horizontal,
                                          memo->wordWrap() ? QTextOption::WordWrap : QTextOption::NoWrap);
        const double height = shown.lines * QFontMetricsF(font).height();
        double y = box.top();
        if (memo->vAlign() == VAlign::Bottom)
            y = box.bottom() - height;
        else if (memo->vAlign() == VAlign::Center)
            y = box.top() + (box.height() - height) / 2;
        p.save();
        p.setClipRect(r, Qt::IntersectClip); // within the area being redrawn
        p.drawStaticText(QPointF(box.left(), y), shown.text);
        p.restore();
    } else if (dynamic_cast<const PictureView*>(view)) {
        const QImage image = pictureOf(*view);
        if (!image.isNull()) {
            const QRectF target = pictureTarget(*view, image.size(), r);
            // Drawn from a copy at the size shown, so a large picture is scaled once, not at every paint.
            const QSize shown = (target.size() * zoom_).toSize();
            auto it = scaled_.find(view);
            if (it == scaled_.end() || it->first != shown || it->second.isNull())
                it = scaled_.insert(view, {shown, image.scaled(shown, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)});
            p.drawImage(target, it->second);
        } else if (pictures_.value(view).decoding.isValid()) {
            p.fillRect(r, QColor(238, 238, 238)); // drawn as soon as it is decoded
        } else {
            p.setPen(QPen(QColor(160, 160, 160), 0));
            p.drawLine(r.topLeft(), r.bottomRight());
            p.drawLine(r.topRight(), r.bottomLeft());
            QFont font(QStringLiteral("Arial"));
            font.setPixelSize(9);
            p.setFont(font);
            p.setPen(QColor(90, 90, 90));
            p.drawText(r, Qt::AlignCenter, view->dataField().isEmpty() ? QStringLiteral("picture") : view->dataField());
        }
    } else if (auto* line = dynamic_cast<const LineView*>(view)) {
        p.setPen(QPen(colorOf(view->frameColor(), Qt::black), std::max(0.5, view->frameWidth())));
        if (line->isDiagonal())
            p.drawLine(r.topLeft(), r.bottomRight());
        else if (r.width() < r.height())
            p.drawLine(r.topLeft(), r.bottomLeft());
        else
            p.drawLine(r.topLeft(), r.topRight());
        return;
    } else if (auto* shape = dynamic_cast<const ShapeView*>(view)) {
        p.setPen(QPen(colorOf(view->frameColor(), Qt::black), std::max(0.5, view->frameWidth())));
        p.setBrush(Qt::NoBrush);
        const QString k = shape->shape();
        if (k == QLatin1String("skEllipse"))
            p.drawEllipse(r);
        else if (k == QLatin1String("skRoundRectangle"))
            p.drawRoundedRect(r, 6, 6);
        else
            p.drawRect(r);
        return;
    } else if (auto* box = dynamic_cast<const CheckBoxView*>(view)) {
        const double side = std::min(r.width(), r.height());
        const QRectF b(r.topLeft(), QSizeF(side, side));
        p.setPen(QPen(colorOf(box->checkColor(), Qt::black), 1));
        p.drawRect(b);
        if (box->isChecked()) {
            p.drawLine(b.topLeft() + QPointF(2, 2), b.bottomRight() - QPointF(2, 2));
            p.drawLine(b.topRight() + QPointF(-2, 2), b.bottomLeft() + QPointF(2, -2));
        }
    } else if (auto* code = dynamic_cast<const BarcodeView*>(view)) {
        const Barcode& drawn = barcodeOf(*code, r);
        if (!drawn.image.isNull()) {
            p.drawImage(r, drawn.image);
        } else {
            QFont font(QStringLiteral("Arial"));
            font.setPixelSize(9);
            p.setFont(font);
            p.setPen(QColor(160, 0, 0));
            p.drawText(r, Qt::AlignCenter | Qt::TextWordWrap, drawn.error);
        }
    } else {
        // A kind of object the designer does not draw: its box and class name.
        QFont font(QStringLiteral("Arial"));
        font.setPixelSize(9);
        p.setFont(font);
        p.setPen(QColor(90, 90, 90));
        p.drawText(r, Qt::AlignCenter | Qt::TextWordWrap, c.className().mid(c.className().startsWith(QLatin1String("Tfrx")) ? 4 : 0));
    }
    const int sides = view->frameSides();
    p.setBrush(Qt::NoBrush);
    if (sides == 0) {
        drawDottedRect(p, r, QColor(190, 190, 190));
        return;
    }
    p.setPen(QPen(colorOf(view->frameColor(), Qt::black), std::max(0.5, view->frameWidth())));
    if (sides & FrameLeft) p.drawLine(r.topLeft(), r.bottomLeft());
    if (sides & FrameRight) p.drawLine(r.topRight(), r.bottomRight());
    if (sides & FrameTop) p.drawLine(r.topLeft(), r.topRight());
    if (sides & FrameBottom) p.drawLine(r.bottomLeft(), r.bottomRight());
}

void PageCanvas::guarded(const std::function<void()>& action)
{
    try {
        action();
    } catch (const std::exception& e) {
        if (onError)
            onError(QString::fromUtf8(e.what()));
    }
}

void PageCanvas::mousePressEvent(QMouseEvent* e)
{
    setFocus();
    if (e->button() != Qt::LeftButton || !page_)
        return;
    pressPos_ = currentPos_ = e->position();
    vGuides_.clear();
    hGuides_.clear();
    ReportComponent* owner = nullptr;
    const int h = handleAt(e->position(), &owner);
    if (h >= 0) {
        drag_ = Drag::Resize;
        handle_ = h;
        dragObjects_ = {owner};
    } else if (ReportComponent* hit = objectAt(e->position())) {
        if (e->modifiers() & Qt::ShiftModifier) {
            doc_.toggleSelected(hit);
            drag_ = Drag::None;
            return;
        }
        if (!doc_.isSelected(hit))
            doc_.select({hit});
        drag_ = Drag::Move;
        dragObjects_.clear();
        for (ReportComponent* c : doc_.selection())
            if (doc_.pageOf(c) == page_)
                dragObjects_.push_back(c);
        // A band dragged with objects of its own: the objects travel with it.
        std::vector<ReportComponent*> top;
        for (ReportComponent* c : dragObjects_)
            if (std::find(dragObjects_.begin(), dragObjects_.end(), c->parent()) == dragObjects_.end())
                top.push_back(c);
        dragObjects_ = top;
        if (std::find(dragObjects_.begin(), dragObjects_.end(), hit) != dragObjects_.end()) {
            std::erase(dragObjects_, hit);
            dragObjects_.insert(dragObjects_.begin(), hit); // the one under the mouse leads the snapping
        }
    } else {
        if (!(e->modifiers() & Qt::ShiftModifier))
            doc_.clearSelection();
        drag_ = Drag::Rubber;
        dragObjects_.clear();
    }
    dragBefore_.clear();
    for (ReportComponent* c : dragObjects_)
        dragBefore_.push_back(c->properties());
    update();
}

void PageCanvas::dragTo(const QPointF& widgetPos, Qt::KeyboardModifiers mods)
{
    const QPointF delta = (widgetPos - pressPos_) / zoom_;
    const bool free = mods & Qt::AltModifier; // Alt drags off the grid
    vGuides_.clear();
    hGuides_.clear();
    if (drag_ == Drag::Move && !dragObjects_.empty()) {
        ReportComponent* lead = dragObjects_.front();
        const double l0 = dragBefore_[0].number(u"Left"), t0 = dragBefore_[0].number(u"Top");
        double left = l0 + delta.x(), top = t0 + delta.y();
        if (!free) {
            left = snap(left);
            top = snap(top);
        }
        // Guides: the lead's edges against the edges of the other objects of its band.
        if (!dynamic_cast<Band*>(lead) && lead->parent()) {
            const double w = dragBefore_[0].number(u"Width"), h = dragBefore_[0].number(u"Height");
            const double reach = guideReach / zoom_;
            const QRectF bandR = objectRect(*lead->parent());
            double bestX = reach + 1, bestY = reach + 1, snapX = left, snapY = top;
            for (const auto& other : lead->parent()->children()) {
                if (std::find(dragObjects_.begin(), dragObjects_.end(), other.get()) != dragObjects_.end() ||
                    !dynamic_cast<View*>(other.get()))
                    continue;
                const double ol = num(*other, u"Left"), ot = num(*other, u"Top");
                const double ow = num(*other, u"Width"), oh = num(*other, u"Height");
                for (double edge : {ol, ol + ow})
                    for (double mine : {0.0, w})
                        if (std::abs(left + mine - edge) < bestX) {
                            bestX = std::abs(left + mine - edge);
                            snapX = edge - mine;
                        }
                for (double edge : {ot, ot + oh})
                    for (double mine : {0.0, h})
                        if (std::abs(top + mine - edge) < bestY) {
                            bestY = std::abs(top + mine - edge);
                            snapY = edge - mine;
                        }
            }
            if (bestX <= reach) {
                left = snapX;
                for (double x : {left, left + w})
                    for (const auto& other : lead->parent()->children())
                        if (other.get() != lead && dynamic_cast<View*>(other.get()) &&
                            (std::abs(num(*other, u"Left") - x) < 0.01 ||
                             std::abs(num(*other, u"Left") + num(*other, u"Width") - x) < 0.01))
                            vGuides_ << bandR.left() + x;
            }
            if (bestY <= reach) {
                top = snapY;
                for (double y : {top, top + h})
                    for (const auto& other : lead->parent()->children())
                        if (other.get() != lead && dynamic_cast<View*>(other.get()) &&
                            (std::abs(num(*other, u"Top") - y) < 0.01 ||
                             std::abs(num(*other, u"Top") + num(*other, u"Height") - y) < 0.01))
                            hGuides_ << bandR.top() + y;
            }
        }
        const double dx = left - l0, dy = top - t0;
        for (size_t i = 0; i < dragObjects_.size(); ++i) {
            ReportComponent* c = dragObjects_[i];
            c->properties() = dragBefore_[i];
            if (!dynamic_cast<Band*>(c))
                c->properties().setNumber(QStringLiteral("Left"), dragBefore_[i].number(u"Left") + dx);
            c->properties().setNumber(QStringLiteral("Top"), dragBefore_[i].number(u"Top") + dy);
        }
    } else if (drag_ == Drag::Resize && !dragObjects_.empty()) {
        ReportComponent* c = dragObjects_.front();
        const PropertyList& b = dragBefore_[0];
        double l = b.number(u"Left"), t = b.number(u"Top"), r = l + b.number(u"Width"), btm = t + b.number(u"Height");
        auto snapped = [&](double v) { return free ? v : snap(v); };
        if (handle_ == 0 || handle_ == 6 || handle_ == 7)
            l = std::min(snapped(l + delta.x()), r);
        if (handle_ == 2 || handle_ == 3 || handle_ == 4)
            r = std::max(snapped(r + delta.x()), l);
        if (handle_ == 0 || handle_ == 1 || handle_ == 2)
            t = std::min(snapped(t + delta.y()), btm);
        if (handle_ == 4 || handle_ == 5 || handle_ == 6)
            btm = std::max(snapped(btm + delta.y()), t);
        c->properties() = b;
        if (dynamic_cast<Band*>(c)) {
            c->properties().setNumber(QStringLiteral("Height"), btm - t);
        } else {
            c->properties().setNumber(QStringLiteral("Left"), l);
            c->properties().setNumber(QStringLiteral("Top"), t);
            c->properties().setNumber(QStringLiteral("Width"), r - l);
            c->properties().setNumber(QStringLiteral("Height"), btm - t);
        }
    }
}

void PageCanvas::mouseMoveEvent(QMouseEvent* e)
{
    if (drag_ == Drag::None) {
        ReportComponent* owner = nullptr;
        const int h = handleAt(e->position(), &owner);
        static const Qt::CursorShape shapes[8] = {Qt::SizeFDiagCursor, Qt::SizeVerCursor, Qt::SizeBDiagCursor,
                                                  Qt::SizeHorCursor, Qt::SizeFDiagCursor, Qt::SizeVerCursor,
                                                  Qt::SizeBDiagCursor, Qt::SizeHorCursor};
        setCursor(h >= 0 ? shapes[h] : Qt::ArrowCursor);
        return;
    }
    currentPos_ = e->position();
    if (drag_ == Drag::Move || drag_ == Drag::Resize) {
        if ((currentPos_ - pressPos_).manhattanLength() < 2)
            return;
        dragTo(currentPos_, e->modifiers());
        doc_.notifyLiveEdit(dragObjects_);
        return;
    }
    update();
}

void PageCanvas::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    const Drag was = drag_;
    drag_ = Drag::None;
    vGuides_.clear();
    hGuides_.clear();
    if (was == Drag::Move || was == Drag::Resize) {
        guarded([&] { doc_.commitLiveEdit(was == Drag::Move ? QStringLiteral("move") : QStringLiteral("resize"),
                                          dragObjects_, dragBefore_); });
    } else if (was == Drag::Rubber && page_) {
        const QRectF area(toLayout(pressPos_), toLayout(e->position()));
        std::vector<ReportComponent*> hits = (e->modifiers() & Qt::ShiftModifier) ? doc_.selection()
                                                                                 : std::vector<ReportComponent*>{};
        for (const auto& band : page_->children())
            for (const auto& c : band->children())
                if (dynamic_cast<View*>(c.get()) && area.normalized().intersects(objectRect(*c)))
                    hits.push_back(c.get());
        doc_.select(hits);
    }
    dragObjects_.clear();
    dragBefore_.clear();
    update();
}

void PageCanvas::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (ReportComponent* hit = objectAt(e->position()); hit && onObjectDoubleClicked)
        onObjectDoubleClicked(hit);
}

void PageCanvas::keyPressEvent(QKeyEvent* e)
{
    if (isDragging())
        return;
    std::vector<ReportComponent*> sel;
    for (ReportComponent* c : doc_.selection())
        if (doc_.pageOf(c) == page_)
            sel.push_back(c);
    if (sel.empty()) {
        QWidget::keyPressEvent(e);
        return;
    }
    const double step = (e->modifiers() & Qt::ControlModifier) || doc_.settings().gridMm <= 0
                            ? 1.0
                            : units::mmToPx(doc_.settings().gridMm);
    double dx = 0, dy = 0;
    switch (e->key()) {
    case Qt::Key_Left: dx = -step; break;
    case Qt::Key_Right: dx = step; break;
    case Qt::Key_Up: dy = -step; break;
    case Qt::Key_Down: dy = step; break;
    case Qt::Key_Delete:
        guarded([&] { doc_.deleteObjects(sel); });
        return;
    default:
        QWidget::keyPressEvent(e);
        return;
    }
    guarded([&] {
        if (e->modifiers() & Qt::ShiftModifier)
            doc_.resizeBy(sel, dx, dy);
        else
            doc_.moveBy(sel, dx, dy);
    });
}

void PageCanvas::wheelEvent(QWheelEvent* e)
{
    if (e->modifiers() & Qt::ControlModifier) {
        setZoom(zoom_ * (e->angleDelta().y() > 0 ? 1.25 : 0.8));
        e->accept();
        return;
    }
    QWidget::wheelEvent(e);
}

void PageCanvas::dragEnterEvent(QDragEnterEvent* e)
{
    if (e->mimeData()->hasFormat(QLatin1String(expressionMime)))
        e->acceptProposedAction();
}

void PageCanvas::dragMoveEvent(QDragMoveEvent* e)
{
    if (e->mimeData()->hasFormat(QLatin1String(expressionMime)) && bandAt(e->position()))
        e->acceptProposedAction();
    else
        e->ignore();
}

void PageCanvas::dropEvent(QDropEvent* e)
{
    const QString text = QString::fromUtf8(e->mimeData()->data(QLatin1String(expressionMime)));
    Band* band = bandAt(e->position());
    if (!band) {
        if (onError)
            onError(QStringLiteral("drop the field onto a band"));
        return;
    }
    const QRectF br = bandRect(*band);
    const QPointF at = toLayout(e->position()) - br.topLeft();
    const double w = std::min(units::mmToPx(30), br.width());
    const double h = std::min(units::mmToPx(5), br.height());
    const double left = std::clamp(snap(at.x()), 0.0, std::max(0.0, br.width() - w));
    const double top = std::clamp(snap(at.y()), 0.0, std::max(0.0, br.height() - h));
    guarded([&] { doc_.addMemo(band, QRectF(left, top, w, h), text); });
    e->acceptProposedAction();
    setFocus();
}

} // namespace vgn::report
