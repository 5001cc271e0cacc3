// One printing of a band: its objects evaluated (texts expanded, pictures read, check boxes
// decided) and, for a stretched band, grown to their content with the objects below shifted.
// Coordinates of the result are relative to the band's top-left corner.
#pragma once

#include "report/layout/PreparedReport.h"

#include <memory>

namespace vgn::report {

class Band;
class ReportComponent;
class Interpreter;

struct BandInstance
{
    double height = 0; // pixels at 96 dpi
    std::vector<PreparedObject> objects;
    // "Chart1 (TfrxChartView)" for each object of a kind this engine does not draw.
    QStringList unsupported;
};

// What each view shows whatever the row (geometry, font, frame, fill, formats, text options),
// read from its attributes once and reused for every printing while they stay unchanged: a
// script that changes a view gives it a new revision, and its look is read again.
class ViewLooks
{
public:
    ViewLooks();
    ~ViewLooks();
    ViewLooks(const ViewLooks&) = delete;
    ViewLooks& operator=(const ViewLooks&) = delete;

private:
    friend class BandLayout;
    struct Store;
    std::unique_ptr<Store> store_;
};

class BandLayout
{
public:
    // Runs each object's OnBeforePrint, evaluates it and lays the band out. The band's own
    // OnBeforePrint has run already (it may hide the band). Throws PreparationError naming the
    // object for a picture field that holds no picture; script errors pass through.
    // `looks`, when given, keeps what it read for the next printing.
    static BandInstance layout(Band& band, Interpreter& interpreter, ViewLooks* looks = nullptr);
    // The same for the views straight inside any owner (objects placed on a page): nothing
    // stretches, and `kind` is recorded as their band.
    static BandInstance layoutViews(ReportComponent& owner, BandKind kind, bool stretched, double height,
                                    Interpreter& interpreter, ViewLooks* looks = nullptr);
    // Cuts an instance at `room` pixels: what lies below stays in the result (moved up to start
    // at 0), memos across the cut keep the lines that fit and pass the rest on.
    static BandInstance splitAt(BandInstance& instance, double room);
};

} // namespace vgn::report
