// "vgnpplad-design LAYOUT.fr3 [--db DATABASE --company N]": opens the report designer on a layout
// file (a new layout when the file does not exist yet) and saves the layout back to the file when
// the designer closes with changes. With --db the layout's embedded queries and the module's
// report datasets run against the database, so the data tree shows their fields and the preview
// has rows; the module's variables and functions are answered as in the host.
#include "module/core/DGnPplad.h"
#include "report/designer/Designer.h"
#include "report/designer/DesignerWindow.h"
#include "report/model/Report.h"
#include "report/xml/LayoutReader.h"
#include "report/xml/LayoutWriter.h"
#include "report/layout/ReportPreparer.h"
#include "suite/core/ApplicationObject.h"
#include "suite/core/TBwFrxDBComponents.h"
#include "suite/core/Ugnnorma.h"
#include "tools/commands/CommandLine.h"
#include "tools/commands/CompanyWordsConnection.h"
#include "tools/commands/LayoutQueryFields.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <cstdio>

namespace {

constexpr const char* usage =
    "usage: vgnpplad-design LAYOUT.fr3 [--db DATABASE --company N] [--screenshot FILE.png [--select NAME]]";

int run(QStringList args)
{
    using namespace vgn;
    const QString database = tools::takeOption(args, QStringLiteral("--db"));
    const QString companyText = tools::takeOption(args, QStringLiteral("--company"), QStringLiteral("1"));
    bool ok = false;
    const int company = companyText.toInt(&ok);
    if (!ok || company < 0 || company > 32767)
        throw tools::CommandError("--company needs a company code from 0 to 32767, not '" + companyText.toStdString() + "'");
    // For documentation: a picture of the window as it opens (with one object selected), then close.
    const QString screenshot = tools::takeOption(args, QStringLiteral("--screenshot"));
    const QString selectName = tools::takeOption(args, QStringLiteral("--select"));
    if (args.size() != 1 || args.first().startsWith(QLatin1String("--")))
        throw tools::CommandError(usage);
    const QString path = args.first();

    suite::ApplicationObject::instance().setTag(company);
    suite::gStNombProg = QStringLiteral("VGnPplad");
    suite::TBwFrxDBComponents::registerClasses();
    report::Report layout;
    report::DesignerSettings settings;
    QByteArray onDisk;
    if (QFileInfo::exists(path)) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            throw tools::CommandError(QStringLiteral("cannot read %1: %2").arg(path, f.errorString()).toStdString());
        onDisk = f.readAll();
        report::LayoutReader().read(onDisk, layout);
    } else {
        settings.applyToNewReport(layout);
    }
    // The preview's amounts in words read the company's currency words from the database given.
    std::unique_ptr<tools::CompanyWordsConnection> words;
    if (!database.isEmpty())
        words = std::make_unique<tools::CompanyWordsConnection>(database, company);
    module::TDtmGnPplad handlers;
    handlers.attachReportHandlers(layout, false);
    handlers.registerReportFunctions(layout);
    if (words)
        words->serve(handlers, layout);
    std::unique_ptr<tools::LayoutQueryFields> queries;
    if (!database.isEmpty()) {
        queries = std::make_unique<tools::LayoutQueryFields>(layout, database, company);
        for (report::ReportDataSet* ds : queries->dataSets())
            layout.dataSets().offer(ds);
    }

    report::DesignerDialogs dialogs;
    dialogs.applicationVariables = {QStringLiteral("gSmCodEmpr"), QStringLiteral("gStCodUsua"),
                                    QStringLiteral("gStDateFormat"), QStringLiteral("gStNomProg")};
    dialogs.fieldNames = [&](const QString& name) { return queries ? queries->fieldNames(name) : std::nullopt; };
    dialogs.bindPreview = [&](report::ReportPreparer& preparer) {
        if (queries)
            for (report::ReportDataSet* ds : queries->dataSets())
                preparer.addDataSet(ds);
    };
    if (queries && !queries->failures().empty()) {
        QStringList lines;
        for (const tools::QueryFailure& f : queries->failures())
            lines << QStringLiteral("%1: %2").arg(f.userName, f.message);
        dialogs.onShown = [lines](report::DesignerWindow&) {
            QMessageBox::warning(nullptr, QStringLiteral("vgnpplad-design"),
                                 QStringLiteral("These datasets did not open:\n") + lines.join(QLatin1Char('\n')));
        };
    }
    QString shotError;
    if (!screenshot.isEmpty()) {
        // Unattended: what the designer would tell the user goes to the output streams.
        dialogs.showMessage = [](const QString& t) { std::fprintf(stdout, "%s\n", qPrintable(t)); };
        dialogs.showError = [](const QString& t) { std::fprintf(stderr, "%s\n", qPrintable(t)); };
        dialogs.onShown = [&](report::DesignerWindow& w) {
            if (!selectName.isEmpty()) {
                report::ReportComponent* c = layout.findObject(selectName);
                if (!c)
                    shotError = QStringLiteral("no object named %1").arg(selectName);
                else
                    w.document().select({c});
            }
            w.runCheck();
            QApplication::processEvents();
            if (!w.grab().save(screenshot))
                shotError = QStringLiteral("cannot write %1").arg(screenshot);
            w.close();
        };
    }
    const bool changed = report::Designer::exec(layout, settings, nullptr, dialogs);
    if (!shotError.isEmpty())
        throw tools::CommandError(shotError.toStdString());
    if (!screenshot.isEmpty())
        return 0; // a picture only: the file stays as it was

    // Saved back when the user changed the layout and it differs from the file (the designer may
    // have saved it already); a file only looked at is not rewritten in the engine's spelling.
    if (!changed)
        return 0;
    QFile f(path);
    const QByteArray now = report::LayoutWriter().write(layout);
    const QByteArray current = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    f.close();
    if (now != current) {
        report::LayoutWriter().writeFile(layout, path);
        std::fprintf(stdout, "layout saved to %s\n", qPrintable(path));
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vgnpplad-design"));
    try {
        return run(app.arguments().mid(1));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vgnpplad-design: %s\n", e.what());
        return 1;
    }
}
