// The spreadsheet exports read back: XLSX through its XML parts (numbers typed with their
// format, a header merged over its columns, text as shared strings, the logo as a picture, one
// sheet or one per page) and opened by LibreOffice when it is installed; the XML spreadsheet
// parsed; the reading of numbers and dates from memo text.
#include "layout_fixtures.h"

#include "SkipMissing.h"
#include "report/export/CellValue.h"
#include "report/export/ExportError.h"
#include "report/export/XlsxExporter.h"
#include "report/export/XmlSpreadsheetExporter.h"
#include "report/layout/ReportPreparer.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

using namespace vgn::report;

namespace {

PreparedReport listReport(int rows)
{
    vgn::testing::ListReport fixture(rows);
    return ReportPreparer(fixture.report).prepare();
}

// Builds a memo already laid out as a single line: `lines` repeats `text`. Changing `text`
// afterwards leaves `lines` with the old words. The rectangle is left, top, width, height, and 0
// for the frames means none.
PreparedObject memo(const QString& text, const QRectF& rect, int frames = 0)
{
    PreparedObject o;
    o.text = text;
    o.lines = {text};
    o.rect = rect;
    o.frameSides = frames;
    return o;
}

// A header over two columns, and three amounts under it shown with grouping and two decimals.
PreparedReport amounts()
{
    // The expected cell references follow from these positions. Edges at 40, 190 and 340 make
    // column A the left margin, B the labels and C the amounts. Down the page, row 1 is the top
    // margin, row 2 the header, rows 3 to 5 the payments, row 6 the gap from 120 to 140 and row 7
    // the date.
    PreparedReport r;
    r.title = QStringLiteral("Montos");
    PreparedPage page;
    // From 40 to 340 the header covers both columns below it, which is what makes it the merged
    // range B2:C2.
    PreparedObject header = memo(QStringLiteral("Resumen de pagos"), QRectF(40, 40, 300, 20), FrameAll);
    header.font.style = FontBold;
    header.fill = QColor(0xDD, 0xEE, 0xFF);
    page.objects.push_back(header);
    const QStringList values = {QStringLiteral("1,234.50"), QStringLiteral("20.25"), QStringLiteral("-3,000.00")};
    for (int i = 0; i < values.size(); ++i) {
        page.objects.push_back(memo(QStringLiteral("Pago %1").arg(i + 1), QRectF(40, 60 + 20 * i, 150, 20)));
        PreparedObject amount = memo(values[i], QRectF(190, 60 + 20 * i, 150, 20));
        amount.hAlign = HAlign::Right;
        // The first and last carry their value and display format, the middle one its text alone.
        if (i != 1) {
            // The two display formats are written in different notations, a printf-like one and a
            // pattern, and both must end as #,##0.00. The middle amount has neither value nor
            // format, so its number and its 0.00 have to be read from the text "20.25".
            amount.value = i == 0 ? 1234.5 : -3000.0;
            amount.displayFormatKind = QStringLiteral("fkNumeric");
            amount.displayFormat = i == 0 ? QStringLiteral("%2.2n") : QStringLiteral("#,##0.00");
        }
        page.objects.push_back(amount);
    }
    // No value or format is set, so the date has to be recognised from its text. Spreadsheets
    // count days from 30 December 1899, which makes 24 December 2026 day 46380, the number the
    // XLSX test looks for in B7.
    page.objects.push_back(memo(QStringLiteral("24/12/2026"), QRectF(40, 140, 150, 20)));
    // The same page twice: on one sheet the second header lands on row 9, below the seven rows of
    // the first page and its own top margin; with a sheet per page both start at row 2.
    r.pages.push_back(page);
    r.pages.push_back(page);
    return r;
}

// An empty result means there is no Python at all, and the tests that read a package back check
// for that before they export.
QString python()
{
    const QString system = QStringLiteral("/usr/bin/python3");
    return QFile::exists(system) ? system : QStandardPaths::findExecutable(QStringLiteral("python3"));
}

// With -c the first of `args` is sys.argv[1] in the script. Standard error is added after standard
// output, so a failed assert or a traceback ends up in the text the callers print. A crash is
// reported as -1, which cannot be taken for the script's own success.
QString runPython(const QString& script, const QStringList& args, int* code)
{
    QProcess p;
    p.start(python(), QStringList{QStringLiteral("-c"), script} + args);
    p.waitForFinished(60000);
    *code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
}

// Prints one line per sheet: its name, its merged ranges, and each cell as REF=TYPE:VALUE:FORMAT.
const char* readXlsx = R"(
import sys, zipfile, xml.etree.ElementTree as ET
ns = {'m': 'http://schemas.openxmlformats.org/spreadsheetml/2006/main'}
z = zipfile.ZipFile(sys.argv[1])
assert z.testzip() is None
shared = [''.join(t.text or '' for t in si.iter('{%s}t' % ns['m']))
          for si in ET.fromstring(z.read('xl/sharedStrings.xml')).findall('m:si', ns)]
styles = ET.fromstring(z.read('xl/styles.xml'))
codes = {n.get('numFmtId'): n.get('formatCode') for n in styles.findall('m:numFmts/m:numFmt', ns)}
xfs = [x.get('numFmtId') for x in styles.findall('m:cellXfs/m:xf', ns)]
book = ET.fromstring(z.read('xl/workbook.xml'))
for i, s in enumerate(book.findall('m:sheets/m:sheet', ns)):
    sheet = ET.fromstring(z.read('xl/worksheets/sheet%d.xml' % (i + 1)))
    merges = [m.get('ref') for m in sheet.findall('m:mergeCells/m:mergeCell', ns)]
    cells = []
    for c in sheet.iter('{%s}c' % ns['m']):
        v = c.find('m:v', ns)
        if v is None:
            continue
        fmt = xfs[int(c.get('s', '0'))]
        fmt = codes.get(fmt, fmt)
        value = shared[int(v.text)] if c.get('t') == 's' else v.text
        cells.append('%s=%s:%s:%s' % (c.get('r'), c.get('t', 'n'), value, fmt))
    pictures = sum(1 for n in z.namelist() if n.startswith('xl/media/'))
    print('SHEET', s.get('name'), 'MERGES', ' '.join(merges), 'PICTURES', pictures)
    print('\n'.join(cells))
)";

