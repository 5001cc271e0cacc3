// Bar codes of every kind layouts use, drawn on a page, written to PNG and read back by a
// real decoder (zbarimg): what it reads must be the value of the object's expression.
#include "drawing_fixtures.h"

#include "SkipMissing.h"
#include "report/export/Exporter.h"
#include "report/layout/PreparationError.h"

#include <QDir>
#include <QDirIterator>
#include <QRegularExpression>

#include <QTest>

using namespace vgn::report;
using namespace vgn::testing;

// Each drawing test writes a small layout as XML text, has prepareLayout turn it into pages and
// checks the outcome outside the drawing code. The decoder tests save or export a page, then
// compare what zbarimg prints with the value that went in. The remaining tests look at the
// prepared object, at pixels of the rendered page, or at the error thrown during preparation.
// Slots ending in _data supply rows to the slot of the same name. The tests share no state, and
// files go to a temporary directory that is deleted with its QTemporaryDir.
class BarcodeTest : public QObject
{
    Q_OBJECT

private slots:
    void decoderReadsTheExpressionValue_data()
    {
        // Values are expressions, so quotes and IntToStr belong to the input. The EAN and UPC rows
        // leave out the check digit and expect it in the result: 400638133393 has the weighted sum
        // 89, so the digit 1 brings it to 90 and the code reads 4006381333931.
        QTest::addColumn<QString>("barType");
        QTest::addColumn<QString>("expression");
        QTest::addColumn<int>("rotation");
        QTest::addColumn<QString>("expected"); // zbarimg's symbology and data
        QTest::newRow("code39") << "bcCode39" << "'VGN-' + IntToStr(39)" << 0 << "CODE-39:VGN-39";
        QTest::newRow("code128") << "bcCode128" << "'Nomina ' + '2026/12'" << 0 << "CODE-128:Nomina 2026/12";
        QTest::newRow("code128 turned") << "bcCode128" << "'ROT90'" << 90 << "CODE-128:ROT90";
        QTest::newRow("ean13") << "bcCodeEAN13" << "'400638133393'" << 0 << "EAN-13:4006381333931";
        QTest::newRow("ean8") << "bcCodeEAN8" << "'9638507'" << 0 << "EAN-8:96385074";
        QTest::newRow("upca") << "bcCodeUPC_A" << "'03600029145'" << 0 << "UPC-A:036000291452";
        // Interleaved 2 of 5 encodes digits in pairs. This value has 47 digits, so the expected
        // data starts with an added 0 to make 48.
        QTest::newRow("interleaved 2 of 5, bank slip")
            << "bcCode_2_5_interleaved" << "'75691028460042664431623456720012150740000010000'" << 0
            << "I2/5:075691028460042664431623456720012150740000010000";
        QTest::newRow("qr") << "bcCodeQR" << "'https://example.org/n?id=' + IntToStr(7)" << 0
                            << "QR-Code:https://example.org/n?id=7";
        QTest::newRow("qr upside down") << "bcCodeQR" << "'Año ñandú'" << 180 << "QR-Code:Año ñandú";
    }

    void decoderReadsTheExpressionValue()
    {
        if (!haveTool(QStringLiteral("zbarimg")))
            VGN_SKIP_MISSING("zbarimg (zbar-tools)");
        QFETCH(QString, barType);
        QFETCH(QString, expression);
        QFETCH(int, rotation);
        QFETCH(QString, expected);
        const bool matrix = barType == QLatin1String("bcCodeQR");
        const bool turned = rotation == 90 || rotation == 270;
        // A quarter turn swaps the long and the short side, so the box does too: 430 by 80 lying,
        // 80 by 280 standing. A QR code gets a square of 150, which suits any rotation.
        const double w = matrix ? 150 : turned ? 80 : 430, h = matrix ? 150 : turned ? 280 : 80;
        // Text holds "stored" so that a bar code drawn from it instead of the expression decodes
        // to the wrong value. The expression is escaped because it sits inside an XML attribute.
        // It must not contain a marker such as %1, since the last arg call would put the rotation
        // there.
        const QString view = QStringLiteral("<%1 Name=\"BarCode1\" Left=\"40\" Top=\"10\" Width=\"%2\" Height=\"%3\""
                                            " BarType=\"%4\" Expression=\"%5\" Rotation=\"%6\" ShowText=\"False\""
                                            " Text=\"stored\" Zoom=\"1\"/>")
                                 .arg(matrix ? QStringLiteral("TfrxBarcode2DView") : QStringLiteral("TfrxBarCodeView"))
                                 .arg(w)
                                 .arg(h)
                                 .arg(barType, expression.toHtmlEscaped())
                                 .arg(rotation);
        const PreparedReport prepared = prepareLayout(titleLayout(view));
        QTemporaryDir dir;
        const QString png = dir.filePath(QStringLiteral("page.png"));
        QVERIFY(renderPage(prepared.pages.at(0), 150).save(png));
        QStringList args{QStringLiteral("-q"), png};
        // A UPC-A code is also a valid EAN-13 code with a leading 0, so the decoder has to be told
        // to report it as UPC-A, the symbology the row expects.
        if (barType == QLatin1String("bcCodeUPC_A"))
            args.prepend(QStringLiteral("-Supca.enable"));
        if (barType == QLatin1String("bcCode_2_5_interleaved"))
            args.prepend(QStringLiteral("-Si25.enable"));
        // zbarimg ends its output with a line break, which trimmed removes. The comparison is on
        // the whole output, so a second symbol found on the page fails the test as well.
        const QString out = runTool(QStringLiteral("zbarimg"), args).trimmed();
        QCOMPARE(out, expected);
    }

