// The checks resolve names the way the interpreter does at run time (Interpreter.cpp), so what
// is listed here is what would fail or print wrong when the report runs.
#include "report/check/DesignCheck.h"

#include "report/check/ExpressionReferences.h"
#include "report/check/MemoExpressions.h"
#include "report/model/Band.h"
#include "report/model/ClassRegistry.h"
#include "report/model/DataSetComponent.h"
#include "report/model/MemoView.h"
#include "report/model/Report.h"
#include "report/model/ReportDataSet.h"
#include "report/model/ReportPage.h"
#include "report/model/View.h"
#include "report/script/Builtins.h"
#include "report/script/Parser.h"
#include "report/script/ScriptError.h"
#include "report/script/ScriptObjectModel.h"

#include <QSet>

namespace vgn::report {
namespace {

// Layouts are drawn by hand and stored rounded: an overhang under half a millimetre prints the
// same and is not reported.
constexpr double tolerancePx = 0.5 * 3.77953;

// Serves one check only. The constructor gathers the known names in upper case, then run() or
// runText() fills problems_ and moves it out, leaving the object spent. It keeps references to the
// report and the field source, so it must not outlive either; the callers use it as a temporary
// within one statement.
class Checker
{
public:
    Checker(const Report& report, const DesignCheck::FieldSource& fields, const QStringList& appVariables)
        : report_(report), fieldSource_(fields)
    {
        for (const QString& v : appVariables)
            appVariables_.insert(v.toUpper());
        // A dataset answers to its component name and to its user name, so both go in; the
        // embedded queries below are treated the same way.
        for (const ReportDataSetEntry& e : report.dataSets().entries()) {
            dataSets_.insert(e.dataSet().toUpper());
            dataSets_.insert(e.userName().toUpper());
        }
        std::vector<const ReportComponent*> roots{&report};
        for (const ReportComponent* c : report.allObjects()) {
            components_.insert(c->name().toUpper());
            if (auto* q = dynamic_cast<const DataSetComponent*>(c)) {
                dataSets_.insert(q->userName().toUpper());
                dataSets_.insert(q->name().toUpper());
                embedded_.push_back(q);
            }
        }
        // Entries lacking one of the two names have put an empty key in the set; left there, an
        // empty dataset name would count as known.
        dataSets_.remove(QString());
    }

    std::vector<DesignProblem> run()
    {
        // The script has to come first: it sets program_, which the later steps use to find
        // routines and globals. Run after them, event bindings and calls to script functions would
        // be reported as missing.
        checkScript();
        for (const ReportPage* page : report_.pages())
            for (const ReportComponent* c : page->allObjects())
                checkObject(*c, *page);
        for (const DataSetComponent* q : embedded_)
            checkDataSet(*q);
        // Categories are only headings in the variable list and carry no expression. The others
        // are checked as expressions belonging to the report, with the variable's name in the
        // message prefix.
        for (const ReportVariable& v : report_.variables().items())
            if (!v.isCategory() && !v.value().trimmed().isEmpty())
                checkExpression(report_, v.value(), 0, v.value(), QStringLiteral("variable %1: ").arg(v.name()));
        return std::move(problems_);
    }

    std::vector<DesignProblem> runText(const QString& text)
    {
        // The script's routines count as functions, its errors belong to another panel.
        try {
            if (!report_.scriptText().trimmed().isEmpty())
                program_ = Parser::parseProgram(report_.scriptText());
        } catch (const ScriptError&) {
        }
        // The text being edited belongs to no object yet, so a scratch memo stands in as the owner
        // that checkExpression() needs.
        MemoView memo;
        memo.setName(QStringLiteral("Memo"));
        for (const MemoExpression& e : MemoExpressions::find(text))
            checkExpression(memo, e.text, e.offset, text, QString());
        for (DesignProblem& p : problems_)
            p.object = nullptr; // the scratch memo is gone when this returns
        return std::move(problems_);
    }

private:
    void add(const ReportComponent& c, const QString& message, const QString& source = {}, int line = 0, int column = 0)
    {
        // An object without a name is listed under its class name, and the report itself as
        // "Report", so a finding always has something to show.
        QString name = c.name();
        if (name.isEmpty())
            name = &c == &report_ ? QStringLiteral("Report") : c.className();
        problems_.push_back({&c, name, c.className(), message, source, line, column});
    }

