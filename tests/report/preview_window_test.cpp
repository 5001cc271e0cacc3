// The preview window on the offscreen platform: the buttons the report's options ask for (no
// edit), zoom 1.0 at the start, navigation and find, printing without the dialog, save and load
// of prepared pages, and errors handed to the error hook instead of escaping the event loop.
#include "layout_fixtures.h"

#include "report/layout/ReportPreparer.h"
#include "report/preview/PreviewWindow.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>

using namespace vgn::report;

class PreviewWindowTest : public QObject
{
    Q_OBJECT

    static std::unique_ptr<PreviewWindow> window(int rows)
    {
        vgn::testing::ListReport fixture(rows);
        auto w = std::make_unique<PreviewWindow>(ReportPreparer(fixture.report).prepare());
        w->applyOptions(fixture.report);
        return w;
    }
    static QAction* action(PreviewWindow& w, const char* name)
    {
        return w.findChild<QAction*>(QString::fromLatin1(name));
    }

private slots:
    void buttonsAndZoomFollowTheReportOptions()
    {
        auto w = window(100);
        QCOMPARE(w->zoom(), 1.0);
        QCOMPARE(w->printer().printerName(), QStringLiteral("Por defecto"));
        for (const char* name : {"BtnPrint", "BtnLoad", "BtnSave", "BtnExport", "BtnZoomIn", "BtnFind", "BtnOutline",
                                 "BtnPageSetup", "BtnNext", "BtnQuickExport"}) {
            QVERIFY2(action(*w, name), name);
            QVERIFY2(action(*w, name)->isVisible(), name);
        }
        QVERIFY(!(w->buttons() & PbEdit));
        w->setButtons(PbPrint);
        QVERIFY(!action(*w, "BtnExport")->isVisible());
    }

    void navigatesFindsAndShowsPages()
    {
        auto w = window(100);
        QVERIFY(w->preparedReport().pageCount() >= 3);
        action(*w, "BtnNext")->trigger();
        QCOMPARE(w->currentPage(), 1);
        action(*w, "BtnLast")->trigger();
        QCOMPARE(w->currentPage(), w->preparedReport().pageCount() - 1);
        QVERIFY(w->find(QStringLiteral("Plantilla número 50")));
        QCOMPARE(w->currentPage(), 1);
        QVERIFY(!w->find(QStringLiteral("no such text")));
        w->show();
        const QImage shot = w->grab().toImage();
        QVERIFY(!shot.isNull());
    }

    void printsWithoutDialogAndKeepsPreparedPages()
    {
        auto w = window(60);
        QTemporaryDir dir;
        QPrinter& printer = w->printer().printer();
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath(QStringLiteral("printed.pdf")));
        w->setPrintDialogShown(false);
        action(*w, "BtnPrint")->trigger();
        QFile printed(dir.filePath(QStringLiteral("printed.pdf")));
        QVERIFY(printed.open(QIODevice::ReadOnly));
        QVERIFY(printed.read(5) == "%PDF-");

        const QString saved = dir.filePath(QStringLiteral("list.vgp"));
        w->askFileName = [&](const QString&, const QString&, bool) { return saved; };
        action(*w, "BtnSave")->trigger();
        auto other = window(1);
        other->askFileName = w->askFileName;
        action(*other, "BtnLoad")->trigger();
        QCOMPARE(other->preparedReport().pageCount(), w->preparedReport().pageCount());
        QCOMPARE(other->preparedReport().pages[1].objects.size(), w->preparedReport().pages[1].objects.size());
    }

    void errorsGoToTheHook()
    {
        auto w = window(3);
        QTemporaryDir dir;
        QFile junk(dir.filePath(QStringLiteral("junk.vgp")));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write("not a prepared report");
        junk.close();
        QString error;
        w->onError = [&](const QString& text) { error = text; };
        w->askFileName = [&](const QString&, const QString&, bool save) {
            return save ? dir.filePath(QStringLiteral("no/folder/x.pdf")) : junk.fileName();
        };
        action(*w, "BtnLoad")->trigger();
        QVERIFY2(error.contains(QLatin1String("not a prepared report")), qPrintable(error));
        QCOMPARE(w->preparedReport().pageCount(), 1); // the pages shown stay
        action(*w, "BtnQuickExport")->trigger();
        QVERIFY2(error.startsWith(QLatin1String("Cannot write")), qPrintable(error));
    }
};

QTEST_MAIN(PreviewWindowTest)
#include "preview_window_test.moc"