    // Every export that carries pictures carries the bar code: each file's picture, taken out
    // the way a reader would, decodes to the value.
    void everyExportCarriesTheCode_data()
    {
        QTest::addColumn<QString>("format");
        for (const char* f : {"pdf", "png", "html", "docx", "xlsx"})
            QTest::newRow(f) << QString::fromLatin1(f);
    }
    void everyExportCarriesTheCode()
    {
        QFETCH(QString, format);
        // Each entry is the tool's name followed by its package. The first word is what haveTool
        // looks for, and the full entry goes into the message. All three tools are asked for in
        // every row, even where the format needs only zbarimg.
        for (const char* tool : {"zbarimg (zbar-tools)", "pdftoppm (poppler-utils)", "unzip (unzip)"})
            if (!haveTool(QString::fromLatin1(tool).section(QLatin1Char(' '), 0, 0)))
                VGN_SKIP_MISSING(tool);
        const PreparedReport prepared = prepareLayout(titleLayout(QStringLiteral(
            "<TfrxBarCodeView Name=\"BarCode1\" Left=\"40\" Top=\"10\" Width=\"300\" Height=\"70\""
            " BarType=\"bcCode128\" Expression=\"'EXP-' + IntToStr(2026)\" ShowText=\"False\"/>")));
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("out.") + format);
        Exporter::create(format)->exportToFile(prepared, file);
        QStringList pictures;
        // Each branch leaves image files somewhere under dir. A PDF is rasterised page by page,
        // HTML has its embedded images decoded, and docx and xlsx are zip archives to unpack. A
        // png export needs no step, as out.png is already there.
        if (format == QLatin1String("pdf")) {
            runTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("150"), QStringLiteral("-png"), file,
                                                 dir.filePath(QStringLiteral("page"))});
        } else if (format == QLatin1String("html")) {
            QFile html(file);
            QVERIFY(html.open(QIODevice::ReadOnly));
            static const QRegularExpression dataUrl(QStringLiteral("data:image/png;base64,([A-Za-z0-9+/=]+)"));
            int n = 0;
            for (const QRegularExpressionMatch& m : dataUrl.globalMatch(QString::fromUtf8(html.readAll()))) {
                // The file object lives for one turn of the loop, so its destructor flushes and
                // closes the picture before it is read again below.
                QFile png(dir.filePath(QStringLiteral("img%1.png").arg(n++)));
                QVERIFY(png.open(QIODevice::WriteOnly));
                png.write(QByteArray::fromBase64(m.captured(1).toLatin1()));
            }
        } else if (format != QLatin1String("png")) {
            runTool(QStringLiteral("unzip"), {QStringLiteral("-q"), QStringLiteral("-o"), file, QStringLiteral("-d"),
                                              dir.filePath(QStringLiteral("zip"))});
        }
        // The search goes into subdirectories because the office formats keep their pictures deep
        // in the unpacked tree. It must finish before the paper copies are saved, since their
        // names also match *.png.
        for (QDirIterator it(dir.path(), {QStringLiteral("*.png"), QStringLiteral("*.jpeg"), QStringLiteral("*.jpg")},
                             QDir::Files, QDirIterator::Subdirectories);
             it.hasNext();)
            pictures << it.next();
        QVERIFY2(!pictures.isEmpty(), "no picture in the export");
        // The picture shown on white paper with white around it, as a viewer or printer shows it.
        QStringList onPaper;
        for (const QString& picture : pictures) {
            QImage image(picture);
            // The paper is 80 pixels larger each way, which leaves a white margin of 40 on every
            // side: a 300 by 70 picture gets a 380 by 150 sheet. RGB32 has no alpha, so
            // transparent parts of the picture come out white.
            QImage paper(image.size() + QSize(80, 80), QImage::Format_RGB32);
            paper.fill(Qt::white);
            // The painter is a temporary that ends with this statement, so painting is over before
            // the image is saved.
            QPainter(&paper).drawImage(40, 40, image);
            onPaper << picture + QStringLiteral(".paper.png");
            QVERIFY(paper.save(onPaper.back()));
        }
        const QString read = runTool(QStringLiteral("zbarimg"), QStringList{QStringLiteral("-q")} + onPaper);
        // One match among all pictures is enough, so other images in an export do no harm.
        QVERIFY2(read.contains(QLatin1String("CODE-128:EXP-2026")), qPrintable(read));
    }

    void storedTextIsUsedWithoutExpression()
    {
        const PreparedReport prepared = prepareLayout(titleLayout(QStringLiteral(
            "<TfrxBarCodeView Name=\"BarCode1\" Left=\"0\" Top=\"0\" Width=\"200\" Height=\"60\" BarType=\"bcCode128\""
            " Text=\"FIXED-1\"/>")));
        const PreparedObject& o = prepared.pages.at(0).objects.at(0);
        QCOMPARE(o.kind, PreparedKind::Picture);
        QCOMPARE(o.text, QStringLiteral("FIXED-1"));
        // The depth is counted in bits per pixel, so 8 is one byte and a 32-bit image would fail.
        QVERIFY(!o.image.isNull());
        // One byte a pixel at most: a run of a thousand slips must not hold gigabytes of bars.
        QVERIFY(o.image.depth() <= 8);
    }

    void showTextPrintsTheValueUnderTheBars()
    {
        if (!haveTool(QStringLiteral("pdftotext")))
            VGN_SKIP_MISSING("pdftotext (poppler-utils)");
        auto layout = [](bool show) {
            return titleLayout(QStringLiteral("<TfrxBarCodeView Name=\"BarCode1\" Left=\"0\" Top=\"0\" Width=\"300\""
                                              " Height=\"90\" BarType=\"bcCode39\" Expression=\"'SHOW123'\""
                                              " ShowText=\"%1\"/>")
                                   .arg(show ? QStringLiteral("True") : QStringLiteral("False")));
        };
        const QImage shown = renderPage(prepareLayout(layout(true)).pages.at(0));
        const QImage hidden = renderPage(prepareLayout(layout(false)).pages.at(0));
        // Text below the bars: the hidden variant's bars reach the bottom, the shown one's stop short.
        const QRect bottomStrip(40, 38 + 90 - 12, 300, 10);
        // Both layouts differ only in ShowText, so fewer dark pixels in the strip can only come
        // from the room made for the text.
        QVERIFY(countColor(hidden, bottomStrip, Qt::black, 120) > countColor(shown, bottomStrip, Qt::black, 120));
    }

    void undrawableValuesAreErrorsNamingTheObject_data()
    {
        QTest::addColumn<QString>("barType");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("reason");
        // Each row breaks one rule only: the twelve letters have a length EAN-13 accepts, and the
        // twelve digits are valid characters of the wrong length for EAN-8.
        QTest::newRow("letters in EAN-13") << "bcCodeEAN13" << "ABCDEFGHIJKL" << "bcCodeEAN13 cannot encode";
        QTest::newRow("EAN-8 length") << "bcCodeEAN8" << "123456789012" << "7 or 8 digits";
        QTest::newRow("unknown bar type") << "bcCodeMadeUp" << "123" << "bcCodeMadeUp is not supported";
        QTest::newRow("empty value") << "bcCode128" << "" << "no value";
    }

    void undrawableValuesAreErrorsNamingTheObject()
    {
        QFETCH(QString, barType);
        QFETCH(QString, text);
        QFETCH(QString, reason);
        try {
            prepareLayout(titleLayout(QStringLiteral("<TfrxBarCodeView Name=\"BarCodeTotal\" Left=\"0\" Top=\"0\""
                                                     " Width=\"200\" Height=\"60\" BarType=\"%1\" Text=\"%2\"/>")
                                          .arg(barType, text)));
            // QFAIL is reached only if preparation went through. An exception of another type is
            // not caught here, so it fails the test too.
            QFAIL("no error");
        } catch (const PreparationError& e) {
            QVERIFY2(e.text().contains(QLatin1String("BarCodeTotal")), qPrintable(e.text()));
            QVERIFY2(e.text().contains(reason), qPrintable(e.text()));
        }
    }
};

// Rendering pages needs an application object with GUI support, which this macro creates. The moc
// include below is required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(BarcodeTest)
#include "barcode_test.moc"
