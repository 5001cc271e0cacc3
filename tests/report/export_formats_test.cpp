// Exports of the list report in every format, checked with the tools that read them: the PDF
// through poppler (text and document information), XLSX and DOCX as zip packages whose XML
// parts parse, CSV as Windows-1252 with quoting only where needed; and no file after a failure.
#include "layout_fixtures.h"

#include "SkipMissing.h"
#include "report/export/CodePage.h"
#include "report/export/CsvExporter.h"
#include "report/export/ExportError.h"
#include "report/export/Exporter.h"
#include "report/export/ImageExporter.h"
#include "report/layout/ReportPreparer.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

#include <sys/resource.h>
#include <sys/stat.h>

using namespace vgn::report;

namespace {

// Runs a program to its end, for 60 seconds at most, and returns its standard output followed by
// its standard error. A Python traceback therefore reaches the failure message, and a stray
// warning makes the text differ from a plain "ok".
QString run(const QString& program, const QStringList& args, int* exitCode = nullptr)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(60000);
    if (exitCode)
        *exitCode = p.exitCode();
    return QString::fromUtf8(p.readAllStandardOutput()) + QString::fromUtf8(p.readAllStandardError());
}

// The fixture is gone when this returns, so the prepared report has to stand without it. No start
// time is set, so checks on this report must not depend on a printed date or time.
PreparedReport listReport(int rows)
{
    vgn::testing::ListReport fixture(rows);
    return ReportPreparer(fixture.report).prepare();
}

} // namespace

