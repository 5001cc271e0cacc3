// The edges of one axis of a spreadsheet grid: the coordinates of the objects' sides, sorted,
// those closer than the tolerance to an edge already taken counting as that edge. A side is
// placed on its nearest edge by a binary search, so laying a long report costs no more per
// object than a short one.
#pragma once

#include <vector>

namespace vgn::report {

class GridEdges
{
public:
    // `tolerance` in the coordinates' unit; a cluster of coordinates is kept as its lowest.
    GridEdges(std::vector<double> coordinates, double tolerance);

    const std::vector<double>& positions() const { return positions_; }
    int count() const { return int(positions_.size()); }
    // The index of the edge nearest to `value`, the lower of two equally near; 0 when there
    // are no edges.
    int nearest(double value) const;

private:
    std::vector<double> positions_; // ascending, more than the tolerance apart
};

} // namespace vgn::report
