// The dot-matrix export: the list report as fixed-pitch text matched against a stored expected
// text, frames as line characters, the printer code page, and the refusals (an unsupported
// printer model, a code page that is not ASCII-based, a printer queue that does not exist).
#include "layout_fixtures.h"

#include "report/export/CodePage.h"
#include "report/export/DotMatrixExporter.h"
#include "report/export/ExportError.h"
#include "report/layout/ReportPreparer.h"

#include <QTemporaryDir>
#include <QTest>

using namespace vgn::report;

namespace {

PreparedReport listReport(int rows)
{
    vgn::testing::ListReport fixture(rows);
    ReportPreparer preparer(fixture.report);
    preparer.setStartTime(QDateTime(QDate(2026, 12, 24), QTime(9, 30, 5)));
    return preparer.prepare();
}

QString readText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

PreparedReport framed(int sides)
{
    PreparedReport r;
    PreparedPage page;
    PreparedObject o;
    o.text = QStringLiteral("Total");
    o.lines = {o.text};
    o.rect = QRectF(0, 0, 96, 48); // one inch by half an inch: 10 columns, 3 lines
    o.frameSides = sides;
    o.vAlign = VAlign::Center;
    o.hAlign = HAlign::Center;
    page.objects.push_back(o);
    r.pages.push_back(page);
    return r;
}

} // namespace

class ExportDotMatrixTest : public QObject
{
    Q_OBJECT

private slots:
    void listReportMatchesTheStoredText()
    {
        const QString expected = readText(QStringLiteral(VGN_TEST_FIXTURES "/list_report.prn.txt"));
        const QString text = DotMatrixExporter().exportToText(listReport(4));
        if (text.isEmpty() || text != expected) {
            QFile out(QDir::temp().filePath(QStringLiteral("list_report.prn.actual.txt")));
            if (out.open(QIODevice::WriteOnly))
                out.write(text.toUtf8());
            QFAIL(qPrintable(QStringLiteral("the text differs; it was written to ") + out.fileName()));
        }
    }

    void framesAsLineCharacters_data()
    {
        QTest::addColumn<int>("sides");
        QTest::addColumn<bool>("graphic");
        QTest::addColumn<QString>("text");
        // Ten columns and three lines; the frame stands on the edges, the text on the line of its position.
        QTest::newRow("all sides") << int(FrameAll) << false << "+---------+\r\n|  Total  |\r\n|         |\r\n+---------+\r\n";
        QTest::newRow("bottom only") << int(FrameBottom) << false << "\r\n  Total\r\n\r\n-----------\r\n";
        QTest::newRow("graphic") << int(FrameAll) << true << "┼─────────┼\r\n│  Total  │\r\n│         │\r\n┼─────────┼\r\n";
    }
    void framesAsLineCharacters()
    {
        QFETCH(int, sides);
        QFETCH(bool, graphic);
        QFETCH(QString, text);
        DotMatrixExporter exporter;
        exporter.settings().graphicFrames = graphic;
        QCOMPARE(exporter.exportToText(framed(sides)), text + QLatin1Char('\f'));
    }

    // A bar code prints the value it encodes; another picture has no text form.
    void barCodesPrintTheirValue()
    {
        PreparedReport r;
        PreparedPage page;
        PreparedObject code;
        code.kind = PreparedKind::Picture;
        code.image = QImage(10, 10, QImage::Format_RGB32);
        code.text = QStringLiteral("7701234567890");
        code.rect = QRectF(96, 0, 192, 16);
        code.hAlign = HAlign::Center;
        PreparedObject logo = code;
        logo.text.clear();
        logo.rect = QRectF(0, 32, 96, 96);
        page.objects = {code, logo};
        r.pages.push_back(page);
        QCOMPARE(DotMatrixExporter().exportToText(r), QStringLiteral("             7701234567890\r\n\f"));
    }

    // The file is in the printer's code page, one byte per character.
    void fileIsInThePrinterCodePage()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("list.prn"));
        DotMatrixExporter exporter;
        exporter.exportToFile(listReport(2), path);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        QVERIFY(bytes.contains("C\xE0" "DIGO")); // Ó in code page 850
        QCOMPARE(CodePage::decode(bytes, QStringLiteral("IBM850")), exporter.exportToText(listReport(2)));
    }

    void refusals()
    {
        DotMatrixExporter model;
        model.settings().printerModel = 3;
        try {
            model.exportToText(listReport(1));
            QFAIL("printed for a model it does not know");
        } catch (const ExportError& e) {
            QVERIFY2(e.text().contains(QLatin1String("Printer model 3")), e.what());
        }
        // A broken layout's object far off the paper is named, not drawn into a huge text.
        PreparedReport far = framed(0);
        far.pages[0].objects[0].rect.moveLeft(1e7);
        try {
            DotMatrixExporter().exportToText(far);
            QFAIL("wrote an object a kilometre to the right");
        } catch (const ExportError& e) {
            QVERIFY2(e.text().contains(QLatin1String("a page holds 4000 lines of 400 characters")), e.what());
        }
        QTemporaryDir dir;
        // A code page that spells letters with zero bytes would feed the printer control codes.
        DotMatrixExporter wide;
        wide.settings().codePage = QStringLiteral("UTF-16LE");
        const QString path = dir.filePath(QStringLiteral("wide.prn"));
        try {
            wide.exportToFile(listReport(1), path);
            QFAIL("wrote text a printer reads as control codes");
        } catch (const ExportError& e) {
            QVERIFY2(e.text().contains(QLatin1String("The code page UTF-16LE turns printable text into control codes")), e.what());
        }
        QVERIFY(!QFile::exists(path));
        try {
            DotMatrixExporter().printToQueue(listReport(1), QStringLiteral("no-such-queue-vgn"));
            QFAIL("printed to a queue that does not exist");
        } catch (const ExportError& e) {
            QVERIFY2(e.text().contains(QLatin1String("no-such-queue-vgn")), e.what());
        }
    }
};

QTEST_MAIN(ExportDotMatrixTest)
#include "export_dot_matrix_test.moc"
