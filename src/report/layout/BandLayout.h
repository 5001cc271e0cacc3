// One printing of a band: its objects evaluated (texts expanded, pictures read, check boxes
// decided) and, for a stretched band, grown to their content with the objects below shifted.
// Coordinates of the result are relative to the band's top-left corner.
#pragma once

#include "report/layout/PreparedReport.h"

namespace vgn::report {

class Band;
class Interpreter;

struct BandInstance
{
    double height = 0; // pixels at 96 dpi
    std::vector<PreparedObject> objects;
};

class BandLayout
{
public:
    // Runs each object's OnBeforePrint, evaluates it and lays the band out. The band's own
    // OnBeforePrint has run already (it may hide the band). Throws PreparationError naming the
    // object for a picture field that holds no picture; script errors pass through.
    static BandInstance layout(Band& band, Interpreter& interpreter);
};

} // namespace vgn::report
