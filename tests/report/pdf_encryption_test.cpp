// The exported PDF's permissions: RC4 and MD5 against published vectors, the encrypted export
// read back by poppler (permissions, document information, text, owner password), a small
// hand-written PDF with awkward strings, damaged input refused, and no file after a failure.
#include "layout_fixtures.h"

#include "report/export/ExportError.h"
#include "report/export/PdfEncryption.h"
#include "report/export/PdfExporter.h"
#include "report/layout/ReportPreparer.h"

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

QByteArray entry(const QByteArray& pdf, const char* key)
{
    const QRegularExpression rx(QStringLiteral("/%1 <([0-9A-F]+)>").arg(QLatin1String(key)));
    return QByteArray::fromHex(rx.match(QString::fromLatin1(pdf)).captured(1).toLatin1());
}

} // namespace

class PdfEncryptionTest : public QObject
{
    Q_OBJECT

private slots:
    void primitivesMatchPublishedVectors_data()
    {
        QTest::addColumn<QString>("function");
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("expected"); // hex
        QTest::newRow("rc4 Key") << "rc4" << QByteArray("Key") << QByteArray("Plaintext") << QByteArray("BBF316E8D940AF0AD3");
        QTest::newRow("rc4 Wiki") << "rc4" << QByteArray("Wiki") << QByteArray("pedia") << QByteArray("1021BF0420");
        QTest::newRow("rc4 Secret") << "rc4" << QByteArray("Secret") << QByteArray("Attack at dawn")
                                    << QByteArray("45A01F645FC35B383552544B9BF5");
        // RFC 6229: the key stream (zero plaintext) of a 40-bit and a 128-bit key.
        QTest::newRow("rc4 rfc6229 40-bit") << "rc4" << QByteArray::fromHex("0102030405") << QByteArray(16, '\0')
                                            << QByteArray("B2396305F03DC027CCC3524A0A1118A8");
        QTest::newRow("rc4 rfc6229 128-bit") << "rc4" << QByteArray::fromHex("0102030405060708090A0B0C0D0E0F10")
                                             << QByteArray(16, '\0') << QByteArray("9AC7CC9A609D1EF7B2932899CDE41B97");
        // RFC 1321.
        QTest::newRow("md5 empty") << "md5" << QByteArray() << QByteArray() << QByteArray("D41D8CD98F00B204E9800998ECF8427E");
        QTest::newRow("md5 abc") << "md5" << QByteArray() << QByteArray("abc") << QByteArray("900150983CD24FB0D6963F7D28E17F72");
        QTest::newRow("md5 digest") << "md5" << QByteArray() << QByteArray("message digest")
                                    << QByteArray("F96B697D7CB7938D525A2F31AAF161D0");
    }
    void primitivesMatchPublishedVectors()
    {
        QFETCH(QString, function);
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, expected);
        const QByteArray out = function == QLatin1String("rc4") ? PdfEncryption::rc4(key, input) : PdfEncryption::md5(input);
        QCOMPARE(out.toHex().toUpper(), expected);
        if (function == QLatin1String("rc4"))
            QCOMPARE(PdfEncryption::rc4(key, out), input);
    }

    void exportIsEncryptedAndReadByPoppler()
    {
        if (!havePoppler())
            QSKIP("poppler-utils not installed");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("list.pdf"));
        const PreparedReport prepared = listReport(60);
        PdfExporter exporter;
        exporter.settings().title = QStringLiteral("Plantillas (copia) C:\\informes");
        exporter.exportToFile(prepared, path);

        const Run info = run(QStringLiteral("pdfinfo"), {path});
        QCOMPARE(info.code, 0);
        QVERIFY2(info.output.contains(QRegularExpression(
                     QStringLiteral("Encrypted:\\s+yes \\(print:yes copy:yes change:yes addNotes:yes"))),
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
        QVERIFY(bytes.contains("/Encrypt ") && bytes.contains("/ID [<"));
        QVERIFY(bytes.contains("/Filter /Standard /V 2 /R 3 /Length 128"));
        QVERIFY(bytes.contains("/P -3844 "));
        for (const char* plain : {"Brenlo", "FEFF0042", "FEFF0050", "Plantilla", "Adobe"})
            QVERIFY2(!bytes.contains(plain), plain);
    }

    // Poppler tries the owner password first and falls back to the user password; given a wrong
    // user password, the file opens only when the owner password is right.
    void ownerPasswordFromTheSettingOpensTheFile_data()
    {
        QTest::addColumn<QString>("ownerPassword");
        QTest::addColumn<bool>("opens");
        QTest::newRow("right") << "Velmor (owner) \\ 42" << true;
        QTest::newRow("wrong") << "velmor" << false;
    }
    void ownerPasswordFromTheSettingOpensTheFile()
    {
        QFETCH(QString, ownerPassword);
        QFETCH(bool, opens);
        if (!havePoppler())
            QSKIP("poppler-utils not installed");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("list.pdf"));
        PdfExporter exporter;
        exporter.settings().ownerPassword = QStringLiteral("Velmor (owner) \\ 42");
        exporter.exportToFile(listReport(3), path);
        const Run info = run(QStringLiteral("pdfinfo"), {QStringLiteral("-opw"), ownerPassword, QStringLiteral("-upw"),
                                                         QStringLiteral("not the user password"), path});
        QCOMPARE(info.code == 0, opens);
        QVERIFY(!readFile(path).contains("Velmor"));
    }

    // The /O entry is the owner password's alone; without one, each file gets a random one.
    void ownerEntryComesFromTheSettingOrIsRandom()
    {
        PdfExporter set;
        set.settings().ownerPassword = QStringLiteral("clave");
        const QByteArray withPassword = set.exportToBytes(listReport(1));
        QCOMPARE(entry(withPassword, "O"), PdfEncryption::ownerEntry("clave", QByteArray()));
        PdfExporter unset;
        const QByteArray a = entry(unset.exportToBytes(listReport(1)), "O");
        const QByteArray b = entry(unset.exportToBytes(listReport(1)), "O");
        QCOMPARE(a.size(), 32);
        QVERIFY(a != b);
        QVERIFY(a != PdfEncryption::ownerEntry(QByteArray(), QByteArray()));
    }

    void awkwardStringsSurvive()
    {
        if (!havePoppler())
            QSKIP("poppler-utils not installed");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("awkward.pdf"));
        writeFile(path, PdfEncryption().encrypt(awkwardPdf()));
        const QByteArray bytes = readFile(path);
        QVERIFY(!bytes.contains("draft") && !bytes.contains("Ruiz") && !bytes.contains("Total"));

        const Run info = run(QStringLiteral("pdfinfo"), {path});
        QCOMPARE(info.code, 0);
        QVERIFY2(info.output.contains(QRegularExpression(QStringLiteral("Encrypted:\\s+yes"))), qPrintable(info.output));
        for (const QString& line :
             {QStringLiteral("Title:\\s+Report \\(draft\\) C:\\\\temp \\(v2\\)\\n"), QStringLiteral("Author:\\s+José Ruiz\\n"),
              QStringLiteral("Subject:\\s+Hi \\n"), QStringLiteral("Keywords:\\s+a\\)b\\n")})
            QVERIFY2(info.output.contains(QRegularExpression(line)), qPrintable(line + '\n' + info.output));
        const Run text = run(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
        QCOMPARE(text.code, 0);
        QVERIFY2(text.output.contains(QLatin1String("Total (net) \\ 100")), qPrintable(text.output));
    }

    void damagedInputIsRefused_data()
    {
        QTest::addColumn<QByteArray>("pdf");
        QTest::addColumn<QString>("reason");
        const QByteArray good = awkwardPdf();
        QByteArray movedObject = good;
        movedObject.replace("2 0 obj", "9 0 obj");
        QByteArray encrypted = good;
        encrypted.replace("/Root 1 0 R", "/Root 1 0 R /Encrypt 3 0 R");
        QTest::newRow("truncated") << good.left(good.size() / 2) << "startxref";
        QTest::newRow("stream past the end") << awkwardPdf("9999") << "a stream longer than the file";
        QTest::newRow("stream length short") << awkwardPdf("40") << "does not reach endstream";
        QTest::newRow("unterminated string") << awkwardPdf({}, "(a\\)b") << "an unterminated string";
        QTest::newRow("object moved") << movedObject << "object 2 is not where";
        QTest::newRow("already encrypted") << encrypted << "already encrypted";
        QTest::newRow("cross-reference stream")
            << QByteArray("%PDF-1.5\n1 0 obj\n<< /Type /XRef >>\nendobj\nstartxref\n9\n%%EOF\n")
            << "cross-reference streams are not supported";
        QTest::newRow("not a pdf") << QByteArray("hello") << "no startxref";
    }
    void damagedInputIsRefused()
    {
        QFETCH(QByteArray, pdf);
        QFETCH(QString, reason);
        try {
            PdfEncryption().encrypt(pdf);
            QFAIL("encrypted a damaged file");
        } catch (const ExportError& e) {
            QVERIFY2(QString::fromUtf8(e.what()).contains(reason), e.what());
        }
    }

    // The rewrite runs before the temporary file is renamed: a refusal leaves the target as it was.
    void failedEncryptionLeavesNoFile()
    {
        QTemporaryDir dir;
        const QString fresh = dir.filePath(QStringLiteral("fresh.pdf"));
        const QString existing = dir.filePath(QStringLiteral("existing.pdf"));
        writeFile(existing, "previous contents");
        PdfExporter exporter;
        exporter.settings().ownerPassword = QStringLiteral("clave €");
        for (const QString& path : {fresh, existing})
            QVERIFY_THROWS_EXCEPTION(ExportError, exporter.exportToFile(listReport(2), path));
        QVERIFY(!QFile::exists(fresh));
        QCOMPARE(readFile(existing), QByteArray("previous contents"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("existing.pdf")});
    }
};

QTEST_MAIN(PdfEncryptionTest)
#include "pdf_encryption_test.moc"
