// The edges are strictly ascending, so the distance to `value` falls up to the first edge not
// below it and rises after: the nearest is that edge or the one before.
#include "report/export/GridEdges.h"

#include <algorithm>
#include <cmath>

namespace vgn::report {

GridEdges::GridEdges(std::vector<double> coordinates, double tolerance)
{
    std::sort(coordinates.begin(), coordinates.end());
    for (double c : coordinates)
        if (positions_.empty() || c - positions_.back() > tolerance)
            positions_.push_back(c);
}

int GridEdges::nearest(double value) const
{
    const auto above = std::lower_bound(positions_.begin(), positions_.end(), value);
    if (above == positions_.begin())
        return 0;
    if (above == positions_.end())
        return count() - 1;
    const auto below = above - 1;
    return int((std::abs(*below - value) <= std::abs(*above - value) ? below : above) - positions_.begin());
}

} // namespace vgn::report
