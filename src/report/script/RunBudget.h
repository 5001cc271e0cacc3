// What one report run may spend: script steps and script memory shared by every event and
// evaluation of the run, and the rows and pages it prints. The limits are settings of the
// machine running reports, read from the environment; a refusal names the limit and its setting.
#pragma once

#include "base/Error.h"

#include <QVariant>

namespace vgn::report {

// A run stopped at one of its limits; the text names the limit and the setting that raises it.
class RunLimitError : public Error
{
public:
    using Error::Error;
};

class RunBudget
{
public:
    struct Limits
    {
        qint64 scriptSteps = 50'000'000;         // VGN_SCRIPT_MAX_STEPS: statements, loop turns, calls
        qint64 scriptBytes = 256LL * 1024 * 1024; // VGN_SCRIPT_MAX_BYTES: values the script holds alive
        qint64 rows = 1'000'000;                  // VGN_MAX_REPORT_ROWS: data rows of one pass
        qint64 pages = 100'000;                   // VGN_MAX_PAGES: pages of one pass
    };
    // The defaults above, each replaced by its setting when that is a positive number.
    static Limits limitsFromEnvironment();

    explicit RunBudget(const Limits& limits = limitsFromEnvironment()) : limits_(limits) {}

    Limits& limits() { return limits_; }
    const Limits& limits() const { return limits_; }

    // One script step; false once the run has used its steps (0: no limit).
    bool step() { return limits_.scriptSteps <= 0 || ++steps_ <= limits_.scriptSteps; }
    QString stepsRefusal() const;

    // Script memory is metered by scans of what the script holds (its variables, arrays and the
    // properties it wrote): stored() adds what a store put in place and says when enough was
    // stored since the last scan that a new one is due; held() takes a scan's total and throws
    // RunLimitError past the limit. Between scans the script can hold at most the limit and a
    // sixteenth of it more.
    bool stored(qint64 bytes);
    void held(qint64 bytes);
    // The bytes a value takes, counted apart for every holder of shared data (so never less
    // than it takes).
    static qint64 footprint(const QVariant& v);
    // What one entry of an array or a table of variables adds: its key and its value.
    static qint64 entryFootprint(const QString& key, const QVariant& v);

    // Throw RunLimitError when a pass goes past its rows or pages.
    void checkRows(qint64 rows) const;
    void checkPages(qint64 pages) const;

private:
    Limits limits_;
    qint64 steps_ = 0;
    qint64 storedSinceScan_ = 0;
};

} // namespace vgn::report
