// Runs a report's PascalScript and evaluates its expressions against the layout model: memo
// [..] texts, conditions, variable values. Names resolve case-insensitively after the whole
// script is parsed: locals and parameters, script globals and routines, components by name,
// constants and system values, then report variables (through the report's get-value handler).
// Functions resolve to script routines, registered functions (the report's user-function
// handler) and built-ins. Runaway scripts stop at the run's step or memory limit (RunBudget).
#pragma once

#include "report/script/Ast.h"
#include "report/script/DisplayFormat.h"
#include "report/script/RunBudget.h"
#include "report/script/ScriptValue.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <memory>

namespace vgn::report {

class EngineControl;
class Report;
class ReportComponent;
class ReportDataSet;

// What only report preparation knows; it implements this and hands it to the interpreter.
class ScriptHost
{
public:
    virtual ~ScriptHost() = default;
    // The preparation the Engine object drives (ShowBand, CurY, FreeSpace ...); null when none.
    virtual EngineControl* engineControl() { return nullptr; }
    // Engine.FinalPass, Engine.FreeSpace, Engine.PageHeight ...: false when unknown.
    virtual bool engineValue(const QString& name, QVariant& out) { Q_UNUSED(name); Q_UNUSED(out); return false; }
    // Engine.ShowBand(...), Engine.NewPage ...
    virtual bool engineCall(const QString& name, const QVariantList& args, QVariant& out)
    {
        Q_UNUSED(name); Q_UNUSED(args); Q_UNUSED(out);
        return false;
    }
    // SUM, COUNT, AVG, MIN, MAX with the source text of their arguments.
    virtual bool aggregate(const QString& name, const QStringList& argumentTexts, QVariant& out)
    {
        Q_UNUSED(name); Q_UNUSED(argumentTexts); Q_UNUSED(out);
        return false;
    }
    // Datasets not in the report's list, such as embedded queries bound by a later layer.
    virtual ReportDataSet* findDataSet(const QString& userName) { Q_UNUSED(userName); return nullptr; }
    // Object methods that need preparation (CalcHeight ...).
    virtual bool componentCall(ReportComponent& c, const QString& path, const QString& method,
                               const QVariantList& args, QVariant& out)
    {
        Q_UNUSED(c); Q_UNUSED(path); Q_UNUSED(method); Q_UNUSED(args); Q_UNUSED(out);
        return false;
    }
};

struct SystemValues
{
    int page = 1;       // PAGE#
    int totalPages = 0; // TOTALPAGES#
    int line = 0;       // LINE#: row number within the current data band (and group)
    int lineThrough = 0; // LINETHROUGH#: row number through all groups of the band
    QDateTime started = QDateTime::currentDateTime(); // DATE and TIME: fixed at the start of a run
};

class Interpreter
{
public:
    explicit Interpreter(Report& report);
    ~Interpreter();

    Report& report() { return report_; }
    void setHost(ScriptHost* host) { host_ = host; }
    SystemValues& systemValues() { return system_; }
    FormatSettings& formatSettings() { return format_; }
    // What the run may spend, shared with the preparation that drives it (not owned); until
    // set, a budget of the interpreter's own with the machine's settings.
    void setBudget(RunBudget* budget) { budget_ = budget ? budget : ownBudget_.get(); }
    RunBudget& budget() { return *budget_; }
    // Statements, loop turns and calls allowed in the whole run (its main block, every event and
    // evaluation together); 0: no limit.
    void setStepLimit(qint64 steps) { budget_->limits().scriptSteps = steps; }
    // The longest string (characters) or list (items) a script may build; 0: no limit. The
    // default is VGN_SCRIPT_MAX_LENGTH when set, else 16 Mi.
    void setMemoryLimit(qint64 length) { memoryLimit_ = length; }

    // Parses the report's script and sets up its global variables; throws ScriptError.
    void compile();
    void compile(const QString& source);
    bool hasRoutine(const QString& name) const;
    // Runs the main block (once, before the report is built); nothing when there is none.
    void runMain();
    QVariant call(const QString& routine, const QVariantList& args = {});
    // Runs the procedure the component's event names (OnBeforePrint ...) with the component as
    // Sender; an empty or dangling binding does nothing. Returns whether a procedure ran.
    bool fireEvent(ReportComponent& sender, const QString& event);

