// The master-form package's free data module: the column lookup the screens use to find
// a grid column by the field it shows.
#pragma once

#include <QString>

namespace vgn::suite {

class TVelmorDBgrid;

class TDtmGnLibre
{
public:
    // The index of the first column of `grid` that shows `fieldName` (compared trimmed,
    // without regard to case); -1 when no column shows it or the grid is null.
    static int NumeroColumna(const TVelmorDBgrid* grid, const QString& fieldName);
};

} // namespace vgn::suite
