// The template screen's report controls on the demo database: "Editar Plantilla" through the
// scripted designer (a new layout stored and read back, the designed-query refusal with its tab
// switch), the templates list previewed in its window and printed straight to a PDF printer
// file, the company header following the company change, and the printer set-up.
#include "screen_fixture.h"

#include "data/Field.h"
#include "module/library/ListReportWindows.h"
#include "report/model/Report.h"
#include "report/model/ReportPage.h"
#include "report/preview/PreviewWindow.h"
#include "report/xml/LayoutReader.h"
#include "suite/widgets/TVmCmbCodigo.h"

#include <QAction>
#include <QDir>
#include <QPrinter>
#include <QProcess>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>

using namespace vgn;
using testing::ScreenFixture;

namespace {

// Runs the calling test once per row of the class-wide table that initTestCase_data fills.
QString backend()
{
    QFETCH_GLOBAL(QString, backend);
    return backend;
}

// Joins the texts of the prepared pages, including pages the window is not showing. Objects are
// parted by a line break, so a phrase is found only if it lies within one object.
QString previewText(const report::PreviewWindow& w)
{
    QStringList texts;
    for (const report::PreparedPage& page : w.preparedReport().pages)
        for (const report::PreparedObject& o : page.objects)
            texts << o.text;
    return texts.join(QLatin1Char('\n'));
}

// Needs the pdftotext command on the path. If it cannot start, the result is empty and the
// caller's text check fails. The last argument sends the text to standard output, which is read
// after the process ends.
QString pdfText(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), path, QStringLiteral("-")});
    p.waitForFinished();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Gives null when the click opened no preview, so callers check the pointer first. The lookup goes
// by object name and would not tell two previews of one screen apart.
report::PreviewWindow* openPreview(ScreenFixture& f)
{
    f.find<QToolButton>("spbPreview")->click();
    return f.screen().findChild<report::PreviewWindow*>(QStringLiteral("frxRptGnPpladPreview"));
}

} // namespace

class UGnPpladReportsTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase_data() { testing::addBackendRows(); }

    void editButtonGivesANewTemplateTheStartingLayout()
    {
        ScreenFixture f(backend());
        f.show(4); // PAZ Y SALVO: no layout yet
        QStringList datasets;
        // The session must be queued before the click, because it takes the designer's place while
        // the click is being handled. It only notes the data sets offered and leaves the layout as
        // it was opened.
        f.dialogs().pushDesignSession([&](report::Report& r, const suite::DesignerOptions&) {
            for (const report::ReportDataSetEntry& e : r.dataSets().entries())
                datasets << e.userName();
        });
        f.find<QToolButton>("SpdBtnEdtRepo")->click();
        QCOMPARE(f.dialogs().designCount(), 1);
        QCOMPARE(datasets, QStringList{QStringLiteral("QryGnEmpre")});
        // The new layout sits in the record being edited and reaches the table with the post
        // below, which is why the database is read only after it.
        QCOMPARE(f.plantillas().state(), data::DataSetState::Edit);
        f.plantillas().post();
        const QByteArray stored = f.db().scalar(QStringLiteral("SELECT PLA_PPLA FROM GN_PPLAD WHERE COD_EMPR = 1 AND "
                                                               "COD_PPLA = 4")).toByteArray();
        report::Report r;
        // Reading the bytes back through the layout reader shows that a usable layout was stored,
        // not merely some content.
        report::LayoutReader().read(stored, r);
        QVERIFY(r.dataPage()->findObject(u"QryGnEmpre"));
        QVERIFY(f.dialogs().texts().isEmpty());
    }

    void designedQueryNotPreparedIsRefusedOnItsTab()
    {
        ScreenFixture f(backend());
        f.show(6); // designed query, not prepared
        auto* pages = f.find<QTabWidget>("PageControl2");
        auto* fields = f.find<QTabWidget>("PgCDatos");
        // Both tab sets are first moved to other pages. Otherwise the checks after the refusal
        // could pass without any switch having taken place.
        pages->setCurrentIndex(0);
        fields->setCurrentWidget(f.find<QWidget>("SQL"));
        f.find<QToolButton>("SpdBtnEdtRepo")->click();
        QCOMPARE(f.dialogs().texts(), QStringList{QStringLiteral("La consulta debe ser preparada antes de crear y/o "
                                                                 "modificar el diseño del reporte.")});
        QCOMPARE(pages->currentWidget(), f.find<QWidget>("TbsSQLQbe"));
        QCOMPARE(fields->currentWidget(), f.find<QWidget>("Campos"));
        // The refusal comes before the designer opens and before the record enters edit, so both
        // are checked untouched.
        QCOMPARE(f.dialogs().designCount(), 0);
        QCOMPARE(f.plantillas().state(), data::DataSetState::Browse);
    }

    void listPreviewedAndFollowsTheCompany()
    {
        ScreenFixture f(backend());
        report::PreviewWindow* preview = openPreview(f);
        QVERIFY(preview);
        QVERIFY(preview->isVisible());
        QVERIFY(preview->isWindow());
        const QString text = previewText(*preview);
        for (const char* name : {"CERTIFICADO LABORAL", "PAZ Y SALVO", "Definición Plantillas Dinámicas"})
            QVERIFY2(text.contains(QString::fromUtf8(name)), name);
        const QString company1 = f.db().scalar(QStringLiteral("SELECT NOM_EMPR FROM GN_EMPRE WHERE COD_EMPR = 1")).toString();
        const QString company2 = f.db().scalar(QStringLiteral("SELECT NOM_EMPR FROM GN_EMPRE WHERE COD_EMPR = 2")).toString();
        // The stored name is trimmed because padding in the column would not have to appear in the
        // report.
        QVERIFY(text.contains(company1.trimmed()));
        QVERIFY(text.contains(QStringLiteral("Formato de Fecha: ") + module::TDtmGnPplad::shortDateFormat()));
        // The window shows the first page; a screenshot of it documents the look.
        preview->resize(900, 700);
        // The file name is fixed, so a later run, or the next backend row, overwrites the picture.
        const QString shot = QDir::temp().filePath(QStringLiteral("vgnpplad-list-preview.png"));
        QVERIFY(preview->grab().save(shot));

        // The company changes while the first preview is still open, so the second report must be
        // prepared anew to carry the other header.
        QVERIFY(f.find<suite::TVmCmbCodigo>("cmbEmpresa")->selectCodigo(QStringLiteral("2")));
        f.screen().Imprimir3->trigger();
        // The earlier window is closed; the new one is the screen's current preview.
        QVERIFY(!preview->isVisible());
        // Asks the screen for its current preview rather than searching by name, which could still
        // find the closed window. The comparison with the old pointer shows that a second window
        // was made.
        report::PreviewWindow* again = module::PrinterSetupDialog::of(f.screen()).preview();
        QVERIFY(again && again != preview);
        const QString text2 = previewText(*again);
        QVERIFY(text2.contains(company2.trimmed()));
        // The first name must be gone from the new report, unless both companies bear the same
        // name, in which case its presence proves nothing.
        QVERIFY(!text2.contains(company1.trimmed()) || company1.trimmed() == company2.trimmed());
        QVERIFY(f.dialogs().texts().isEmpty());
    }

    void listPrintedWithoutTheDialogToThePrinter()
    {
        ScreenFixture f(backend());
        QTemporaryDir dir;
        // This is a reference to the screen's own printer, so the format and file name set here
        // are the ones the print controls use.
        QPrinter& printer = module::PrinterSetupDialog::of(f.screen()).printer().printer();
        printer.setOutputFormat(QPrinter::PdfFormat);
        for (const char* control : {"spbReporte", "Imprimir1"}) {
            // One file per control, so the second pass cannot succeed on text that the first one
            // printed.
            const QString pdf = dir.filePath(QString::fromLatin1(control) + QStringLiteral(".pdf"));
            printer.setOutputFileName(pdf);
            if (QByteArray(control) == "spbReporte")
                f.find<QToolButton>(control)->click();
            else
                f.screen().Imprimir1->trigger();
            QVERIFY2(f.dialogs().texts().isEmpty(), qPrintable(f.dialogs().texts().join(QLatin1Char('\n'))));
            const QString text = pdfText(pdf);
            QVERIFY2(text.contains(QStringLiteral("CARTA DE VACACIONES")), qPrintable(text));
            QVERIFY(text.contains(QStringLiteral("Usuario: ADMIN")));
        }
        QVERIFY(!f.pplad().frxRptGnPplad->properties().boolean(u"PrintOptions.ShowDialog", true));
    }

    void printerSetupRunsOnTheScreensPrinter()
    {
        ScreenFixture f(backend());
        f.screen().PrepararPgina1->trigger();
        QCOMPARE(f.dialogs().printerSetupCount(), 1);
        // Compares addresses: the set-up has to receive the very printer object the screen prints
        // with, since changes made to a copy would be lost.
        QCOMPARE(f.dialogs().lastSetupPrinter(), &module::PrinterSetupDialog::of(f.screen()).printer().printer());
    }
};

QTEST_MAIN(UGnPpladReportsTest)
#include "ugnpplad_reports_test.moc"
