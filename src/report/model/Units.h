// Units of the layout format: band and object geometry is in pixels at 96 dpi, paper sizes and
// margins in millimetres, fonts as a negative pixel height. These helpers convert between them.
#pragma once

#include <cmath>

namespace vgn::report::units {

// The format's own millimetre constant (1 cm = 37.7953 px), rounded as stored layouts round it.
inline constexpr double pxPerMm = 3.77953;

inline double mmToPx(double mm) { return mm * pxPerMm; }
inline double pxToMm(double px) { return px / pxPerMm; }
// Font.Height is minus the pixel height at 96 dpi: 10 pt is -13, 8 pt is -11.
inline int fontHeightFromPoints(double pt) { return -int(std::lround(pt * 96.0 / 72.0)); }
inline int pointsFromFontHeight(int height) { return int(std::lround(std::abs(height) * 72.0 / 96.0)); }

} // namespace vgn::report::units
