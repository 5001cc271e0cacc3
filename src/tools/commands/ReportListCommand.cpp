// The templates list as the screen prints it, run by the template data module itself: its
// templates and company header datasets over the database, its list report and variable handler.
#include "tools/commands/ReportListCommand.h"

#include "base/OutputPath.h"
#include "tools/commands/ReportOutput.h"

#include "data/SClientDataSet.h"
#include "data/SDCOMConnection.h"
#include "module/core/DGnPplad.h"
#include "module/core/DGnRelac.h"
#include "report/export/Exporter.h"
#include "report/export/PdfExporter.h"
#include "report/layout/PreparedReport.h"
#include "server/ConnectionParams.h"
#include "suite/core/ApplicationObject.h"
#include "suite/core/Ugnnorma.h"

#include <QDateTime>
#include <QFileInfo>
#include <QGuiApplication>

namespace vgn::tools {

const char* const reportListUsage =
    "usage: vgnpplad report list --out FILE [--format F] [--db DATABASE] [--company N] [--user CODE] "
    "[--now YYYY-MM-DDTHH:MM:SS]";

int reportListCommand(QStringList args, CommandContext& c)
{
    const QString out = takeOption(args, QStringLiteral("--out"));
    QString format = takeOption(args, QStringLiteral("--format"));
    const QString database = takeOption(args, QStringLiteral("--db"), defaultDemoDatabase());
    const QString companyText = takeOption(args, QStringLiteral("--company"), QStringLiteral("1"));
    const QString user = takeOption(args, QStringLiteral("--user"), QStringLiteral("ADMIN"));
    // --now: the run's date and time the list prints, so the same data gives the same pages.
    const QString now = takeOption(args, QStringLiteral("--now"));
    const QDateTime startTime = QDateTime::fromString(now, Qt::ISODate);
    if (!now.isEmpty() && !startTime.isValid())
        throw CommandError("--now needs a date and time such as 2024-01-31T12:00:00, not '" + now.toStdString() + "'");
    if (!args.isEmpty() || out.isEmpty())
        throw CommandError(reportListUsage);
    noteDatabaseInput(database);
    const OutputPath target(out); // a device, FIFO, folder or the database is refused before any work
    bool ok = false;
    const int company = companyText.toInt(&ok);
    if (!ok || company < 0 || company > 32767)
        throw CommandError("--company needs a company code from 0 to 32767, not '" + companyText.toStdString() + "'");
    if (format.isEmpty())
        format = QFileInfo(out).suffix().isEmpty() ? QStringLiteral("pdf") : QFileInfo(out).suffix().toLower();
    std::unique_ptr<report::Exporter> exporter = report::Exporter::create(format);
    if (!exporter)
        throw CommandError("unknown format '" + format.toStdString() + "' (known: " +
                           report::Exporter::formats().join(QStringLiteral(", ")).toStdString() + ")");
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        throw CommandError("reports need the tool to run under a Qt GUI application (QGuiApplication) to draw text");

    server::ConnectionParams params = server::ConnectionParams::fromArgument(database);
    params.readOnly = true; // listing reads the database and never changes it
    if (params.dialect == server::Dialect::SQLite && !QFileInfo::exists(params.database))
        throw CommandError("no database at " + params.database.toStdString());
    data::SDCOMConnection connection;
    connection.open(params);
    connection.currentCompany = [company] { return company; };

    // The login values the data module's handlers read.
    suite::ApplicationObject::instance().setTag(company);
    suite::gStCodiUsua = user;
    suite::gStNombProg = QStringLiteral("VGnPplad");

    // Moving through the templates refreshes their field rows, whose names come from the
    // relations module's catalogue query, as on the screen.
    module::TDtmGnRelac relac;
    relac.QryConsGnRelac->setRemoteServer(&connection);
    module::TDtmGnPplad dtm;
    dtm.bindConnection(&connection);
    dtm.setCatalogueQuery(relac.QryConsGnRelac);
    dtm.reportStartTime = startTime;
    const report::PreparedReport prepared = dtm.prepareListReport();
    if (auto* pdf = dynamic_cast<report::PdfExporter*>(exporter.get()))
        pdf->settings().applyEnvironment();
    exportTo(*exporter, prepared, target);
    tellReportWritten(c, *exporter, target, prepared.pageCount());
    return 0;
}

} // namespace vgn::tools
