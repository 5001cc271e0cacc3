// What the script's Engine object reaches: the preparation in progress. Page preparation
// implements it and offers it through ScriptHost::engineControl(); the script object model
// turns Engine.ShowBand, Engine.CurY ... into these calls. Lengths are pixels at 96 dpi.
#pragma once

namespace vgn::report {

class ReportComponent;

class EngineControl
{
public:
    virtual ~EngineControl() = default;

    // Prints the band now, at CurY, with its children and child bands; a page break comes first
    // when it does not fit. Throws for a component that is not a band.
    virtual void showBand(ReportComponent& band) = 0;
    // The vertical position where the next band prints, from the top of the printable area.
    virtual double curY() const = 0;
    virtual void setCurY(double y) = 0;
    // The height left between CurY and the page footer.
    virtual double freeSpace() const = 0;
    // Ends the page (its footer printed) and starts the next one.
    virtual void newPage() = 0;
    // The page being prepared, 1-based (PAGE#), and the page count of the previous pass
    // (TOTALPAGES#; 0 on a first pass).
    virtual int pageNo() const = 0;
    virtual int totalPages() const = 0;
    // True on the last pass of a two-pass report, and on the only pass of any other.
    virtual bool finalPass() const = 0;
    // The printable area of the current page.
    virtual double pageHeight() const = 0;
    virtual double pageWidth() const = 0;
};

} // namespace vgn::report
