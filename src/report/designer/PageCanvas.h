// The page being designed, drawn at its paper size and margins with its bands and objects at
// their places, at a zoom. It selects (click, shift-click, rubber band), moves and resizes with
// the mouse (snapping to the grid and to the edges of neighbouring objects, which it marks with
// guide lines) and with the arrow keys, and takes fields dropped from the data tree. The drawn
// page is kept, so the selection, scrolling and edits repaint from it and redraw only what changed.
#pragma once

#include <QFuture>
#include <QHash>
#include <QImage>
#include <QPointer>
#include <QWidget>
#include <functional>

#include "report/model/PropertyList.h"

namespace vgn::report {

class Band;
class BarcodeView;
class DesignDocument;
class ReportComponent;
class ReportPage;
class View;

class PageCanvas : public QWidget
{
    Q_OBJECT
public:
    static constexpr int pageMargin = 24; // screen pixels around the paper
    static constexpr const char* expressionMime = "application/x-vgn-report-expression";

    PageCanvas(DesignDocument& document, QWidget* parent = nullptr);
    ~PageCanvas() override;

    void setPage(ReportPage* page);
    ReportPage* page() const { return page_; }
    double zoom() const { return zoom_; }
    void setZoom(double zoom);

    // Layout pixels of the page (0,0 at the paper's corner) and widget pixels.
    QPointF toLayout(const QPointF& widgetPos) const;
    QPointF toWidget(const QPointF& layoutPos) const;
    // Rectangles on the paper, in layout pixels.
    QRectF bandRect(const Band& band) const;
    QRectF objectRect(const ReportComponent& c) const;
    // The band or object under a widget position; nullptr over empty paper.
    ReportComponent* objectAt(const QPointF& widgetPos) const;
    Band* bandAt(const QPointF& widgetPos) const;

    // Guide lines shown during the last drag, in layout pixels (x for vertical, y for horizontal).
    const QList<double>& verticalGuides() const { return vGuides_; }
    const QList<double>& horizontalGuides() const { return hGuides_; }

    QSize sizeHint() const override;
    // Embedded pictures decode on a worker thread, so a page with large pictures opens without
    // waiting for them; each is drawn once decoded. True while a decode of this page is under way.
    bool hasPendingPictures() const;
    // Waits for the decodes under way and takes their pictures (for a complete picture of the page).
    void finishPictures();
    // A mouse drag is under way: other edits wait until it ends, as it holds the objects' old state.
    bool isDragging() const { return drag_ == Drag::Move || drag_ == Drag::Resize; }

    // Schedules the repaint a change needs: the old and new places of the objects it touched,
    // or the whole page when it touched bands, pages or nothing in particular.
    void layoutChanged(const std::vector<ReportComponent*>& touched);

    std::function<void(ReportComponent*)> onObjectDoubleClicked;
    std::function<void(const QString&)> onError;

signals:
    void zoomChanged(double zoom);

protected:
    void paintEvent(QPaintEvent*) override;
    void changeEvent(QEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void wheelEvent(QWheelEvent*) override;
    void dragEnterEvent(QDragEnterEvent*) override;
    void dragMoveEvent(QDragMoveEvent*) override;
    void dropEvent(QDropEvent*) override;

private:
    enum class Drag { None, Move, Resize, Rubber };
    // Resize handles: 0 top-left, 1 top, 2 top-right, 3 right, 4 bottom-right, 5 bottom, 6 bottom-left, 7 left.
    int handleAt(const QPointF& widgetPos, ReportComponent** owner) const;
    QRectF handleRect(const QRectF& objectWidgetRect, int handle) const;
    // The page with its bands and objects over the area given (widget pixels), as kept in the cache.
    void paintPage(QPainter& p, const QRegion& area);
    // What is drawn over the page on every paint: selection and handles, guides, the rubber band.
    void paintMarks(QPainter& p);
    // The cached page is out of date over a region, or everywhere; both schedule the repaint.
    void invalidate(const QRegion& region);
    void invalidateAll();
    void paintBand(QPainter& p, const Band& band);
    void paintObject(QPainter& p, const ReportComponent& c, const QRectF& r);
    // The decoded picture, or a null image while it decodes or when it cannot be read.
    QImage pictureOf(const View& picture);
    void startDecoding(const View& picture);
    // Where a picture goes within its object's rectangle (layout pixels), as the picture's options say.
    static QRectF pictureTarget(const View& picture, const QSize& imageSize, const QRectF& objectRect);
    bool takeDecoded(const ReportComponent* picture);
    void pictureArrived(const ReportComponent* picture);
    double snap(double layoutPx) const;
    void dragTo(const QPointF& widgetPos, Qt::KeyboardModifiers mods);
    void guarded(const std::function<void()>& action);

    DesignDocument& doc_;
    ReportPage* page_ = nullptr;
    double zoom_ = 1.0;

    Drag drag_ = Drag::None;
    int handle_ = -1;
    QPointF pressPos_;  // widget
    QPointF currentPos_;
    std::vector<ReportComponent*> dragObjects_;
    std::vector<PropertyList> dragBefore_;
    QList<double> vGuides_, hGuides_;
    // What a worker hands back: the decoded picture, and a copy already scaled to the size it
    // is shown at, so the first paint that draws it does not scale it on the main thread.
    struct Decoded
    {
        QImage image;
        QSize shown;
        QImage scaled;
    };
    struct Picture
    {
        QString data; // the embedded data the image was decoded from, shared with the layout while unchanged
        QImage image;
        QFuture<Decoded> decoding; // valid while the worker has it
    };
    QHash<const ReportComponent*, Picture> pictures_;
    QHash<const ReportComponent*, QPair<QSize, QImage>> scaled_;
    // A bar code as drawn last, with what it was drawn from: a code is drawn again only when its
    // look, size or the zoom changed.
    struct Barcode
    {
        QString key;
        QImage image;  // null when no sample could be drawn
        QString error; // then why, shown in its box
    };
    const Barcode& barcodeOf(const BarcodeView& code, const QRectF& r);
    QHash<const ReportComponent*, Barcode> barcodes_;
    QHash<const ReportComponent*, QRectF> painted_; // widget rectangles where objects were last drawn
    // The page as last drawn, without the marks over it: repaints for the selection, scrolling or
    // a second look copy from it, and an edit redraws only what it touched. Pages drawn larger
    // than maxCachedPixels (a high zoom) are drawn directly instead.
    static constexpr qint64 maxCachedPixels = 12'000'000;
    QImage cache_;
    QRegion cached_; // widget pixels where cache_ is up to date
    bool keepNextPaint_ = false; // whether a paint with nothing kept yet draws into cache_
    void fillWorkspace(QPainter& p, const QRect& r, const QColor& top, const QColor& bottom);
    struct Run
    {
        int from; // the first widget row of the colour
        QRgb color;
    };
    std::vector<Run> workspaceRuns_; // the workspace gradient down the widget
    int workspaceRows_ = 0;
    QColor workspaceTop_, workspaceBottom_;
    bool hadGuides_ = false;
};

} // namespace vgn::report
