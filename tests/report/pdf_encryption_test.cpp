// The exported PDF's security and information, read back by poppler and qpdf: AES-256 by default
// and AES-128 as a setting, each permission withdrawn in turn, the owner password from the setting or random,
// document information, the text; a hand-made PDF with awkward strings, damaged input refused,
// and no file after a failure.
#include "layout_fixtures.h"

#include "SkipMissing.h"
#include "report/export/ExportError.h"
#include "report/export/PdfExporter.h"
#include "report/layout/ReportPreparer.h"

#include <QDateTime>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace vgn::report;

namespace {

struct Run
{
    int code = -1;
    QString output;
};

Run run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(60000);
    // Poppler rebuilds a broken cross-reference table with only a message: that counts as a failure.
    const QString errors = QString::fromUtf8(p.readAllStandardError());
    const int code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return {code == 0 && errors.contains(QLatin1String("Error")) ? -2 : code,
            QString::fromUtf8(p.readAllStandardOutput()) + errors};
}

bool haveQpdf()
{
    return !QStandardPaths::findExecutable(QStringLiteral("qpdf")).isEmpty();
}

bool havePoppler()
{
    return !QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty() &&
           !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty();
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A PDF with a classic cross-reference table from the bodies of objects 1..n.
QByteArray buildPdf(const QList<QByteArray>& bodies, const QByteArray& trailer)
{
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (int i = 0; i < bodies.size(); ++i) {
        offsets << pdf.size();
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + bodies[i] + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(bodies.size() + 1) + "\n0000000000 65535 f \n";
    for (qsizetype o : offsets)
        pdf += QByteArray::number(o).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(bodies.size() + 1) + ' ' + trailer + " >>\nstartxref\n" +
           QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

// One page showing a string with escaped parentheses and a backslash; document information in
// literal strings with escapes, nesting, an octal byte and a line continuation, and an odd hex string.
// `length` and `keywords` replace the right ones to make damaged files with a true table.
QByteArray awkwardPdf(const QByteArray& length = {}, const QByteArray& keywords = "(a\\)b)")
{
    const QByteArray content = "BT /F1 12 Tf 20 100 Td (Total \\(net\\) \\\\ 100) Tj ET";
    return buildPdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                     "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Resources << /Font << /F1 4 0 R >> >> "
                     "/Contents 5 0 R >>",
                     "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
                     "<< /Length 6 0 R >>\nstream\n" + content + "\nendstream", length.isEmpty() ? QByteArray::number(content.size()) : length,
                     "<< /Title (Report \\(draft\\) C:\\\\temp (v2)) /Author (Jos\\351 \\\nRuiz)\n"
                     "% a comment with a ( that opens no string\n"
                     "/Subject <48 69 2> /Keywords " + keywords + " >>"},
                    "/Root 1 0 R /Info 7 0 R");
}

PreparedReport listReport(int rows)
{
    vgn::testing::ListReport fixture(rows);
    return ReportPreparer(fixture.report).prepare();
}

// Poppler tries the owner password first and falls back to the user password; given a wrong
// user password, the file opens only when the owner password is right.
bool opensWithOwnerPassword(const QString& path, const QString& ownerPassword)
{
    return run(QStringLiteral("pdfinfo"), {QStringLiteral("-opw"), ownerPassword, QStringLiteral("-upw"),
                                           QStringLiteral("not the user password"), path})
               .code == 0;
}

} // namespace

