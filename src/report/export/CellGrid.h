// Prepared pages laid on a spreadsheet grid: the columns and rows are the distinct left/right
// and top/bottom edges of the objects, so every object covers a whole block of cells; an object
// spanning several columns or rows is a merged block. Pages follow each other downwards on one
// grid (a sheet), or one grid per page.
#pragma once

#include "report/layout/PreparedReport.h"

#include <QRect>

namespace vgn::report {

struct GridOptions
{
    bool pageHeadersFooters = true; // keep the page header and footer bands
    bool emptyLines = true;         // keep rows that hold no object (the gaps between bands)
    bool pictures = true;
};

struct PlacedObject
{
    const PreparedObject* object = nullptr;
    QRect cells;  // columns x, rows y (0-based, inclusive width/height in cells)
    QString text; // the memo's text, words whole (lines joined by blanks); "X" for a ticked box
};

class CellGrid
{
public:
    // One grid for the given pages, stacked top to bottom.
    static CellGrid build(const std::vector<const PreparedPage*>& pages, const GridOptions& options);

    std::vector<double> columnWidths; // pixels at 96 dpi
    std::vector<double> rowHeights;   // pixels at 96 dpi
    std::vector<PlacedObject> objects; // text and check boxes first, in reading order; then pictures
};

} // namespace vgn::report
