/*
 * Paints item view cells by copying pixmaps drawn earlier, where a cell's look can be told in full
 * from its style option. paint() fills in the option, tests whether the cell is plain and stands
 * on a known solid colour, and leaves the others to the base class. For a plain cell it builds a
 * CellKey and asks the shared KeptCells; a miss is drawn at the origin of a new pixmap, kept under
 * the key, then copied to the view like a hit.
 */
#include "report/designer/KeptCellDelegate.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QHash>
#include <QPainter>
#include <QPixmap>
#include <cmath>

namespace vgn::report {
namespace {

// Everything a plain cell's look depends on, as the style is asked to draw it.
struct CellKey
{
    QString style;
    QSize size;
    qreal ratio = 1;
    int state = 0, features = 0, alignment = 0, layout = 0;
    QRgb under = 0, text = 0, inactiveText = 0, disabledText = 0;
    QFont font;
    QString shown;
    bool operator==(const CellKey&) const = default;
};

// Hashes a part of the fields, which is enough: equal keys still hash alike, and operator== tells
// apart those that differ in the rest, such as the ratio or the colour underneath.
size_t qHash(const CellKey& k, size_t seed = 0)
{
    return qHashMulti(seed, k.shown, k.size.width(), k.size.height(), k.state, k.features, k.text, k.font);
}

// The kept cells of the whole application. Kept until they hold about 4 MB of pixels (a few
// screens of cells); then they are all dropped and kept again as drawn.
class KeptCells
{
public:
    // The pointer leads into the hash, so it holds until the next keep() or clear().
    const QPixmap* find(const CellKey& key) const
    {
        const auto it = cells_.constFind(key);
        return it == cells_.constEnd() ? nullptr : &*it;
    }
    void keep(const CellKey& key, const QPixmap& cell)
    {
        const qint64 pixels = qint64(cell.width()) * cell.height();
        // Checked before the insert, so the total passes the limit only through a single cell
        // larger than it. Cells of 200 by 20 count 4,000 pixels: 250 of them fit, and the next one
        // empties the hash first.
        if (pixels_ + pixels > maxPixels)
            clear();
        cells_.insert(key, cell);
        pixels_ += pixels;
    }
    void clear()
    {
        cells_.clear();
        pixels_ = 0;
    }

private:
    static constexpr qint64 maxPixels = 1'000'000;
    QHash<CellKey, QPixmap> cells_;
    qint64 pixels_ = 0;
};

KeptCells& keptCells()
{
    static KeptCells cells;
    static const bool dropAtExit = [] {
        // Fonts and pixmaps go before the application's fonts and graphics do.
        qAddPostRoutine([] { keptCells().clear(); });
        return true;
    }();
    Q_UNUSED(dropAtExit);
    return cells;
}

} // namespace

void KeptCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem opt = option;
    // Done on a copy: the base paint() fills in the option by itself and is handed the one that
    // came in.
    initStyleOption(&opt, index);
    const auto* view = qobject_cast<const QAbstractItemView*>(opt.widget);
    const QWidget* viewport = view ? view->viewport() : nullptr;
    // What the cell is drawn over must be known to draw it elsewhere: the viewport's own solid
    // fill, with nothing the row or the selection adds to it.
    constexpr QStyle::State marked =
        QStyle::State_Selected | QStyle::State_HasFocus | QStyle::State_MouseOver | QStyle::State_Editing;
    constexpr QStyleOptionViewItem::ViewItemFeatures extras =
        QStyleOptionViewItem::Alternate | QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDecoration;
    const QTransform& transform = painter->worldTransform();
    const bool plainCell = viewport && viewport->autoFillBackground() && !(opt.state & marked) && !(opt.features & extras) &&
                           opt.backgroundBrush.style() == Qt::NoBrush && !opt.rect.isEmpty() &&
                           transform.type() <= QTransform::TxTranslate && transform.dx() == std::floor(transform.dx()) &&
                           transform.dy() == std::floor(transform.dy()) && painter->opacity() == 1.0 &&
                           painter->compositionMode() == QPainter::CompositionMode_SourceOver;
    const QBrush under = viewport ? viewport->palette().brush(viewport->backgroundRole()) : QBrush();
    if (!plainCell || under.style() != Qt::SolidPattern || !under.isOpaque()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
    // The layout number packs four small values without overlap: elide mode 1, direction 0,
    // position 2 and the flag set give ((1 * 4 + 0) * 8 + 2) * 2 + 1 = 69.
    const CellKey key{opt.widget->style()->name(),
                      opt.rect.size(),
                      ratio,
                      int(opt.state),
                      int(opt.features),
                      int(opt.displayAlignment),
                      ((int(opt.textElideMode) * 4 + int(opt.direction)) * 8 + int(opt.viewItemPosition)) * 2 +
                          int(opt.showDecorationSelected),
                      under.color().rgba(),
                      opt.palette.color(QPalette::Active, QPalette::Text).rgba(),
                      opt.palette.color(QPalette::Inactive, QPalette::Text).rgba(),
                      opt.palette.color(QPalette::Disabled, QPalette::Text).rgba(),
                      opt.font,
                      opt.text};
    if (const QPixmap* kept = keptCells().find(key)) {
        painter->drawPixmap(opt.rect.topLeft(), *kept);
        return;
    }
    // Sized in device pixels: a 100 by 20 cell at ratio 1.5 takes 150 by 30.
    QPixmap cell((QSizeF(opt.rect.size()) * ratio).toSize());
    cell.setDevicePixelRatio(ratio);
    cell.fill(under.color());
    {
        // The block ends this painter before the pixmap is kept and drawn.
        QPainter p(&cell);
        p.setRenderHints(painter->renderHints());
        QStyleOptionViewItem atOrigin = option;
        atOrigin.rect.moveTo(0, 0);
        QStyledItemDelegate::paint(&p, atOrigin, index);
    }
    keptCells().keep(key, cell);
    painter->drawPixmap(opt.rect.topLeft(), cell);
}

} // namespace vgn::report