    void checkScript()
    {
        const QString text = report_.scriptText();
        if (text.trimmed().isEmpty())
            return;
        try {
            program_ = Parser::parseProgram(text);
        } catch (const ScriptError& e) {
            // program_ stays null after this return. hasRoutine() then accepts every event
            // binding, so one syntax error does not bring a string of false findings with it.
            add(report_, QStringLiteral("script error: %1").arg(e.text()), scriptLine(e.line()), e.line(), e.column());
            return;
        }
        for (const ExpressionReference& r : ExpressionReferences::ofProgram(*program_))
            if (const QString m = unknown(r, true); !m.isEmpty())
                add(report_, m, scriptLine(r.line), r.line, r.column);
    }

    QString scriptLine(int line) const
    {
        const QStringList lines = report_.scriptText().split(QLatin1Char('\n'));
        return line >= 1 && line <= lines.size() ? lines[line - 1].trimmed() : QString();
    }

    void checkObject(const ReportComponent& c, const ReportPage& page)
    {
        // An event property is told by its spelling: "On" followed by a capital. "OnBeforePrint"
        // qualifies, while "Online" does not, since its third letter is small. Blank values mean
        // no handler is bound.
        for (const Property& p : c.properties().items())
            if (p.name.size() > 2 && p.name.startsWith(QLatin1String("On")) && p.name[2].isUpper() &&
                !p.value.trimmed().isEmpty() && !hasRoutine(p.value))
                add(c, QStringLiteral("event %1 names procedure '%2', which the script does not have").arg(p.name, p.value));

        if (auto* band = dynamic_cast<const Band*>(&c)) {
            // The user-visible dataset name wins; the other property is used only when it is
            // empty.
            const QString ds = band->dataSetName().isEmpty() ? band->dataSet() : band->dataSetName();
            if (!ds.isEmpty() && !knowsDataSet(ds))
                add(c, QStringLiteral("unknown dataset \"%1\"").arg(ds));
            // The condition is read only on group headers; other kinds of band may hold one
            // without its being checked.
            if (band->kind() == BandKind::GroupHeader && !band->condition().trimmed().isEmpty())
                checkExpression(c, band->condition(), 0, band->condition(), QStringLiteral("condition: "));
            // Bands stop here, so the field, memo and geometry checks below apply to views alone.
            return;
        }
        auto* view = dynamic_cast<const View*>(&c);
        if (!view)
            return;
        // A missing dataset and an unknown one give different messages, and only one of them is
        // added per field.
        if (!view->dataField().isEmpty()) {
            const QString ds = view->dataSetName().isEmpty() ? c.property(u"DataSet") : view->dataSetName();
            if (ds.isEmpty())
                add(c, QStringLiteral("field \"%1\" has no dataset").arg(view->dataField()));
            else if (const QString m = unknownField(ds, view->dataField()); !m.isEmpty())
                add(c, m);
        }
        if (auto* memo = dynamic_cast<const MemoView*>(&c); memo && memo->allowExpressions()) {
            const QString text = memo->text();
            for (const MemoExpression& e : MemoExpressions::find(text))
                checkExpression(c, e.text, e.offset, text, QString());
        }
        checkGeometry(*view, page);
    }

    // A view's position is relative to its band, so the band's left edge is added before comparing
    // with the page. With 190 mm printable, about 718.1 px, the limit including tolerance is about
    // 720.0 px: a view at 700 that is 25 wide in a band at 0 ends at 725 and is reported. Views
    // whose direct parent is not a band are not measured.
    void checkGeometry(const View& v, const ReportPage& page)
    {
        auto* band = dynamic_cast<const Band*>(v.parent());
        if (!band)
            return;
        const double right = band->left() + v.left() + v.width();
        const double printable = page.printableWidthPx();
        // The page test comes first and returns, so an object past the printable width is not
        // reported a second time for leaving its band.
        if (right > printable + tolerancePx || band->left() + v.left() < -tolerancePx) {
            add(v, QStringLiteral("extends past the printable width (%1 mm wide)")
                       .arg(QString::number(printable / 3.77953, 'f', 1)));
            return;
        }
        if (v.left() < -tolerancePx || v.top() < -tolerancePx || v.left() + v.width() > band->width() + tolerancePx ||
            v.top() + v.height() > band->height() + tolerancePx)
            add(v, QStringLiteral("falls outside its band %1").arg(band->name()));
    }

