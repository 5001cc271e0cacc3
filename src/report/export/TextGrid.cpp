// Rows are found by top edge within a small tolerance (objects of one band share their top);
// columns merge left edges closer than two pixels, which is below any designed gap.
#include "report/export/TextGrid.h"

#include <algorithm>

namespace vgn::report {

namespace {
// Turns positioned page objects into rows and columns in two passes. The first collects left edges
// from all pages and fixes the column list. The second sorts each page by top and left, cuts it
// into rows and gives each cell its column. The list must be complete before the second pass,
// since a cell stores an index into it. Cells point into the prepared report, which must outlive
// the grid.
constexpr double rowTolerance = 1.5;    // pixels at 96 dpi
constexpr double columnTolerance = 2.0; // pixels at 96 dpi
} // namespace

double TextGrid::columnWidth(int column) const
{
    // `column` must be a valid index. With left edges 10 and 40 and a right edge of 200, the
    // widths are 30 and 160.
    const double left = columnLefts[size_t(column)];
    const double next = size_t(column + 1) < columnLefts.size() ? columnLefts[size_t(column + 1)] : right;
    return std::max(4.0, next - left);
}

TextGrid TextGrid::build(const PreparedReport& report, bool withPictures)
{
    TextGrid grid;
    std::vector<double> lefts;
    for (const PreparedPage& page : report.pages)
        for (const PreparedObject& o : page.objects)
            if (o.kind == PreparedKind::Text || o.kind == PreparedKind::CheckBox ||
                (withPictures && o.kind == PreparedKind::Picture)) {
                lefts.push_back(o.rect.left());
                grid.right = std::max(grid.right, o.rect.right());
            }
    std::sort(lefts.begin(), lefts.end());
    // Relies on the sort: an edge is compared with the last one kept. Edges 10, 11.5 and 40 give
    // columns at 10 and 40.
    for (double l : lefts)
        if (grid.columnLefts.empty() || l - grid.columnLefts.back() > columnTolerance)
            grid.columnLefts.push_back(l);
    auto columnOf = [&](double left) {
        // Takes the last column starting no further right than the edge plus the tolerance: 11.5
        // searches up to 13.5 and finds the column at 10.
        const auto it = std::upper_bound(grid.columnLefts.begin(), grid.columnLefts.end(), left + columnTolerance);
        return int(std::max<std::ptrdiff_t>(0, (it - grid.columnLefts.begin()) - 1));
    };

    for (const PreparedPage& page : report.pages) {
        std::vector<const PreparedObject*> objects;
        for (const PreparedObject& o : page.objects)
            if (o.kind == PreparedKind::Text || o.kind == PreparedKind::CheckBox ||
                (withPictures && o.kind == PreparedKind::Picture))
                objects.push_back(&o);
        std::stable_sort(objects.begin(), objects.end(), [](const PreparedObject* a, const PreparedObject* b) {
            if (std::abs(a->rect.top() - b->rect.top()) > rowTolerance)
                return a->rect.top() < b->rect.top();
            return a->rect.left() < b->rect.left();
        });
        GridPage gp;
        for (const PreparedObject* o : objects) {
            // The row's top stays that of its first object: after 100, a top of 101.2 joins and
            // 101.8 starts a new row.
            if (gp.rows.empty() || std::abs(o->rect.top() - gp.rows.back().top) > rowTolerance) {
                GridRow row;
                row.top = o->rect.top();
                gp.rows.push_back(row);
            }
            GridRow& row = gp.rows.back();
            row.height = std::max(row.height, o->rect.height());
            GridCell cell;
            cell.object = o;
            cell.column = columnOf(o->rect.left());
            // The memo's own text, not its broken lines: a word split to fit the width stays whole.
            if (o->kind == PreparedKind::Text)
                cell.text = o->text.isEmpty() ? o->lines.join(QLatin1Char(' '))
                                              : QString(o->text).replace(QLatin1Char('\n'), QLatin1Char(' '));
            else if (o->kind == PreparedKind::CheckBox)
                cell.text = o->checked ? QStringLiteral("X") : QString();
            row.cells.push_back(cell);
        }
        for (GridRow& row : gp.rows)
            std::stable_sort(row.cells.begin(), row.cells.end(),
                             [](const GridCell& a, const GridCell& b) { return a.column < b.column; });
        // A page without matching objects is added too, with no rows, so page indexes match the
        // report's.
        grid.pages.push_back(std::move(gp));
    }
    return grid;
}

} // namespace vgn::report