    QVariant evaluate(const QString& expression);
    // The text with each [expression] replaced by its value; "[expr #n%2.2f]" / "#d..." formats it.
    QString expandText(const QString& text);
    // The ']' that closes the '[' at `open` in a memo text, skipping nested brackets and quoted
    // text; -1 when there is none. The design check scans memos with the same rule.
    static qsizetype closingBracket(QStringView text, qsizetype open);
    // The same with every result shown in `format` unless the expression names its own; when
    // the text is one [expression] alone, `single` receives its value.
    QString expandText(const QString& text, const DisplayFormat& format, QVariant* single = nullptr);
    // A report variable as expressions read it; throws when no one knows the name.
    QVariant variableValue(const QString& name);
    QVariant global(const QString& name) const;
    void setGlobal(const QString& name, const QVariant& v);

private:
    struct Frame;
    enum class Flow { Normal, Exit, Break, Continue };

    QVariant eval(const Expr& e);
    QVariant evalName(const Expr& e);
    QVariant evalCall(const Expr& e);
    QVariant evalField(const Expr& e);
    QVariant systemValue(const QString& key, bool* found);
    QVariant baseOf(const Expr& e);
    QVariant member(const QVariant& base, const QString& name, const Expr& at);
    void setMember(const QVariant& base, const QString& name, const QVariant& v, const Expr& at);
    QVariant callMethod(const QVariant& base, const QString& name, const QVariantList& args, const Expr& at);
    void assign(const Expr& target, const QVariant& v);
    QVariant callRoutine(const Routine& r, const QVariantList& args, const std::vector<const Expr*>& argExprs);
    QVariant callNamed(const QString& name, const QString& key, const QVariantList& args,
                       const std::vector<const Expr*>& argExprs, const Expr& at, bool* found);
    Flow exec(const Stmt& s);
    void tick(int line, int column);
    void checkLength(qint64 length, const Expr& at) const;
    // Script memory: a store of `bytes` into something the script holds, and the scan of all
    // it holds that the budget asks for now and then.
    void noteStored(qint64 bytes);
    qint64 heldBytes() const;
    void noteStored(const QVariant& v) { noteStored(RunBudget::footprint(v)); }
    template <class Cache> void makeRoom(Cache& cache, qint64& chars, qsizetype adding);
    ReportComponent* component(const QString& key);
    QVariant* findSlot(const QString& key);
    [[noreturn]] void fail(const QString& text, const Expr& at) const;

    Report& report_;
    ScriptHost* host_ = nullptr;
    SystemValues system_;
    FormatSettings format_;
    std::shared_ptr<Program> program_;
    QHash<QString, QVariant> globals_;
    std::vector<Frame> frames_;
    QHash<QString, QVariant> runtimeVariables_; // set by Set() and Report.Variables[...]
    QHash<QString, std::shared_ptr<Expr>> expressionCache_;
    qint64 expressionCacheChars_ = 0;
    qint64 templateCacheChars_ = 0;
    // Components whose properties the script wrote or changed by a method: it holds their
    // values as it holds its variables.
    QSet<ReportComponent*> writtenComponents_;
    qint64 pendingArgumentBytes_ = 0; // arguments evaluated for calls not yet made
    // Memo texts taken apart into their literal pieces and parsed [expressions], once per text.
    struct TextTemplate;
    QHash<QString, std::shared_ptr<const TextTemplate>> templateCache_;
    std::shared_ptr<const TextTemplate> textTemplate(const QString& text);
    QHash<QString, ReportComponent*> components_;
    bool componentsIndexed_ = false;
    const QString* source_ = nullptr; // the text the running code came from, for aggregates
    std::unique_ptr<RunBudget> ownBudget_ = std::make_unique<RunBudget>();
    RunBudget* budget_ = ownBudget_.get();
    qint64 memoryLimit_ = 16 * 1024 * 1024;
    int callDepth_ = 0;
    int variableDepth_ = 0;
};

} // namespace vgn::report
