// Prepared pages read as a table, for the exports that have rows and cells (CSV, XLSX, DOCX):
// objects whose tops meet form a row, ordered left to right; columns are the distinct left
// edges of the whole report, so a column's cells line up on every page.
#pragma once

#include "report/layout/PreparedReport.h"

namespace vgn::report {

struct GridCell
{
    const PreparedObject* object = nullptr;
    int column = 0;
    QString text; // text lines joined by a blank; "X" for a checked box
};

struct GridRow
{
    double top = 0;    // pixels at 96 dpi
    double height = 0; // the tallest object of the row
    std::vector<GridCell> cells;
};

struct GridPage
{
    std::vector<GridRow> rows;
};

class TextGrid
{
public:
    // Text objects, check boxes and, when `withPictures`, pictures.
    static TextGrid build(const PreparedReport& report, bool withPictures);
    std::vector<double> columnLefts; // pixels at 96 dpi, ascending
    double right = 0;                // the rightmost object edge
    std::vector<GridPage> pages;
    double columnWidth(int column) const;
};

} // namespace vgn::report