// Prints each text cell of the first sheet as TEXT=STYLE, STYLE being the left border's style.
const char* readXlsxBorders = R"(
import sys, zipfile, xml.etree.ElementTree as ET
ns = {'m': 'http://schemas.openxmlformats.org/spreadsheetml/2006/main'}
z = zipfile.ZipFile(sys.argv[1])
shared = [''.join(t.text or '' for t in si.iter('{%s}t' % ns['m']))
          for si in ET.fromstring(z.read('xl/sharedStrings.xml')).findall('m:si', ns)]
styles = ET.fromstring(z.read('xl/styles.xml'))
borders = [b.find('m:left', ns).get('style', 'none') for b in styles.findall('m:borders/m:border', ns)]
xfs = [int(x.get('borderId', '0')) for x in styles.findall('m:cellXfs/m:xf', ns)]
for c in ET.fromstring(z.read('xl/worksheets/sheet1.xml')).iter('{%s}c' % ns['m']):
    if c.get('t') == 's':
        print('%s=%s' % (shared[int(c.find('m:v', ns).text)], borders[xfs[int(c.get('s', '0'))]]))
)";

// Prints, for each picture on the first sheet in drawing order, its cell and a digest of its bytes.
const char* readXlsxPictures = R"(
import sys, zipfile, hashlib, xml.etree.ElementTree as ET
z = zipfile.ZipFile(sys.argv[1])
xdr = '{http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing}'
blip = '{http://schemas.openxmlformats.org/drawingml/2006/main}blip'
embed = '{http://schemas.openxmlformats.org/officeDocument/2006/relationships}embed'
rels = {r.get('Id'): r.get('Target') for r in ET.fromstring(z.read('xl/drawings/_rels/drawing1.xml.rels'))}
for anchor in ET.fromstring(z.read('xl/drawings/drawing1.xml')):
    at = anchor.find(xdr + 'from')
    target = rels[anchor.find('.//' + blip).get(embed)].replace('../', 'xl/')
    print('%s,%s %s' % (at.find(xdr + 'col').text, at.find(xdr + 'row').text,
                        hashlib.md5(z.read(target)).hexdigest()[:8]))
)";

} // namespace

