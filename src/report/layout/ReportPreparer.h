// Page preparation: turns a report's pages, bands and datasets into prepared pages. Master data
// prints once per row of its dataset (or its row count), in its groups (headers when a
// condition changes, footers when it is about to), details after each master row with their
// datasets run again for it; page header and column header open every page, page footer and
// the page's own objects and overlay close it. SUM, COUNT, AVG, MIN and MAX add up the rows of
// their data band for the band that shows them. A layout that shows TOTALPAGES# is prepared twice.
#pragma once

#include "report/layout/PageSink.h"
#include "report/layout/PreparedReport.h"
#include "report/script/EngineControl.h"
#include "report/script/Interpreter.h"

#include <QDateTime>
#include <functional>
#include <vector>

namespace vgn::report {

class Report;
class ReportDataSet;

struct PreparationProgress
{
    int pages = 0;     // pages begun so far in this pass
    int rows = 0;      // data rows printed so far in this pass
    bool finalPass = true;
};

class ReportPreparer : public ScriptHost
{
public:
    explicit ReportPreparer(Report& report);
    ~ReportPreparer() override;

    // Datasets offered by user name besides the report's own list, such as the layout's
    // embedded queries run by the caller. Not owned.
    void addDataSet(ReportDataSet* dataSet) { extraDataSets_.push_back(dataSet); }
    // Separators, month names and currency of the run (formatSettingsFor(QLocale) gives a
    // language's); the engine's defaults otherwise.
    FormatSettings& formatSettings() { return format_; }
    // DATE and TIME of the run; the moment prepare() starts unless set.
    void setStartTime(const QDateTime& t) { start_ = t; }
    // The longest string or list a script may build, in characters or items; 0: no limit.
    void setScriptMemoryLimit(qint64 n) { memoryLimit_ = n; }

    // Called after every data row and every finished page; returning false cancels, and
    // prepare() then throws PreparationCancelled.
    std::function<bool(const PreparationProgress&)> onProgress;

    // Throws PreparationError (band, row and dataset in the text) when a dataset or an object
    // fails, RunLimitError when a pass goes past its rows or pages (RunBudget, from the
    // machine's settings), ScriptError for a script that does not compile, fails to run or
    // goes past the run's script steps or memory.
    PreparedReport prepare();
    // The same run with every finished page handed to `sink` in order instead of held, so a
    // report of any length takes the memory of a few pages; the returned report holds no pages,
    // only the title and warnings. Two-pass reports count their pages first without keeping them.
    PreparedReport prepare(PageSink& sink);

    // ScriptHost
    bool engineValue(const QString& name, QVariant& out) override;
    ReportDataSet* findDataSet(const QString& userName) override;
    bool aggregate(const QString& name, const QStringList& argumentTexts, QVariant& out) override;
    EngineControl* engineControl() override;

private:
    class Pass;
    bool needsTwoPasses() const;
    PreparedReport run(PageSink* sink);

    Report& report_;
    std::vector<ReportDataSet*> extraDataSets_;
    FormatSettings format_;
    QDateTime start_;
    qint64 memoryLimit_ = -1; // -1: the interpreter's default
    Pass* pass_ = nullptr;
};

} // namespace vgn::report