class PdfEncryptionTest : public QObject
{
    Q_OBJECT

private slots:
    // Pages drawn as preparation hands them on read as the held report's; a preparation that
    // fails part-way leaves no file.
    void streamedExportMatchesHeldOne()
    {
        if (!havePoppler())
            VGN_SKIP_MISSING("pdfinfo and pdftotext (poppler-utils)");
        QTemporaryDir dir;
        vgn::testing::ListReport fixture(300);
        PdfExporter exporter;
        exporter.settings().ownerPassword = QStringLiteral("owner");
        const QString held = dir.filePath(QStringLiteral("held.pdf")), streamed = dir.filePath(QStringLiteral("streamed.pdf"));
        // One clock for both runs: the header shows the time of the run.
        const QDateTime started(QDate(2024, 3, 1), QTime(9, 30));
        ReportPreparer heldPreparer(fixture.report);
        heldPreparer.setStartTime(started);
        const PreparedReport prepared = heldPreparer.prepare();
        exporter.exportToFile(prepared, held);
        ReportPreparer preparer(fixture.report);
        preparer.setStartTime(started);
        QList<int> done;
        exporter.onProgress = [&](int page, int total) { done << page + 1000 * total; };
        PreparedReport result;
        exporter.exportPreparedToFile(preparer, streamed, &result);
        QCOMPARE(result.title, prepared.title);
        QVERIFY(result.pages.empty());
        QCOMPARE(done.size(), prepared.pageCount());
        QCOMPARE(done.last(), prepared.pageCount());
        const Run heldText = run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), held, QStringLiteral("-")});
        const Run streamedText = run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), streamed, QStringLiteral("-")});
        QCOMPARE(streamedText.code, 0);
        QVERIFY(heldText.output.contains(QStringLiteral("Plantilla número 300")));
        QCOMPARE(streamedText.output, heldText.output);

        vgn::testing::FailingDataSet failing(QStringLiteral("frxDBDtsGnPplad"), QStringLiteral("QryGnPplad"),
                                             {QStringLiteral("COD_PPLA"), QStringLiteral("NOM_PPLA"), QStringLiteral("PLA_PPLA")},
                                             150);
        for (int i = 1; i <= 300; ++i)
            failing.addRow({i, QStringLiteral("T%1").arg(i), QVariant()});
        fixture.report.dataSets().withdraw(fixture.templates.get());
        fixture.report.dataSets().offer(&failing);
        ReportPreparer failingPreparer(fixture.report);
        const QString broken = dir.filePath(QStringLiteral("broken.pdf"));
        QVERIFY_THROWS_EXCEPTION(std::exception, exporter.exportPreparedToFile(failingPreparer, broken));
        QVERIFY(!QFile::exists(broken));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
    }

    void exportIsEncryptedAndReadByPoppler_data()
    {
        QTest::addColumn<int>("cipher");
        QTest::addColumn<QString>("algorithm");
        QTest::newRow("default AES-256") << int(PdfCipher::Aes256) << "AES-256";
        QTest::newRow("AES-128 for old readers") << int(PdfCipher::Aes128) << "AES";
    }
    void exportIsEncryptedAndReadByPoppler()
    {
        QFETCH(int, cipher);
        QFETCH(QString, algorithm);
        if (!havePoppler())
            VGN_SKIP_MISSING("pdfinfo and pdftotext (poppler-utils)");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("list.pdf"));
        const PreparedReport prepared = listReport(60);
        PdfExporter exporter;
        exporter.settings().title = QStringLiteral("Plantillas (copia) C:\\informes");
        exporter.settings().cipher = PdfCipher(cipher);
        exporter.exportToFile(prepared, path);

        const Run info = run(QStringLiteral("pdfinfo"), {path});
        QCOMPARE(info.code, 0);
        QVERIFY2(info.output.contains(QRegularExpression(
                     QStringLiteral("Encrypted:\\s+yes \\(print:yes copy:yes change:yes addNotes:yes algorithm:%1\\)")
                         .arg(algorithm))),
                 qPrintable(info.output));
        for (const QString& line : {QStringLiteral("Title:\\s+Plantillas \\(copia\\) C:\\\\informes\\n"),
                                    QStringLiteral("Author:\\s+Brenlo Works\\n"),
                                    QStringLiteral("Subject:\\s+Plantillas Dinámicas Velmor by Orlanne V14.0\\n"),
                                    QStringLiteral("Creator:\\s+Brenlo Works\\n"),
                                    QStringLiteral("Pages:\\s+%1\\n").arg(prepared.pageCount())})
            QVERIFY2(info.output.contains(QRegularExpression(line)), qPrintable(line + '\n' + info.output));
        const Run text = run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
        QCOMPARE(text.code, 0);
        for (const QString& expected : {QStringLiteral("Compañía Andina de Servicios S.A."), QStringLiteral("CÓDIGO"),
                                        QStringLiteral("Plantilla número 60"), QStringLiteral("Usuario: ADMIN")})
            QVERIFY2(text.output.contains(expected), qPrintable(expected));

        // Nothing readable is left in the file: strings and streams are all encrypted.
        const QByteArray bytes = readFile(path);
        for (const char* plain : {"Brenlo", "FEFF0042", "Plantilla", "Andina"})
            QVERIFY2(!bytes.contains(plain), plain);
    }

    // Each permission withdrawn on its own, for both key lengths, as the readers see it: poppler
    // shows the four a viewer offers, qpdf every bit of the standard security handler. The
    // expectations are written out per row, so a flag wired to the wrong bit shows.
    void eachPermissionCanBeWithdrawn_data()
    {
        QTest::addColumn<int>("cipher");
        QTest::addColumn<QString>("denied");
        QTest::addColumn<QString>("popplerFlags");
        QTest::addColumn<QStringList>("qpdfRefused");
        // Filling forms and assembling pages on their own are never granted, so "modify anything"
        // (every modification bit) is refused in every row.
        // Extraction for accessibility is granted in every row.
        const QStringList neverGranted{QStringLiteral("modify document assembly"),
                                       QStringLiteral("modify forms"), QStringLiteral("modify anything")};
        const struct
        {
            const char* name;
            const char* denied;
            const char* poppler;
            QStringList refused;
        } rows[] = {
            {"nothing denied", "", "print:yes copy:yes change:yes addNotes:yes", {}},
            {"print",
             "print",
             "print:no copy:yes change:yes addNotes:yes",
             {QStringLiteral("print low resolution"), QStringLiteral("print high resolution")}},
            {"high-quality print",
             "high-quality-print",
             "print:yes copy:yes change:yes addNotes:yes",
             {QStringLiteral("print high resolution")}},
            {"modify",
             "modify",
             "print:yes copy:yes change:no addNotes:yes",
             {QStringLiteral("modify other")}},
            {"copy",
             "copy",
             "print:yes copy:no change:yes addNotes:yes",
             {QStringLiteral("extract for any purpose")}},
            {"annotate",
             "annotate",
             "print:yes copy:yes change:yes addNotes:no",
             {QStringLiteral("modify annotations")}},
            {"fill forms, already off", "fill-forms", "print:yes copy:yes change:yes addNotes:yes", {}},
            {"assemble, already off", "assemble", "print:yes copy:yes change:yes addNotes:yes", {}},
            {"two, with blanks and capitals",
             " Copy , MODIFY ",
             "print:yes copy:no change:no addNotes:yes",
             {QStringLiteral("extract for any purpose"), QStringLiteral("modify other")}},
        };
        for (const auto& [cipher, label] :
             {std::pair{PdfCipher::Aes256, "AES-256"}, std::pair{PdfCipher::Aes128, "AES-128"}})
            for (const auto& row : rows)
                QTest::addRow("%s, %s", label, row.name)
                    << int(cipher) << QString::fromLatin1(row.denied) << QString::fromLatin1(row.poppler)
                    << row.refused + neverGranted;
    }
    void eachPermissionCanBeWithdrawn()
    {
        QFETCH(int, cipher);
        QFETCH(QString, denied);
        QFETCH(QString, popplerFlags);
        QFETCH(QStringList, qpdfRefused);
        if (!havePoppler())
            VGN_SKIP_MISSING("pdfinfo (poppler-utils)");
        if (!haveQpdf())
            VGN_SKIP_MISSING("qpdf (qpdf)");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("list.pdf"));
        PdfExporter exporter;
        exporter.settings().cipher = PdfCipher(cipher);
        exporter.settings().deny(denied);
        exporter.exportToFile(listReport(3), path);

        const Run info = run(QStringLiteral("pdfinfo"), {path});
        QCOMPARE(info.code, 0);
        QVERIFY2(info.output.contains(QStringLiteral("(%1 algorithm:").arg(popplerFlags)),
                 qPrintable(info.output));

        const Run shown = run(QStringLiteral("qpdf"), {QStringLiteral("--show-encryption"), path});
        QCOMPARE(shown.code, 0);
        const QStringList all{QStringLiteral("extract for accessibility"),
                              QStringLiteral("extract for any purpose"),
                              QStringLiteral("print low resolution"),
                              QStringLiteral("print high resolution"),
                              QStringLiteral("modify document assembly"),
                              QStringLiteral("modify forms"),
                              QStringLiteral("modify annotations"),
                              QStringLiteral("modify other"),
                              QStringLiteral("modify anything")};
        for (const QString& permission : all) {
            const QString expected =
                permission + (qpdfRefused.contains(permission) ? QStringLiteral(": not allowed")
                                                               : QStringLiteral(": allowed"));
            QVERIFY2(shown.output.contains(
                         QRegularExpression(QStringLiteral("^%1$").arg(QRegularExpression::escape(expected)),
                                            QRegularExpression::MultilineOption)),
                     qPrintable(expected + QStringLiteral("\n") + shown.output));
        }
    }

    // The settings of the person running the program; a name that is no permission is refused
    // with the name, rather than leaving the file more open than asked.
    void permissionsDeniedByTheEnvironment()
    {
        qputenv("VGN_PDF_DENY", "annotate,print");
        qputenv("VGN_PDF_OWNER_PASSWORD", "dueño");
        PdfSettings settings;
        settings.applyEnvironment();
        QVERIFY(!settings.allowAnnotate);
        QVERIFY(!settings.allowPrint);
        QVERIFY(settings.allowCopy && settings.allowModify && settings.allowHighQualityPrint);
        QCOMPARE(settings.ownerPassword, QStringLiteral("dueño"));
        qputenv("VGN_PDF_DENY", "copy,scan");
        PdfSettings refused;
        try {
            refused.applyEnvironment();
            QFAIL("an unknown permission was accepted");
        } catch (const ExportError& e) {
            QVERIFY2(e.text().contains(QLatin1String("\"scan\"")), e.what());
        }
        qunsetenv("VGN_PDF_DENY");
        qunsetenv("VGN_PDF_OWNER_PASSWORD");
        PdfSettings unset;
        unset.applyEnvironment();
        QVERIFY(unset.allowCopy && unset.allowPrint && unset.ownerPassword.isEmpty());
    }

    void ownerPasswordFromTheSettingOpensTheFile_data()
    {
        QTest::addColumn<int>("cipher");
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("tried");
        QTest::addColumn<bool>("opens");
        const QString password = QStringLiteral("Velmor (dueño) \\ 42");
        QTest::newRow("AES-256 right") << int(PdfCipher::Aes256) << password << password << true;
        QTest::newRow("AES-256 wrong") << int(PdfCipher::Aes256) << password << "velmor" << false;
        // AES-128 passwords are PDFDocEncoding bytes, which poppler's command line compares as typed:
        // an ASCII one reads the same either way.
        const QString ascii = QStringLiteral("Velmor (owner) \\ 42");
        QTest::newRow("AES-128 right") << int(PdfCipher::Aes128) << ascii << ascii << true;
        QTest::newRow("AES-128 wrong") << int(PdfCipher::Aes128) << ascii << "velmor" << false;
        // Unset: a random password per file, so an empty one does not unlock it.
        QTest::newRow("unset is not empty") << int(PdfCipher::Aes256) << QString() << QString() << false;
    }
    void ownerPasswordFromTheSettingOpensTheFile()
    {
        QFETCH(int, cipher);
        QFETCH(QString, setting);
        QFETCH(QString, tried);
        QFETCH(bool, opens);
        if (!havePoppler())
            VGN_SKIP_MISSING("pdfinfo and pdftotext (poppler-utils)");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("list.pdf"));
        PdfExporter exporter;
        exporter.settings().ownerPassword = setting;
        exporter.settings().cipher = PdfCipher(cipher);
        exporter.exportToFile(listReport(3), path);
        QCOMPARE(opensWithOwnerPassword(path, tried), opens);
        QVERIFY(!readFile(path).contains("Velmor"));
    }

    // A layout of another origin names its own author and description; the module's settings fill
    // what it leaves empty.
    void documentInformationOfAnotherLayout()
    {
        Report layout;
        layout.properties().set(QStringLiteral("ReportOptions.Author"), QStringLiteral("Ana Ruiz"));
        layout.properties().set(QStringLiteral("ReportOptions.Description.Text"), QStringLiteral("Nómina mensual"));
        const PdfSettings own = PdfSettings::forLayout(layout);
        QCOMPARE(own.author, QStringLiteral("Ana Ruiz"));
        QCOMPARE(own.subject, QStringLiteral("Nómina mensual"));
        QCOMPARE(own.title, QStringLiteral("Nómina mensual"));
        QCOMPARE(own.creator, QStringLiteral("Brenlo Works"));
        const PdfSettings bare = PdfSettings::forLayout(Report());
        QCOMPARE(bare.author, QStringLiteral("Brenlo Works"));
        QCOMPARE(bare.subject, QStringLiteral("Plantillas Dinámicas Velmor by Orlanne V14.0"));
    }

    // Escaped parentheses and backslashes in the page text survive the rewrite.
    void awkwardStringsSurvive()
    {
        if (!havePoppler())
            VGN_SKIP_MISSING("pdfinfo and pdftotext (poppler-utils)");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("awkward.pdf"));
        PdfSettings settings;
        settings.title = QStringLiteral("Informe (borrador) C:\\temp");
        writeFile(path, PdfExporter::secure(awkwardPdf(), settings));
        QVERIFY(!readFile(path).contains("Total"));
        const Run info = run(QStringLiteral("pdfinfo"), {path});
        QCOMPARE(info.code, 0);
        QVERIFY2(info.output.contains(QRegularExpression(QStringLiteral("Title:\\s+Informe \\(borrador\\) C:\\\\temp\\n"))),
                 qPrintable(info.output));
        const Run text = run(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
        QCOMPARE(text.code, 0);
        QVERIFY2(text.output.contains(QLatin1String("Total (net) \\ 100")), qPrintable(text.output));
    }

    void damagedInputIsRefused_data()
    {
        QTest::addColumn<QByteArray>("pdf");
        QByteArray encrypted = awkwardPdf();
        QTest::newRow("truncated") << awkwardPdf().left(40);
        QTest::newRow("not a pdf") << QByteArray("hello");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("already encrypted") << PdfExporter::secure(awkwardPdf(), PdfSettings());
    }
    void damagedInputIsRefused()
    {
        QFETCH(QByteArray, pdf);
        try {
            PdfExporter::secure(pdf, PdfSettings());
            QFAIL("secured a damaged file");
        } catch (const ExportError& e) {
            QVERIFY2(e.text().startsWith(QLatin1String("The PDF")), e.what());
        }
    }

    // The rewrite runs before the target is touched: a refusal leaves it as it was.
    void failedEncryptionLeavesNoFile()
    {
        QTemporaryDir dir;
        const QString fresh = dir.filePath(QStringLiteral("fresh.pdf"));
        const QString existing = dir.filePath(QStringLiteral("existing.pdf"));
        writeFile(existing, "previous contents");
        PdfExporter exporter;
        exporter.settings().cipher = PdfCipher::Aes128;
        exporter.settings().ownerPassword = QStringLiteral("clave Ж");
        for (const QString& path : {fresh, existing})
            QVERIFY_THROWS_EXCEPTION(ExportError, exporter.exportToFile(listReport(2), path));
        QVERIFY(!QFile::exists(fresh));
        QCOMPARE(readFile(existing), QByteArray("previous contents"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("existing.pdf")});
    }
};

QTEST_MAIN(PdfEncryptionTest)
#include "pdf_encryption_test.moc"
