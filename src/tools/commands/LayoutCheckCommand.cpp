// "vgnpplad layout check LAYOUT.fr3 [--db DATABASE --company N] [--data NAME=FILE.csv]...": the
// designer's design-time check without a window. One line per problem; exit 1 when there is
// any, 0 with "no problems" otherwise. Without --db the fields of embedded queries are not
// judged (nothing tells them); with it each query runs once, and a query that fails is a problem.
#include "tools/commands/CommandLine.h"
#include "tools/commands/LayoutQueryFields.h"

#include "module/core/DGnPplad.h"
#include "report/check/DesignCheck.h"
#include "report/model/CsvDataSet.h"
#include "report/model/Report.h"
#include "report/xml/LayoutReader.h"
#include "suite/core/ApplicationObject.h"
#include "suite/core/TBwFrxDBComponents.h"

#include <QHash>

namespace vgn::tools {
namespace {

constexpr const char* usage = "usage: vgnpplad layout check LAYOUT.fr3 [--db DATABASE --company N] [--data NAME=FILE.csv]...";

} // namespace

int layoutCheckCommand(const QStringList& arguments, CommandContext& c)
{
    QStringList args = arguments;
    const QString database = takeOption(args, QStringLiteral("--db"));
    const QString companyText = takeOption(args, QStringLiteral("--company"), QStringLiteral("1"));
    bool ok = false;
    const int company = companyText.toInt(&ok);
    if (!ok || company < 0 || company > 32767)
        throw CommandError("--company needs a company code from 0 to 32767, not '" + companyText.toStdString() + "'");
    QStringList csvSpecs;
    for (QString spec; !(spec = takeOption(args, QStringLiteral("--data"))).isEmpty();)
        csvSpecs << spec;
    if (args.size() != 1 || args.first().startsWith(QLatin1String("--")))
        throw CommandError(usage);

    suite::ApplicationObject::instance().setTag(company);
    suite::TBwFrxDBComponents::registerClasses();
    report::Report r;
    report::LayoutReader().readFile(args.first(), r);
    // The module answers its variables and functions while a layout runs (the template data module).
    module::TDtmGnPplad handlers;
    handlers.attachReportHandlers(r, false);
    handlers.registerReportFunctions(r);

    QHash<QString, QStringList> csvFields; // by upper-case user name
    for (const QString& spec : csvSpecs) {
        const qsizetype eq = spec.indexOf(QLatin1Char('='));
        if (eq <= 0 || eq + 1 >= spec.size())
            throw CommandError("--data needs NAME=FILE.csv, not '" + spec.toStdString() + "'");
        const QString name = spec.left(eq).trimmed();
        try {
            csvFields.insert(name.toUpper(), report::CsvDataSet::fromFile(spec.mid(eq + 1), name, name)->fieldNames());
        } catch (const std::exception& e) {
            throw CommandError(QStringLiteral("--data %1: %2").arg(name, QString::fromUtf8(e.what())).toStdString());
        }
    }
    std::unique_ptr<LayoutQueryFields> queries;
    if (!database.isEmpty())
        queries = std::make_unique<LayoutQueryFields>(r, database, company);

    report::DesignCheck check;
    check.setApplicationVariables({QStringLiteral("gSmCodEmpr"), QStringLiteral("gStCodUsua"),
                                   QStringLiteral("gStDateFormat"), QStringLiteral("gStNomProg")});
    check.setFieldSource([&](const QString& name) -> std::optional<QStringList> {
        const auto it = csvFields.constFind(name.toUpper());
        if (it != csvFields.constEnd())
            return *it;
        return queries ? queries->fieldNames(name) : std::nullopt;
    });
    QStringList lines;
    if (queries)
        for (const QueryFailure& f : queries->failures())
            lines << QStringLiteral("%1 %2: the dataset does not open: %3")
                         .arg(f.userName, f.dataSet ? f.dataSet->className() : QStringLiteral("dataset"), f.message);
    for (const report::DesignProblem& p : check.run(r))
        lines << p.toLine();
    for (const QString& line : lines)
        c.out << line << "\n";
    if (lines.isEmpty()) {
        c.out << "no problems\n";
        return 0;
    }
    return 1;
}

} // namespace vgn::tools