    void checkDataSet(const DataSetComponent& q)
    {
        std::vector<QueryParameter> params;
        try {
            // Reading the parameters may throw. That is turned into a finding on this dataset, and
            // the check goes on with the next one.
            params = q.parameters();
        } catch (const std::exception& e) {
            add(q, QStringLiteral("parameters cannot be read: %1").arg(QString::fromUtf8(e.what())));
            return;
        }
        for (const QueryParameter& p : params)
            if (!p.expression.trimmed().isEmpty())
                checkExpression(q, p.expression, 0, p.expression, QStringLiteral("parameter %1: ").arg(p.name));
    }

    // Parses one expression found at offset within text (a memo text, or the expression itself).
    void checkExpression(const ReportComponent& c, const QString& expr, int offset, const QString& text,
                         const QString& prefix)
    {
        ExprPtr parsed;
        // Memo expressions start after a bracket, so their offset is at least 1 and they are shown
        // with brackets. Conditions, parameters and variable values pass 0 and are shown bare.
        const QString shown = offset > 0 ? QStringLiteral("[%1]").arg(expr) : expr;
        try {
            parsed = Parser::parseExpression(expr);
        } catch (const ScriptError& e) {
            // The parser counts from the start of the expression; place() turns that into a
            // position in the surrounding text before the finding is stored.
            int line = 0, column = 0;
            place(expr, offset, text, e.line(), e.column(), &line, &column);
            add(c, prefix + QStringLiteral("expression error: %1").arg(e.text()), shown, line, column);
            return;
        }
        // One expression can yield several findings, one for each reference that does not resolve.
        for (const ExpressionReference& r : ExpressionReferences::of(*parsed))
            if (const QString m = unknown(r, false); !m.isEmpty()) {
                int line = 0, column = 0;
                place(expr, offset, text, r.line, r.column, &line, &column);
                add(c, prefix + m, shown, line, column);
            }
    }

    // Line and column in the memo text of a position given within one of its expressions.
    static void place(const QString& expr, int offset, const QString& text, int exprLine, int exprColumn, int* line,
                      int* column)
    {
        int within = 0;
        for (int l = 1; l < exprLine && within < expr.size(); ++within)
            if (expr[within] == QLatin1Char('\n'))
                ++l;
        within += exprColumn - 1;
        MemoExpressions::locate(text, offset + within, line, column);
    }

    // A script that does not parse is reported once; its event bindings cannot be judged then.
    bool hasRoutine(const QString& name) const
    {
        // Without a program there are two cases: a blank script has no routines, so the binding is
        // wrong, while a script that failed to parse gets the benefit of the doubt.
        if (!program_)
            return !report_.scriptText().trimmed().isEmpty();
        return program_->routines.contains(name.trimmed().toUpper());
    }

    bool knowsDataSet(const QString& name) const
    {
        const QString key = name.toUpper();
        if (dataSets_.contains(key))
            return true;
        // "Form.Ds": a dataset qualified with the form that holds it.
        const qsizetype dot = key.lastIndexOf(QLatin1Char('.'));
        // "Frm.Ds" is looked up as "DS". A dot in first place does not count as a qualifier, as
        // dot must be above 0.
        return dot > 0 && dataSets_.contains(key.mid(dot + 1));
    }

    QString unknownField(const QString& dataSet, const QString& field) const
    {
        if (!knowsDataSet(dataSet))
            return QStringLiteral("unknown dataset \"%1\"").arg(dataSet);
        // The fields stay unset when neither a bound dataset nor the caller can list them, and
        // then the field passes unjudged. An empty but present list is different: it makes every
        // field unknown.
        std::optional<QStringList> fields;
        if (const ReportDataSet* bound = report_.dataSets().find(dataSet))
            fields = bound->fieldNames();
        else if (fieldSource_)
            fields = fieldSource_(dataSet);
        if (fields && !fields->contains(field, Qt::CaseInsensitive))
            return QStringLiteral("unknown field \"%1\" of dataset \"%2\"").arg(field, dataSet);
        return QString();
    }