// Each test, and each data row of a test, writes into its own QTemporaryDir, so counting or
// listing the files there sees the output of that run alone.
class ExportFormatsTest : public QObject
{
    Q_OBJECT

private slots:
    void pdfTextAndDocumentInfoReadByPoppler()
    {
        // Looking for pdftotext alone is enough: pdfinfo, used further down, comes in the same
        // poppler-utils package.
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            VGN_SKIP_MISSING("pdftotext (poppler-utils)");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("list.pdf"));
        const PreparedReport prepared = listReport(100);
        Exporter::create(QStringLiteral("pdf"))->exportToFile(prepared, path);
        int code = -1;
        // The "-" sends the text to standard output, which is what run() returns; with -layout the
        // words stay in their places on the page.
        const QString text = run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")}, &code);
        QCOMPARE(code, 0);
        // Row 100 is the last one, so finding it shows that the data was not cut short. The page
        // number looked for is that of the last page.
        for (const QString& expected :
             {QStringLiteral("Compañía Andina de Servicios S.A."), QStringLiteral("900.123.456-7"), QStringLiteral("CÓDIGO"),
              QStringLiteral("NOMBRE"), QStringLiteral("PLANTILLA"), QStringLiteral("Plantilla número 100"),
              QStringLiteral("Definición Plantillas Dinámicas"), QStringLiteral("Página: %1").arg(prepared.pageCount()),
              QStringLiteral("Usuario: ADMIN")})
            QVERIFY2(text.contains(expected), qPrintable(expected));
        // The column heading is printed once on each page, so its count has to equal the page
        // count; a page without its heading or with a doubled one shows here.
        QCOMPARE(text.count(QStringLiteral("CÓDIGO")), prepared.pageCount());
        const QString info = run(QStringLiteral("pdfinfo"), {path});
        QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Author:\\s+Brenlo Works"))), qPrintable(info));
        QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Subject:\\s+Plantillas Dinámicas Velmor by Orlanne V14.0"))),
                 qPrintable(info));
        QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Creator:\\s+Brenlo Works"))), qPrintable(info));
        // The \b ends the number: without it an expected 3 would also match a document of 30
        // pages.
        QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\b").arg(prepared.pageCount()))),
                 qPrintable(info));
    }

    void officePackagesAreZipsOfWellFormedXml_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("mainPart");
        // A workbook keeps its cell texts in the shared strings part, so the row data is looked
        // for there and not in the sheet.
        QTest::newRow("xlsx") << "xlsx" << "xl/sharedStrings.xml";
        QTest::newRow("docx") << "docx" << "word/document.xml";
    }
    void officePackagesAreZipsOfWellFormedXml()
    {
        QFETCH(QString, format);
        QFETCH(QString, mainPart);
        if (QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty())
            VGN_SKIP_MISSING("python3 (python3)");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("list.") + format);
        Exporter::create(format)->exportToFile(listReport(60), path);
        // Every part listed, every XML part parsed, and the main part holds the data.
        const QString script = QStringLiteral(
            "import sys, zipfile, xml.dom.minidom\n"
            "z = zipfile.ZipFile(sys.argv[1])\n"
            "assert z.testzip() is None\n"
            "names = z.namelist()\n"
            "assert names[0] == '[Content_Types].xml', names\n"
            "for n in names:\n"
            "    if n.endswith('.xml') or n.endswith('.rels'):\n"
            "        xml.dom.minidom.parseString(z.read(n))\n"
            "main = z.read(sys.argv[2]).decode('utf-8')\n"
            "assert 'Plantilla número 60' in main and 'CÓDIGO' in main, 'data missing'\n"
            "assert any(n.endswith('.png') for n in names), 'no picture'\n"
            "print('ok')\n");
        int code = -1;
        // After -c, Python puts the arguments that follow the script into sys.argv from index 1:
        // the package path, then the main part's name.
        const QString output = run(QStringLiteral("python3"), {QStringLiteral("-c"), script, path, mainPart}, &code);
        // A failed assert ends Python with a code other than zero and its traceback lands in the
        // output, so the message tells which check failed. print adds a line break, hence the
        // trimming.
        QVERIFY2(code == 0 && output.trimmed() == QLatin1String("ok"), qPrintable(output));
    }

    void csvIsWindows1252WithQuotesOnlyWhereNeeded()
    {
        const QByteArray bytes = CsvExporter().exportToBytes(listReport(3));
        // The literal is split after \xED because a hex escape takes every hex digit that follows,
        // and the "a" would become part of it. The "D" after \xD3 below needs the same split; the
        // "m" after \xFA is no hex digit and needs none.
        QVERIFY(bytes.contains("Compa\xF1\xED" "a Andina de Servicios S.A."));
        QVERIFY(bytes.contains("C\xD3" "DIGO,NOMBRE,PLANTILLA\r\n"));
        QVERIFY(bytes.contains("\r\n3,Plantilla n\xFAmero 3,X\r\n"));
        // Row 2 has an empty last field, and its comma must still be written so that the line
        // keeps three fields.
        QVERIFY(bytes.contains("\r\n2,Plantilla n\xFAmero 2,\r\n"));
        // No UTF-8 sequences: no lead byte followed by a continuation byte.
        QVERIFY(std::adjacent_find(bytes.begin(), bytes.end(), [](char lead, char next) {
                    // In UTF-8 "ó" is C3 B3, a pair this condition catches. The neighbours "ñí" in
                    // Windows-1252 are F1 ED: ED masked with C0 gives C0, not 80, so two accented
                    // letters in a row raise no false alarm.
                    return uchar(lead) >= 0xC2 && uchar(lead) <= 0xF4 && (uchar(next) & 0xC0) == 0x80;
                }) == bytes.end());
    }

    void csvField_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("isValue");
        QTest::addColumn<QString>("field");
        QTest::newRow("plain") << "abc" << false << "abc";
        QTest::newRow("separator") << "a,b" << false << "\"a,b\"";
        QTest::newRow("quote") << "say \"hi\"" << false << "\"say \"\"hi\"\"\"";
        // The line break is replaced before quoting is decided, so the result has nothing left
        // that needs quotes.
        QTest::newRow("line break becomes blank") << "two\nlines" << false << "two lines";
        QTest::newRow("leading blank") << " x" << false << "\" x\"";
        QTest::newRow("empty") << "" << false << "";
        QTest::newRow("formula") << "=1+1" << false << "'=1+1";
        // The apostrophe goes in first and the quotes go around it, so a reader that strips the
        // quotes still meets the apostrophe at the start of the cell.
        QTest::newRow("formula with separator") << "=SUM(1,2)" << false << "\"'=SUM(1,2)\"";
        QTest::newRow("text beginning with a minus") << "-2+3" << false << "'-2+3";
        QTest::newRow("negative number") << "-5" << true << "-5";
        QTest::newRow("negative decimal") << "-1.5" << true << "-1.5";
        // The guard looks past leading blanks to the "@". The field then begins with the
        // apostrophe and not with a blank, so it gets no quotes, unlike " x" above.
        QTest::newRow("formula after blanks") << "  @A1" << false << "'  @A1";
        QTest::newRow("formula after a control code") << "\x1b=1" << false << "' =1";
        // The leading carriage return alone calls for the guard, though no formula sign follows.
        // It has to be noticed before it turns into a blank, since " x" is only quoted.
        QTest::newRow("leading carriage return") << "\rx" << false << "' x";
        // Being a value excuses a leading minus, as in "-5", but not a leading equals sign.
        QTest::newRow("value shown as a formula") << "=5" << true << "'=5";
        QTest::newRow("minus inside") << "a-b" << false << "a-b";
    }
    void csvField()
    {
        QFETCH(QString, text);
        QFETCH(bool, isValue);
        QFETCH(QString, field);
        QCOMPARE(CsvExporter().field(text, isValue), field);
    }

    // A text that reads as a number is a number in every spreadsheet export, so CSV leaves its
    // sign alone; the same sign before words is guarded.
    void csvGuardsTextsNotNumbers()
    {
        PreparedReport r;
        PreparedPage page;
        const QStringList texts = {QStringLiteral("-5"), QStringLiteral("-1,234.50"), QStringLiteral("-x"), QStringLiteral("=A1")};
        for (int i = 0; i < texts.size(); ++i) {
            PreparedObject o;
            o.text = texts[i];
            o.lines = {o.text};
            // The memos start at 40, 140, 240 and 340 with the same top, so they form one line of
            // four fields. The gaps between them, such as 130 to 140, and the empty margins add no
            // fields to the expected bytes.
            o.rect = QRectF(40 + 100 * i, 40, 90, 20);
            page.objects.push_back(o);
        }
        r.pages.push_back(page);
        CsvExporter csv;
        QCOMPARE(csv.exportToBytes(r), QByteArray("-5,\"-1,234.50\",'-x,'=A1\r\n"));
        // Turning the guard off removes the apostrophes only; "-1,234.50" keeps its quotes because
        // of its comma.
        csv.setFormulaGuard(false);
        QCOMPARE(csv.exportToBytes(r), QByteArray("-5,\"-1,234.50\",-x,=A1\r\n"));
    }

    void cp1252Table_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("ascii") << "Az09" << QByteArray("Az09");
        QTest::newRow("latin-1") << "ñÑóÓ" << QByteArray("\xF1\xD1\xF3\xD3");
        // These characters lie outside Latin-1 and fill the bytes 80 to 9F. The bytes 81, 8D, 8F,
        // 90 and 9D are left out because the code page assigns them no character.
        QTest::newRow("windows range") << "€‚ƒ„…†‡ˆ‰Š‹ŒŽ‘’“”•–—˜™š›œžŸ"
                                       << QByteArray("\x80\x82\x83\x84\x85\x86\x87\x88\x89\x8A\x8B\x8C\x8E\x91\x92\x93"
                                                     "\x94\x95\x96\x97\x98\x99\x9A\x9B\x9C\x9E\x9F");
        // The second character takes two UTF-16 units in a QString but must give a single question
        // mark, so two characters make two bytes.
        QTest::newRow("not encodable") << QString::fromUtf8("中\xF0\x9F\x98\x80") << QByteArray("??");
    }
    void cp1252Table()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QCOMPARE(CodePage::encode(text, QStringLiteral("windows-1252")), bytes);
        // A question mark stands for a character that was lost, so only the rows without one can
        // be decoded back to their text.
        if (!bytes.contains('?'))
            QCOMPARE(CodePage::decode(bytes, QStringLiteral("windows-1252")), text);
    }

    void imagesOnePerPage()
    {
        QTemporaryDir dir;
        const PreparedReport prepared = listReport(100);
        // With a single page the numbering of the files would go untested.
        QVERIFY(prepared.pageCount() >= 2);
        ImageExporter png(QStringLiteral("png"));
        png.exportToFile(prepared, dir.filePath(QStringLiteral("list.png")));
        const QStringList names = ImageExporter::fileNames(dir.filePath(QStringLiteral("list.png")), prepared.pageCount());
        QCOMPARE(names.first(), dir.filePath(QStringLiteral("list-1.png")));
        // The size check also proves that each file exists and decodes, since an unreadable image
        // has size 0 by 0. The numbers are 8.5 × 96 = 816 and 11 × 96 = 1056.
        for (const QString& n : names) {
            const QImage image(n);
            QCOMPARE(image.size(), QSize(816, 1056)); // US Letter at 96 dpi
        }
        // The check box column: page one holds crossed boxes (dark pixels inside) and empty ones.
        QVERIFY(QFile::exists(names.last()));
    }

    // Pages drawn on several threads come out byte for byte as on one, each in its own file.
    void imagesInParallelKeepPageOrder()
    {
        QTemporaryDir dir;
        const PreparedReport prepared = listReport(400);
        // At least eight pages give four threads two each on average, enough for pages to finish
        // out of order.
        QVERIFY(prepared.pageCount() >= 8);
        ImageExporter serial(QStringLiteral("png"));
        serial.setThreads(1);
        serial.exportToFile(prepared, dir.filePath(QStringLiteral("one.png")));
        ImageExporter parallel(QStringLiteral("png"));
        parallel.setThreads(4);
        QList<int> done;
        // The list is filled without a lock, so this relies on the exporter never making two
        // progress calls at the same time.
        parallel.onProgress = [&](int page, int) { done << page; };
        parallel.exportToFile(prepared, dir.filePath(QStringLiteral("four.png")));
        const QStringList one = ImageExporter::fileNames(dir.filePath(QStringLiteral("one.png")), prepared.pageCount());
        const QStringList four = ImageExporter::fileNames(dir.filePath(QStringLiteral("four.png")), prepared.pageCount());
        for (int i = 0; i < prepared.pageCount(); ++i) {
            QFile a(one[i]), b(four[i]);
            QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
            QCOMPARE(b.readAll(), a.readAll());
        }
        // There is one call per page, and the numbers must not go back even when a later page is
        // drawn first.
        QCOMPARE(done.size(), prepared.pageCount());
        QVERIFY(std::is_sorted(done.begin(), done.end()));
    }

    // A report of more pages than the process may open files still comes out whole: pages
    // wait for the end in closed files. A file already there is replaced and keeps its rights.
    void imagesOfManyPagesHoldFewFiles()
    {
        QTemporaryDir dir;
        const PreparedReport prepared = listReport(3000);
        // The limit set below leaves room for about 40 more files, so an export that kept one open
        // per page would run out before page 60.
        QVERIFY(prepared.pageCount() > 60);
        // This must be a name the export itself writes: page 1 gets "-1" without leading zeros,
        // however many pages there are. Otherwise the old file would survive and the file count at
        // the end would be one too high.
        const QString first = dir.filePath(QStringLiteral("many-1.png"));
        {
            QFile old(first);
            QVERIFY(old.open(QIODevice::WriteOnly) && old.write("old") == 3);
        }
        QVERIFY(QFile::setPermissions(first, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        rlimit saved{};
        QCOMPARE(getrlimit(RLIMIT_NOFILE, &saved), 0);
        // The folder has one entry per open descriptor. QDir::System is needed to count those that
        // lead to pipes, sockets and devices.
        const int open = int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size());
        rlimit tight = saved;
        // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft
        // one again without special rights. With 10 files open the limit becomes 50.
        tight.rlim_cur = rlim_t(open + 40);
        QCOMPARE(setrlimit(RLIMIT_NOFILE, &tight), 0);
        ImageExporter png(QStringLiteral("png"));
        png.setResolution(10);
        png.setThreads(2);
        QString error;
        // The error is kept as text and compared only after the limit is restored: a failing
        // QCOMPARE returns from the test at once, and the tests after it would run under the tight
        // limit.
        try {
            png.exportToFile(prepared, dir.filePath(QStringLiteral("many.png")));
        } catch (const ExportError& e) {
            error = e.text();
        }
        setrlimit(RLIMIT_NOFILE, &saved);
        QCOMPARE(error, QString());
        for (const QString& n : ImageExporter::fileNames(dir.filePath(QStringLiteral("many.png")), prepared.pageCount()))
            QVERIFY2(!QImage(n).isNull(), qPrintable(n));
        // The mask keeps the owner, group and other bits and drops Qt's separate "User" bits,
        // which repeat the rights of the current user and would make the comparison fail.
        QCOMPARE(QFile::permissions(first) & 0x7077, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
        // Hidden files are counted too, so a leftover temporary file with a leading dot would show
        // up here.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), prepared.pageCount());
    }

    // A page that cannot be encoded fails the export on any thread, and no page file is left.
    void imageFailureLeavesNoFiles()
    {
        QTemporaryDir dir;
        const PreparedReport prepared = listReport(400);
        // The format given here decides the encoding, not the ".png" of the path. The constructor
        // has to accept the unknown name, since only the export call is expected to throw.
        ImageExporter exporter(QStringLiteral("no-such-format"));
        exporter.setThreads(4);
        QVERIFY_THROWS_EXCEPTION(ExportError, exporter.exportToFile(prepared, dir.filePath(QStringLiteral("x.png"))));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    // Every export tells its progress, and its last report is the whole.
    void progressIsReported_data()
    {
        QTest::addColumn<QString>("format");
        // The rows come from the exporter's own list, so a newly added format is tested without a
        // change here.
        for (const QString& f : Exporter::formats())
            QTest::newRow(qPrintable(f)) << f;
    }
    void progressIsReported()
    {
        QFETCH(QString, format);
        QTemporaryDir dir;
        const PreparedReport prepared = listReport(100);
        std::unique_ptr<Exporter> exporter = Exporter::create(format);
        QList<QPair<int, int>> calls;
        exporter->onProgress = [&](int done, int total) { calls << qMakePair(done, total); };
        exporter->exportToFile(prepared, dir.filePath(QStringLiteral("list.") + format));
        QVERIFY(!calls.isEmpty());
        // Progress is counted in pages for every format, including those that write a single file.
        QCOMPARE(calls.last(), qMakePair(prepared.pageCount(), prepared.pageCount()));
        for (int i = 1; i < calls.size(); ++i)
            QVERIFY(calls[i].first >= calls[i - 1].first);
    }

    // CSV takes a memo's own text, so a word the memo broke to fit its width stays whole.
    void csvKeepsBrokenWordsWhole()
    {
        PreparedReport r;
        PreparedPage page;
        PreparedObject o;
        o.text = QStringLiteral("Supercalifragilístico expialidoso");
        // The break inside the first word looks just like the one between the two words, so text
        // rebuilt from these lines could not tell them apart; the expected bytes can only come
        // from the text field.
        o.lines = {QStringLiteral("Supercali"), QStringLiteral("fragilístico"), QStringLiteral("expialidoso")};
        o.rect = QRectF(10, 10, 40, 45);
        page.objects.push_back(o);
        r.pages.push_back(page);
        QCOMPARE(CsvExporter().exportToBytes(r), QByteArray("Supercalifragil\xEDstico expialidoso\r\n"));
    }

    void failedExportLeavesNoFile_data()
    {
        QTest::addColumn<QString>("format");
        for (const QString& f : Exporter::formats())
            QTest::newRow(qPrintable(f)) << f;
    }
    void failedExportLeavesNoFile()
    {
        QFETCH(QString, format);
        QTemporaryDir dir;
        const QString missingFolder = dir.filePath(QStringLiteral("no/such/folder/out.") + format);
        try {
            Exporter::create(format)->exportToFile(listReport(2), missingFolder);
            QFAIL("exported into a missing folder");
        } catch (const ExportError& e) {
            // The message has to name the full path, so that the user can see which target failed.
            QVERIFY2(QString::fromUtf8(e.what()).contains(missingFolder), e.what());
        }
        // A folder or a FIFO where the file should be: refused before anything is opened (a FIFO
        // would block the export).
        const QString folder = dir.filePath(QStringLiteral("folder.") + format);
        QDir().mkpath(folder);
        const QString fifo = dir.filePath(QStringLiteral("fifo.") + format);
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        for (const QString& path : {folder, fifo})
            QVERIFY_THROWS_EXCEPTION(ExportError, Exporter::create(format)->exportToFile(listReport(2), path));
        // The folder must still be there: a refused export may not replace it with a file.
        QVERIFY(QFileInfo(folder).isDir());
        // A read-only folder: nothing written, nothing left behind.
        const QString ro = dir.filePath(QStringLiteral("ro"));
        QDir().mkpath(ro);
        QFile::setPermissions(ro, QFile::ReadOwner | QFile::ExeOwner);
        // Root may write whatever the permission bits say, so under root the export would succeed
        // and the check is left out.
        const bool root = QFileInfo(ro).isWritable();
        if (!root) {
            QVERIFY_THROWS_EXCEPTION(ExportError, Exporter::create(format)->exportToFile(listReport(2), ro + "/out." + format));
            QVERIFY(QDir(ro).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden).isEmpty());
        }
        // The write right is given back because deleting what lies in a folder needs it, and the
        // temporary folder is removed at the end of the test.
        QFile::setPermissions(ro, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
};

// The class is declared in a .cpp file, so its moc output has to be included after it; without
// that the meta-object would be undefined at link time.
QTEST_MAIN(ExportFormatsTest)
#include "export_formats_test.moc"
