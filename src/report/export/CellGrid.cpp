// Edges closer than two pixels are one edge: objects of one band meet on exact edges, and two
// pixels is below any gap a designer draws. Two objects claiming the same cell cannot both be
// merged blocks (spreadsheet readers reject overlapping merges): the later one falls back to
// its first free cell, or joins the text of the cell's owner, so no text is lost.
#include "report/export/CellGrid.h"

#include "report/export/ExportError.h"
#include "report/export/GridEdges.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace vgn::report {

namespace {

constexpr double edgeTolerance = 2.0; // pixels at 96 dpi
// The largest sheet spreadsheet programs open.
constexpr int maxColumns = 16384;
constexpr int maxRows = 1048576;

bool wanted(const PreparedObject& o, const GridOptions& options)
{
    if (!options.pageHeadersFooters && (o.band == BandKind::PageHeader || o.band == BandKind::PageFooter))
        return false;
    return o.kind == PreparedKind::Text || o.kind == PreparedKind::CheckBox ||
           (options.pictures && o.kind == PreparedKind::Picture && !o.image.isNull());
}

} // namespace

CellGrid CellGrid::build(const std::vector<const PreparedPage*>& pages, const GridOptions& options)
{
    struct Item
    {
        const PreparedObject* object;
        QRectF rect; // on the stacked sheet
    };
    std::vector<Item> items;
    std::vector<double> xs{0}, ys{0};
    double offset = 0;
    for (const PreparedPage* page : pages) {
        for (const PreparedObject& o : page->objects)
            if (wanted(o, options)) {
                const QRectF r = o.rect.translated(0, offset);
                // An infinite or undefined side (a damaged file of prepared pages) has no cell.
                if (!std::isfinite(r.left()) || !std::isfinite(r.right()) || !std::isfinite(r.top()) ||
                    !std::isfinite(r.bottom()))
                    throw ExportError(QStringLiteral("The object \"%1\" lies at no finite position on its page")
                                          .arg(o.name));
                items.push_back({&o, r});
                xs.insert(xs.end(), {r.left(), r.right()});
                ys.insert(ys.end(), {r.top(), r.bottom()});
            }
        offset += page->sizePx().height();
    }
    const GridEdges columnEdges(std::move(xs), edgeTolerance);
    const GridEdges rowEdges(std::move(ys), edgeTolerance);
    const std::vector<double>& columns = columnEdges.positions();
    const std::vector<double>& rows = rowEdges.positions();

    CellGrid grid;
    for (size_t i = 1; i < columns.size(); ++i)
        grid.columnWidths.push_back(columns[i] - columns[i - 1]);

    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
        const bool pa = a.object->kind == PreparedKind::Picture, pb = b.object->kind == PreparedKind::Picture;
        if (pa != pb)
            return pb;
        if (std::abs(a.rect.top() - b.rect.top()) > edgeTolerance)
            return a.rect.top() < b.rect.top();
        return a.rect.left() < b.rect.left();
    });

    const int width = std::max(1, int(columns.size()) - 1);
    const int height = std::max(1, int(rows.size()) - 1);
    if (width > maxColumns || height > maxRows)
        throw ExportError(QStringLiteral("The report needs %1 columns and %2 rows; a sheet holds %3 by %4")
                              .arg(width).arg(height).arg(maxColumns).arg(maxRows));
    // Cells owned by an object: a hash, as the grid of a long report is mostly empty.
    QHash<qint64, int> owner; // row * width + column -> index into grid.objects
    auto key = [&](int c, int r) { return qint64(r) * width + c; };
    auto ownerOf = [&](int c, int r) { return owner.value(key(c, r), -1); };

    for (const Item& item : items) {
        const int c0 = std::min(width - 1, columnEdges.nearest(item.rect.left()));
        const int r0 = std::min(height - 1, rowEdges.nearest(item.rect.top()));
        const int c1 = std::max(c0, columnEdges.nearest(item.rect.right()) - 1);
        const int r1 = std::max(r0, rowEdges.nearest(item.rect.bottom()) - 1);
        PlacedObject placed;
        placed.object = item.object;
        if (item.object->kind == PreparedKind::Text)
            placed.text = item.object->text.isEmpty() ? item.object->lines.join(QLatin1Char(' '))
                                                       : QString(item.object->text).replace(QLatin1Char('\n'), QLatin1Char(' '));
        else if (item.object->kind == PreparedKind::CheckBox)
            placed.text = item.object->checked ? QStringLiteral("X") : QString();
        if (item.object->kind == PreparedKind::Picture) {
            placed.cells = QRect(QPoint(c0, r0), QPoint(c1, r1)); // drawn over cells, owns none
            grid.objects.push_back(placed);
            continue;
        }
        bool free = true;
        for (int r = r0; r <= r1 && free; ++r)
            for (int c = c0; c <= c1 && free; ++c)
                free = ownerOf(c, r) < 0;
        if (free) {
            placed.cells = QRect(QPoint(c0, r0), QPoint(c1, r1));
        } else if (ownerOf(c0, r0) < 0) {
            placed.cells = QRect(c0, r0, 1, 1);
        } else {
            PlacedObject& occupant = grid.objects[size_t(ownerOf(c0, r0))];
            if (!placed.text.isEmpty())
                occupant.text += (occupant.text.isEmpty() ? QString() : QStringLiteral(" ")) + placed.text;
            continue;
        }
        const int index = int(grid.objects.size());
        for (int r = placed.cells.top(); r <= placed.cells.bottom(); ++r)
            for (int c = placed.cells.left(); c <= placed.cells.right(); ++c)
                owner.insert(key(c, r), index);
        grid.objects.push_back(placed);
    }

    // Rows with no object shrink away unless empty lines are kept.
    std::vector<int> rowMap(size_t(height), 0);
    std::vector<bool> used(size_t(height), options.emptyLines);
    for (const PlacedObject& p : grid.objects)
        for (int r = p.cells.top(); r <= p.cells.bottom(); ++r)
            used[size_t(r)] = true;
    for (int r = 0, next = 0; r < height; ++r) {
        rowMap[size_t(r)] = next;
        if (used[size_t(r)]) {
            grid.rowHeights.push_back(rows.size() > 1 ? rows[size_t(r) + 1] - rows[size_t(r)] : 0);
            ++next;
        }
    }
    for (PlacedObject& p : grid.objects) {
        const int top = rowMap[size_t(p.cells.top())];
        const int bottom = rowMap[size_t(p.cells.bottom())];
        p.cells = QRect(p.cells.left(), top, p.cells.width(), bottom - top + 1);
    }
    return grid;
}

} // namespace vgn::report