// The first two tests feed strings to CellValue alone. The XLSX tests write a package to a
// temporary directory and have a Python script print what is in it, or let LibreOffice convert it;
// the XML spreadsheet is parsed here with QXmlStreamReader. No state is shared between tests.
class ExportSpreadsheetsTest : public QObject
{
    Q_OBJECT

private slots:
    // `number` is compared only in rows of kind Number; the 0.0 in the text and date rows is a
    // filler. The format column is checked in each row, and is empty where no special format is
    // wanted, as for a whole number.
    void cellValueReadsNumbersAndDates_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("kind");
        QTest::addColumn<double>("number");
        QTest::addColumn<QString>("format");
        const int text = int(CellValue::Kind::Text), number = int(CellValue::Kind::Number), date = int(CellValue::Kind::Date);
        QTest::newRow("integer") << "60" << number << 60.0 << "";
        QTest::newRow("decimals") << "20.25" << number << 20.25 << "0.00";
        QTest::newRow("grouped") << "-1,234,567.5" << number << -1234567.5 << "#,##0.0";
        // Dots group and a comma marks the decimals here, the reverse of the row above, and both
        // give the same kind of format. The format is written with comma groups and a decimal
        // point whichever way the text was written.
        QTest::newRow("grouped with dots") << "1.234,50" << number << 1234.5 << "#,##0.00";
        QTest::newRow("decimal comma") << "0,75" << number << 0.75 << "0.00";
        // As a number this would become 7 and lose its zeros, so a code like it must stay text.
        QTest::newRow("code with leading zero") << "007" << text << 0.0 << "";
        // Dots between groups of three look like a grouped number, but the trailing "-7" rules
        // that out.
        QTest::newRow("tax number") << "900.123.456-7" << text << 0.0 << "";
        QTest::newRow("words") << "Plantilla número 3" << text << 0.0 << "";
        QTest::newRow("day first") << "24/12/2026" << date << 0.0 << "dd/mm/yyyy";
        QTest::newRow("iso with time") << "2026-12-24 13:05" << date << 0.0 << "yyyy-mm-dd hh:mm";
        // It has the shape of a date, but February has no day 31, so the text must be kept as it
        // is and not rolled over into March.
        QTest::newRow("impossible date") << "31/02/2026" << text << 0.0 << "";
    }
    void cellValueReadsNumbersAndDates()
    {
        QFETCH(QString, text);
        QFETCH(int, kind);
        QFETCH(double, number);
        QFETCH(QString, format);
        const CellValue v = CellValue::of(text);
        QCOMPARE(int(v.kind), kind);
        QCOMPARE(v.numberFormat, format);
        // A date's serial number is not checked here; xlsxHoldsNumbersMergesAndPictures checks one
        // through cell B7.
        if (v.kind == CellValue::Kind::Number)
            QCOMPARE(v.number, number);
    }

    // `shown` is the text as printed in the report. It matters where the display format does not
    // hold everything the reader sees, and is left empty in rows whose pattern is enough by
    // itself.
    void numberFormatsFromDisplayFormats_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("expected");
        QTest::newRow("grouped") << "fkNumeric" << "%2.2n" << "1,234.50" << "#,##0.00";
        QTest::newRow("fixed") << "fkNumeric" << "%.3f" << "1.500" << "0.000";
        QTest::newRow("integer") << "fkNumeric" << "%d" << "12" << "0";
        QTest::newRow("general") << "fkNumeric" << "%g" << "1.5" << "General";
        // Words around the number go into quotes in the result, or a spreadsheet could read their
        // letters as format codes.
        QTest::newRow("text around") << "fkNumeric" << "Total: %2.2n" << "Total: 5.00" << "\"Total: \"#,##0.00";
        // %2.2m says that there is a currency sign but not which one, so the "$ " in front of the
        // digits is taken from the shown text and quoted.
        QTest::newRow("currency sign from the text") << "fkNumeric" << "%2.2m" << "$ 1,234.50" << "\"$ \"#,##0.00";
        QTest::newRow("pattern") << "fkNumeric" << "#,##0.00;(#,##0.00)" << "" << "#,##0.00;(#,##0.00)";
        // Minutes are nn in the report's format and mm in the spreadsheet's, where mm is also the
        // month; the position after hh tells them apart.
        QTest::newRow("date") << "fkDateTime" << "dd/mm/yyyy hh:nn" << "" << "dd/mm/yyyy hh:mm";
        QTest::newRow("text kind") << "fkText" << "" << "12" << "";
    }
    void numberFormatsFromDisplayFormats()
    {
        QFETCH(QString, kind);
        QFETCH(QString, format);
        QFETCH(QString, shown);
        QFETCH(QString, expected);
        QCOMPARE(CellValue::numberFormatOf(kind, format, shown), expected);
    }

    void xlsxHoldsNumbersMergesAndPictures()
    {
        if (python().isEmpty())
            VGN_SKIP_MISSING("python3 (python3)");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("amounts.xlsx"));
        XlsxExporter().exportToFile(amounts(), path);
        int code = -1;
        const QString out = runPython(QString::fromLatin1(readXlsx), {path}, &code);
        QVERIFY2(code == 0, qPrintable(out));
        // Both pages on one sheet, the second below the first; the header spans both columns.
        QVERIFY2(out.contains(QRegularExpression(QStringLiteral("SHEET Montos MERGES B2:C2 B9:C9 PICTURES 0"))),
                 qPrintable(out));
        // Each entry follows the script's REF=TYPE:VALUE:FORMAT. The script prints the number
        // format's code, or its bare id when the workbook defines no code for it, so text cells
        // end in :0. The line break added below makes the format match to its end, and "0.00"
        // cannot pass for a longer one.
        for (const QString& cell : {QStringLiteral("B2=s:Resumen de pagos:0"), QStringLiteral("C3=n:1234.5:#,##0.00"),
                                    QStringLiteral("C4=n:20.25:0.00"), QStringLiteral("C5=n:-3000:#,##0.00"),
                                    QStringLiteral("B3=s:Pago 1:0")})
            QVERIFY2(out.contains(cell + QLatin1Char('\n')), qPrintable(cell + QLatin1Char('\n') + out));
        // The date is a serial day number shown as a date.
        QVERIFY2(out.contains(QRegularExpression(QStringLiteral("B7=n:46380(\\.0)?:dd/mm/yyyy\\n"))), qPrintable(out));
    }

    void xlsxOneSheetPerPage()
    {
        if (python().isEmpty())
            VGN_SKIP_MISSING("python3 (python3)");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("amounts.xlsx"));
        XlsxExporter exporter;
        exporter.settings().sheetPerPage = true;
        exporter.exportToFile(amounts(), path);
        int code = -1;
        const QString out = runPython(QString::fromLatin1(readXlsx), {path}, &code);
        QVERIFY2(code == 0, qPrintable(out));
        // The blank after the title matters: sheets split by page are named "Montos 1" and "Montos
        // 2", and both begin with this text.
        QCOMPARE(out.count(QLatin1String("SHEET Montos ")), 2);
        // Each sheet starts again from its own first row, so both have the merge at B2:C2 and
        // neither has the B9:C9 seen when the pages share a sheet.
        QVERIFY2(out.contains(QLatin1String("SHEET Montos 1 MERGES B2:C2")), qPrintable(out));
        QVERIFY2(out.contains(QLatin1String("SHEET Montos 2 MERGES B2:C2")), qPrintable(out));
    }

    // The list report: codes are numbers, names shared strings, the page header kept with its logo.
    void xlsxOfTheListReport()
    {
        if (python().isEmpty())
            VGN_SKIP_MISSING("python3 (python3)");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("list.xlsx"));
        XlsxExporter().exportToFile(listReport(60), path);
        int code = -1;
        const QString out = runPython(QString::fromLatin1(readXlsx), {path}, &code);
        QVERIFY2(code == 0, qPrintable(out));
        // The script counts the media files in the package, not the places where they are drawn,
        // so this asks for at least one picture and leaves the number open.
        QVERIFY2(out.contains(QRegularExpression(QStringLiteral("PICTURES [1-9]"))), qPrintable(out));
        // The cells are looked for by content alone, without references, so the layout of the list
        // can move without breaking the test. The code 60 must be a number (n), while names and
        // headings must be shared strings (s).
        for (const QString& rx : {QStringLiteral("=s:Compañía Andina de Servicios S.A.:"), QStringLiteral("=s:CÓDIGO:"),
                                  QStringLiteral("=n:60:0\\n"), QStringLiteral("=s:Plantilla número 60:")})
            QVERIFY2(out.contains(QRegularExpression(rx)), qPrintable(rx + QLatin1Char('\n') + out.left(3000)));
    }

    // Pictures drawn alike share their bytes, others keep their own: two logos of one size
    // on alternate pages, each read anew per page as a page header's is, and a copy drawn larger.
    void xlsxPicturesRepeatAsDrawn()
    {
        if (python().isEmpty())
            VGN_SKIP_MISSING("python3 (python3)");
        const QImage blue = QImage::fromData(vgn::testing::pngBytes({80, 50}, Qt::darkBlue));
        const QImage red = QImage::fromData(vgn::testing::pngBytes({80, 50}, Qt::red));
        PreparedReport r;
        for (int p = 0; p < 4; ++p) {
            PreparedPage page;
            PreparedObject logo;
            logo.kind = PreparedKind::Picture;
            logo.rect = QRectF(0, 0, 80, 50);
            // copy() gives each page pixel data of its own, so equal pictures have to be
            // recognised by what they hold; comparing shared image data would find no match.
            logo.image = (p % 2 ? red : blue).copy(); // a picture of its own, as every page decodes
            page.objects.push_back(logo);
            // The last page also gets its red logo at 160 by 100, twice the size. The object was
            // already copied into the page, so changing the rectangle here leaves the first one as
            // it was.
            if (p == 3) {
                logo.rect = QRectF(200, 0, 160, 100);
                page.objects.push_back(logo);
            }
            page.objects.push_back(memo(QStringLiteral("Página %1").arg(p + 1), QRectF(100, 10, 100, 20)));
            r.pages.push_back(page);
        }
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("logos.xlsx"));
        XlsxExporter().exportToFile(r, path);
        int code = -1;
        const QString out = runPython(QString::fromLatin1(readXlsxPictures), {path}, &code);
        QVERIFY2(code == 0, qPrintable(out));
        QStringList digests;
        // Each line is "column,row digest"; the part after the first blank is the digest, kept in
        // drawing order.
        for (const QString& line : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            digests << line.section(QLatin1Char(' '), 1);
        // Four pages with a logo each and the larger copy on the last make five. Entries 0 and 2
        // are the blue ones, 1 and 3 the red, and 4 is the enlarged red.
        QCOMPARE(digests.size(), 5);
        QCOMPARE(digests[2], digests[0]);
        QCOMPARE(digests[3], digests[1]);
        QVERIFY2(digests[0] != digests[1], qPrintable(out));
        // Entry 4 comes from the same red image as entry 1, yet its bytes must differ, because it
        // is drawn at another size.
        QVERIFY2(digests[4] != digests[1] && digests[4] != digests[0], qPrintable(out));
    }

    // Memos alike but for their frame's width keep each its own border weight, whichever of
    // them comes first.
    void xlsxFramesKeepTheirWeight()
    {
        if (python().isEmpty())
            VGN_SKIP_MISSING("python3 (python3)");
        PreparedReport r;
        PreparedPage page;
        // The widths go 1, 3, 2 and 1 again. If the width were left out when equal styles are
        // matched, the later memos would take the border of the first; the last one shows that a
        // width met before finds its own style again.
        const std::pair<const char*, double> widths[] = {{"Fino", 1}, {"Grueso", 3}, {"Medio", 2}, {"Otro fino", 1}};
        for (int i = 0; i < int(std::size(widths)); ++i) {
            PreparedObject framed = memo(QString::fromLatin1(widths[i].first), QRectF(40, 40 + 30 * i, 150, 20), FrameAll);
            framed.frameWidth = widths[i].second;
            page.objects.push_back(framed);
        }
        r.pages.push_back(page);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("frames.xlsx"));
        XlsxExporter().exportToFile(r, path);
        int code = -1;
        const QString out = runPython(QString::fromLatin1(readXlsxBorders), {path}, &code);
        QVERIFY2(code == 0, qPrintable(out));
        // The script goes through the cells in sheet order, and the memos stand one below the
        // other 30 apart, so the lines come in the order of `widths`. Being 20 high, they leave a
        // gap of 10 and share no border.
        QCOMPARE(out.split(QLatin1Char('\n'), Qt::SkipEmptyParts),
                 (QStringList{QStringLiteral("Fino=thin"), QStringLiteral("Grueso=thick"), QStringLiteral("Medio=medium"),
                              QStringLiteral("Otro fino=thin")}));
    }

    // LibreOffice reports a damaged package on the console and converts nothing.
    void xlsxOpensInLibreOffice()
    {
        const QString office = QStandardPaths::findExecutable(QStringLiteral("soffice"));
        if (office.isEmpty())
            VGN_SKIP_MISSING("soffice (libreoffice-calc-nogui)");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("amounts.xlsx"));
        XlsxExporter().exportToFile(amounts(), path);
        QProcess p;
        p.setWorkingDirectory(dir.path());
        // A profile inside the temporary directory keeps this run apart from the user's own
        // LibreOffice; with a shared profile, an instance already running could take over the
        // command.
        p.start(office, {QStringLiteral("-env:UserInstallation=file://") + dir.filePath(QStringLiteral("profile")),
                         QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("csv"),
                         QStringLiteral("--outdir"), dir.path(), path});
        // Three minutes, because a start with a new profile first has to create it.
        QVERIFY(p.waitForFinished(180000));
        const QString log = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
        // The exit code is not looked at; the console text is searched instead, along with the
        // result file below.
        QVERIFY2(!log.contains(QLatin1String("repair"), Qt::CaseInsensitive) &&
                     !log.contains(QLatin1String("Error"), Qt::CaseInsensitive),
                 qPrintable(log));
        // The converter names its output after the input file, so amounts.xlsx becomes amounts.csv
        // in the --outdir directory.
        QFile csv(dir.filePath(QStringLiteral("amounts.csv")));
        QVERIFY2(csv.open(QIODevice::ReadOnly), qPrintable(log));
        const QByteArray text = csv.readAll();
        // The amount may be written as displayed, in quotes because of its comma, or as the plain
        // number; both show that the cell was read as 1234.5.
        QVERIFY2(text.contains("Pago 1,\"1,234.50\"") || text.contains("Pago 1,1234.5"), text.constData());
    }

    // More columns than a sheet holds: a clear refusal before anything is written.
    void tooManyColumnsAreRefused()
    {
        PreparedReport r;
        PreparedPage page;
        // Each memo is 3 wide and starts 7 after the one before, so none touch. 8200 memos with
        // 8199 gaps between them need 16399 columns, just over the 16384 of a sheet. The first
        // starts at 0, so no margin column is added.
        for (int i = 0; i < 8200; ++i)
            page.objects.push_back(memo(QStringLiteral("x"), QRectF(i * 7.0, 0, 3, 10)));
        r.pages.push_back(page);
        for (Exporter* e : std::initializer_list<Exporter*>{new XlsxExporter, new XmlSpreadsheetExporter}) {
            // Takes ownership at once, so the exporter is deleted on each way out of the loop
            // body, a failed check included.
            std::unique_ptr<Exporter> exporter(e);
            QTemporaryDir dir;
            const QString path = dir.filePath(QStringLiteral("wide.") + exporter->format());
            try {
                exporter->exportToFile(r, path);
                QFAIL("wrote a sheet no program opens");
            } catch (const ExportError& error) {
                QVERIFY2(error.text().contains(QLatin1String("needs 16399 columns")), error.what());
            }
            // Not even an empty or partly written file may be left behind.
            QVERIFY(!QFile::exists(path));
        }
    }

    // Reads the document in one forward pass, collecting what the checks at the end need. The
    // attributes are looked up by namespace, so the prefix the exporter chose for them does not
    // matter.
    void xmlSpreadsheetParses()
    {
        const QByteArray bytes = XmlSpreadsheetExporter().exportToBytes(amounts());
        QXmlStreamReader x(bytes);
        const QString ss = QStringLiteral("urn:schemas-microsoft-com:office:spreadsheet");
        QString author, mergedHeader, styleOfFirstAmount;
        QStringList numbers, strings;
        QHash<QString, QString> formats; // style id → number format
        int rows = 0, worksheets = 0;
        // Used twice over: while the styles are read it is the ID of the Style being read, under
        // which its NumberFormat is stored; later it is the style of the current Cell, which the
        // Data inside it belongs to.
        QString style;
        bool sawProgId = false;
        while (!x.atEnd()) {
            x.readNext();
            if (x.isProcessingInstruction() && x.processingInstructionTarget() == QLatin1String("mso-application"))
                sawProgId = x.processingInstructionData().contains(QLatin1String("Excel.Sheet"));
            if (!x.isStartElement())
                continue;
            const auto name = x.name();
            if (name == QLatin1String("Author"))
                author = x.readElementText();
            else if (name == QLatin1String("Worksheet"))
                ++worksheets;
            else if (name == QLatin1String("Style"))
                style = x.attributes().value(ss, QStringLiteral("ID")).toString();
            else if (name == QLatin1String("NumberFormat"))
                formats.insert(style, x.attributes().value(ss, QStringLiteral("Format")).toString());
            else if (name == QLatin1String("Row"))
                ++rows;
            else if (name == QLatin1String("Cell")) {
                style = x.attributes().value(ss, QStringLiteral("StyleID")).toString();
                // Only the first merge is kept. MergeAcross counts the columns added to the cell's
                // own, so the header over two columns has "1".
                if (x.attributes().hasAttribute(ss, QStringLiteral("MergeAcross")) && mergedHeader.isEmpty())
                    mergedHeader = x.attributes().value(ss, QStringLiteral("MergeAcross")).toString();
            } else if (name == QLatin1String("Data")) {
                const QString type = x.attributes().value(ss, QStringLiteral("Type")).toString();
                const QString value = x.readElementText();
                if (type == QLatin1String("Number")) {
                    // The first number met is the 1,234.50 of the first page, the one exported
                    // with a value and a display format; its style must lead to the grouped
                    // format.
                    if (numbers.isEmpty())
                        styleOfFirstAmount = style;
                    numbers << value;
                } else if (type == QLatin1String("String")) {
                    strings << value;
                }
            }
        }
        QVERIFY2(!x.hasError(), qPrintable(x.errorString()));
        QVERIFY(sawProgId);
        QCOMPARE(author, QStringLiteral("FastReport"));
        QCOMPARE(worksheets, 1); // no split
        QCOMPARE(mergedHeader, QStringLiteral("1"));
        // The pages are alike, so the first three numbers, taken row by row, are enough. They are
        // stored as plain values, without grouping or padding zeros.
        QCOMPARE(numbers.mid(0, 3), (QStringList{QStringLiteral("1234.5"), QStringLiteral("20.25"), QStringLiteral("-3000")}));
        QCOMPARE(formats.value(styleOfFirstAmount), QStringLiteral("#,##0.00"));
        QCOMPARE(strings.count(QStringLiteral("Resumen de pagos")), 2);
        // Each of the two pages has five rows with content: the header, three payments and the
        // date. Those make 10, so more than 10 means that empty rows were written as well.
        QVERIFY(rows > 10); // empty lines between the pages are kept
    }

    // A layout's font name or text with markup comes out as text.
    void xmlSpreadsheetEscapesEverything()
    {
        PreparedReport r = amounts();
        // The quote and "/>" would end the attribute and its element if written unescaped, and the
        // rest would become markup of its own.
        r.pages[0].objects[0].font.family = QStringLiteral("Arial\"/><script>alert(1)</script>");
        // The text already holds "&amp;", which must come back as those five characters and not as
        // a single "&". The character \x01 is not allowed in XML 1.0 even when escaped, so the
        // expected text below is without it.
        r.pages[0].objects[0].text = QStringLiteral("<b>&amp;</b>\x01");
        const QByteArray bytes = XmlSpreadsheetExporter().exportToBytes(r);
        // Searched in the raw bytes, since the parser would give the escaped font name back with
        // its original characters.
        QVERIFY(!bytes.contains("<script>"));
        QXmlStreamReader x(bytes);
        QStringList texts;
        while (!x.atEnd())
            if (x.readNext() == QXmlStreamReader::StartElement && x.name() == QLatin1String("Data"))
                texts << x.readElementText();
        // The reader also stops at an error, so without this check a broken document would look
        // like a short one.
        QVERIFY2(!x.hasError(), qPrintable(x.errorString()));
        QVERIFY(texts.contains(QStringLiteral("<b>&amp;</b>")));
    }
};

// As the class is declared in this .cpp file, its .moc file has to be included after it for the
// Q_OBJECT members to be defined.
QTEST_MAIN(ExportSpreadsheetsTest)
#include "export_spreadsheets_test.moc"