    bool knowsVariable(const QString& name) const
    {
        const QString key = name.toUpper();
        // The report's own list gets the name as written; only the application's names were stored
        // in upper case, so only they are compared by key.
        return report_.variables().contains(name) || appVariables_.contains(key);
    }

    bool knowsFunction(const QString& key) const
    {
        // These names are accepted whether or not the built-in table has them. Like the routines,
        // they are compared by upper-case key, so callers must pass the name already converted.
        static const QSet<QString> special{QStringLiteral("INC"), QStringLiteral("DEC"), QStringLiteral("SET"),
                                           QStringLiteral("GET"), QStringLiteral("SUM"), QStringLiteral("COUNT"),
                                           QStringLiteral("AVG"), QStringLiteral("MIN"), QStringLiteral("MAX")};
        return special.contains(key) || (program_ && program_->routines.contains(key)) || report_.findFunction(key) ||
               Builtins::exists(key);
    }

    static bool isSystemName(const QString& key)
    {
        static const QSet<QString> names{
            QStringLiteral("PAGE#"), QStringLiteral("PAGE"), QStringLiteral("TOTALPAGES#"), QStringLiteral("TOTALPAGES"),
            QStringLiteral("LINE#"), QStringLiteral("LINE"), QStringLiteral("DATE"), QStringLiteral("TIME"),
            QStringLiteral("NOW"), QStringLiteral("TRUE"), QStringLiteral("FALSE"), QStringLiteral("NULL"),
            QStringLiteral("REPORT"), QStringLiteral("ENGINE")};
        // Only whether the constant exists matters; its value is thrown away.
        QVariant c;
        return names.contains(key) || ScriptObjectModel::constant(key, &c);
    }

    // The message for a reference nobody answers, or empty when it resolves.
    QString unknown(const ExpressionReference& r, bool inScript) const
    {
        // Everything but fields is looked up by this upper-case key or by the name as written,
        // since names in the script and layout ignore case.
        const QString key = r.name.toUpper();
        switch (r.kind) {
        case ExpressionReference::Kind::Field:
            return unknownField(r.dataSet, r.name);
        case ExpressionReference::Kind::Variable:
            if (isSystemName(key) || knowsVariable(r.name))
                return QString();
            return QStringLiteral("unknown variable <%1>").arg(r.name);
        case ExpressionReference::Kind::Call:
            // A registered class name followed by parentheses also resolves, so it is not mistaken
            // for a missing function.
            if (knowsFunction(key) || ClassRegistry::instance().isRegistered(r.name))
                return QString();
            return QStringLiteral("unknown function '%1'").arg(r.name);
        case ExpressionReference::Kind::Name:
            // Plain names are accepted outright in a script, where locals and parameters are not
            // tracked. In an expression a name may be a system name, an object of the layout, a
            // function called without parentheses, a variable or a script global.
            if (inScript || isSystemName(key) || components_.contains(key) || knowsFunction(key) ||
                knowsVariable(r.name) || (program_ && program_->globals.end() !=
                                                          std::find_if(program_->globals.begin(), program_->globals.end(),
                                                                       [&](const VarDecl& d) { return d.key == key; })))
                return QString();
            return QStringLiteral("unknown name '%1'").arg(r.name);
        }
        return QString();
    }

    const Report& report_;
    const DesignCheck::FieldSource& fieldSource_;
    QSet<QString> appVariables_;
    QSet<QString> dataSets_;
    QSet<QString> components_;
    std::vector<const DataSetComponent*> embedded_;
    // Null when the script is blank or does not parse; every use has to test it first.
    std::shared_ptr<Program> program_;
    std::vector<DesignProblem> problems_;
};

} // namespace

std::vector<DesignProblem> DesignCheck::checkMemoText(const Report& report, const QString& text) const
{
    // The problems are returned by value and carry no object pointer, so they may be kept after
    // the report has changed.
    return Checker(report, fieldSource_, applicationVariables_).runText(text);
}

std::vector<DesignProblem> DesignCheck::run(const Report& report) const
{
    return Checker(report, fieldSource_, applicationVariables_).run();
}

} // namespace vgn::report
