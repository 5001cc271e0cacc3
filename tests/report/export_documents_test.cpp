// The document exports read back: DOCX (the header text in the same table rows as the logo,
// which floats anchored to the page instead of standing in the text; lines and shapes as
// drawings; the paper size), HTML (every text escaped, each line where the PDF draws it, round
// rectangles and diagonals as SVG) and the format table.
#include "layout_fixtures.h"

#include "report/export/DocxExporter.h"
#include "report/export/Exporter.h"
#include "report/export/HtmlExporter.h"
#include "report/layout/ReportPreparer.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace vgn::report;

namespace {

// Builds prepared reports in two ways and reads back what the exporters make of them. Laid-out
// list data goes through ReportPreparer for the DOCX header check, while a page put together by
// hand gives the shape and HTML checks positions that can be worked out on paper. DOCX output is
// opened by a Python child process, which needs it as a closed file on disk; HTML is searched as a
// string in memory. The format table needs no report at all.
PreparedReport listReport(int rows)
{
    vgn::testing::ListReport fixture(rows);
    return ReportPreparer(fixture.report).prepare();
}

// Sets no text, frame or fill, so whatever an exporter draws for it comes from the kind name and
// the rectangle alone.
PreparedObject shape(const QString& kind, const QRectF& rect)
{
    PreparedObject o;
    o.kind = PreparedKind::Shape;
    o.shape = kind;
    o.rect = rect;
    return o;
}

// A caption in a framed cell 4 mm high, a round rectangle and a diagonal.
PreparedReport drawing()
{
    // The expected numbers in the HTML and DOCX checks are worked out from these rectangles, so
    // moving or resizing an object here means changing them too.
    PreparedReport r;
    PreparedPage page;
    PreparedObject caption;
    caption.text = QStringLiteral("CÓDIGO");
    // Text and lines are set separately because layout, which normally breaks the text into lines,
    // is bypassed here.
    caption.lines = {caption.text};
    caption.rect = QRectF(40, 40, 120, 15.1);
    caption.frameSides = FrameAll;
    caption.vAlign = VAlign::Center;
    caption.lineHeight = 13;
    page.objects.push_back(caption);
    page.objects.push_back(shape(QStringLiteral("skRoundRectangle"), QRectF(40, 80, 100, 50)));
    page.objects.push_back(shape(QStringLiteral("skDiagonal1"), QRectF(160, 80, 100, 50)));
    r.pages.push_back(page);
    return r;
}

} // namespace

class ExportDocumentsTest : public QObject
{
    Q_OBJECT

private slots:
    // Covers upper-case extensions, aliases such as jpg and htm, and two extensions that share one
    // format. Unknown or absent extensions give an empty name.
    void formatTable_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("format");
        QTest::newRow("pdf") << "a/list.PDF" << "pdf";
        QTest::newRow("jpg") << "list.jpg" << "jpeg";
        QTest::newRow("htm") << "list.htm" << "html";
        QTest::newRow("xml spreadsheet") << "list.xml" << "xml";
        QTest::newRow("dot-matrix") << "list.prn" << "prn";
        QTest::newRow("dot-matrix txt") << "list.txt" << "prn";
        QTest::newRow("unknown") << "list.tiff" << "";
        QTest::newRow("none") << "list" << "";
    }
    void formatTable()
    {
        QFETCH(QString, path);
        QFETCH(QString, format);
        QCOMPARE(Exporter::formatForPath(path), format);
        // An empty name stands for no exporter, so create() is tried just for the known ones and
        // must return an exporter that reports the same name.
        if (!format.isEmpty())
            QCOMPARE(Exporter::create(format)->format(), format);
        // The order is compared as well as the content, so adding or moving a format means editing
        // this list.
        QCOMPARE(Exporter::formats(), (QStringList{"pdf", "png", "jpeg", "bmp", "csv", "html", "xlsx", "docx", "xml", "prn"}));
    }

    // The script works in EMU, 635 to a twip: a top margin of 567 twips is 360045 EMU, plus 20
    // twips (12700 EMU) for the opening paragraph. Row heights are added until the row with the
    // company's name, whose top must then fall within the logo's height.
    void docxHeaderTextStandsBesideTheLogo()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("list.docx"));
        DocxExporter().exportToFile(listReport(3), path);
        // The logo is anchored to the page at its own place; the company's name is in the first
        // table, whose rows start above the logo's bottom edge.
        const char* script = R"(
import sys, zipfile, xml.dom.minidom as M
z = zipfile.ZipFile(sys.argv[1])
d = M.parseString(z.read('word/document.xml'))
assert not d.getElementsByTagName('wp:inline'), 'an inline picture pushes the text'
anchors = d.getElementsByTagName('wp:anchor')
pics = [a for a in anchors if a.getElementsByTagName('pic:pic')]
assert pics, 'no anchored picture'
logo = pics[0]
top = int(logo.getElementsByTagName('wp:positionV')[0].getElementsByTagName('wp:posOffset')[0].firstChild.data)
height = int(logo.getElementsByTagName('wp:extent')[0].getAttribute('cy'))
table = d.getElementsByTagName('w:tbl')[0]
text = ''.join(t.firstChild.data for t in table.getElementsByTagName('w:t') if t.firstChild)
assert 'Compañía Andina de Servicios S.A.' in text, text[:200]
rows = table.getElementsByTagName('w:tr')
margin = d.getElementsByTagName('w:pgMar')[0]
y = int(margin.getAttribute('w:top')) * 635 + 20 * 635  # the top margin and the page's opening paragraph (1 pt)
assert 500 < int(margin.getAttribute('w:top')) < 600, 'not the layout margin of 10 mm'  # 567 twips
for row in rows:
    cells = ''.join(t.firstChild.data for t in row.getElementsByTagName('w:t') if t.firstChild)
    if 'Compañía' in cells:
        break
    y += int(row.getElementsByTagName('w:trHeight')[0].getAttribute('w:val')) * 635
assert top <= y < top + height, (top, y, height)
size = d.getElementsByTagName('w:pgSz')[0]
assert (size.getAttribute('w:w'), size.getAttribute('w:h')) == ('12240', '15840'), 'not US Letter'
print('ok')
)";
        QProcess p;
        // With -c the path becomes sys.argv[1]. The wait returns false on a timeout and also when
        // the interpreter cannot start, so both fail here.
        p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(script), path});
        QVERIFY(p.waitForFinished(60000));
        // A failed assert prints its traceback to the error stream; joining both streams puts it
        // in the test's failure message.
        const QString out = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
        QVERIFY2(out.trimmed() == QLatin1String("ok"), qPrintable(out));
    }

    void docxDrawsShapesAndLines()
    {
        const QByteArray bytes = DocxExporter().exportToBytes(drawing());
        QVERIFY(!bytes.isEmpty());
        QTemporaryDir dir;
        QFile f(dir.filePath(QStringLiteral("d.docx")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        // Closing flushes the package to disk before the other process opens it by name.
        f.close();
        QProcess p;
        p.start(QStringLiteral("/usr/bin/python3"),
                {QStringLiteral("-c"), QStringLiteral("import sys, zipfile\nd = zipfile.ZipFile(sys.argv[1]).read('word/document.xml')\n"
                                                      "print(d.count(b'<wps:wsp'), b'prst=\"roundRect\"' in d, b'prst=\"line\"' in d)"),
                 f.fileName()});
        QVERIFY(p.waitForFinished(60000));
        // Two shapes are the round rectangle and the diagonal; the framed caption must not become
        // a third.
        QCOMPARE(QString::fromUtf8(p.readAllStandardOutput()).trimmed(), QStringLiteral("2 True True"));
    }

    // The caption's line lies inside its 4 mm cell as the PDF draws it; frames do not move it.
    void htmlPlacesTextAsThePdfDoes()
    {
        // Left 2 and width 116 come from the 120 wide cell less 2 on either side. Just the top is
        // captured, since it depends on the vertical centring.
        const QString html = QString::fromUtf8(HtmlExporter().exportToBytes(drawing()));
        const QRegularExpression line(QStringLiteral(
            "<div class=\"l\" style=\"left:2.00px;top:([0-9.]+)px;width:116.00px;height:13.00px;line-height:13.00px;[^\"]*\">CÓDIGO</div>"));
        const auto m = line.match(html);
        QVERIFY2(m.hasMatch(), qPrintable(html));
        // Centring leaves half of the spare height above the line: (15.1 - 13) / 2 = 1.05,
        // measured from the cell's top and not from the page's.
        QCOMPARE(m.captured(1).toDouble(), (15.1 - 13) / 2);
        QVERIFY(html.contains(QLatin1String("<div class=\"f\" style=\"border-left:1.00px solid #000000;")));
        // The radius of 12.5 is a quarter of the 50 high side.
        QVERIFY(html.contains(QRegularExpression(QStringLiteral("<svg[^>]*><rect width=\"100.00\" height=\"50.00\" rx=\"12.50\" ry=\"12.50\""))));
        // Coordinates are relative to the shape's own box, so the line runs from its bottom left
        // (0, 50) to its top right (100, 0).
        QVERIFY(html.contains(QLatin1String("<line x1=\"0.00\" y1=\"50.00\" x2=\"100.00\" y2=\"0.00\"")));
    }

    void htmlFillsGradientsAndShadows()
    {
        PreparedReport r = drawing();
        // A reference into the page, so the changes below reach the report that is exported.
        PreparedObject& caption = r.pages[0].objects[0];
        caption.gradient = GradientStyle::Vertical;
        caption.gradientStart = QColor(0xFF, 0, 0);
        caption.gradientEnd = QColor(0, 0, 0xFF);
        caption.dropShadow = true;
        caption.shadowWidth = 3;
        const QString html = QString::fromUtf8(HtmlExporter().exportToBytes(r));
        // Width 3 gives the shadow's offset both across and down. Its colour is not set above, so
        // black is the default.
        QVERIFY(html.contains(QLatin1String("background:linear-gradient(to bottom,#ff0000,#0000ff);box-shadow:3.00px 3.00px 0 #000000;")));
    }

    void htmlEscapesEverything()
    {
        PreparedReport r = drawing();
        r.title = QStringLiteral("</title><script>alert(1)</script>");
        PreparedObject& caption = r.pages[0].objects[0];
        // A font name lands inside a quoted CSS value within an attribute, where entity escaping
        // is not enough; the characters that could end either must be dropped.
        caption.font.family = QStringLiteral("Arial'}</style><script>alert(2)</script>");
        // The lines are replaced and the text is left alone, because the page is drawn from the
        // lines.
        caption.lines = {QStringLiteral("<img src=x onerror=alert(3)> & \"q\"")};
        const QString html = QString::fromUtf8(HtmlExporter().exportToBytes(r));
        QVERIFY2(!html.contains(QLatin1String("<script")), qPrintable(html));
        QVERIFY(!html.contains(QLatin1String("<img src=x")));
        QVERIFY(html.contains(QLatin1String("&lt;img src=x onerror=alert(3)&gt; &amp; ")));
        // Letters and digits survive while quotes, braces, slashes and brackets go, which leaves
        // one harmless unknown family with sans-serif to fall back on.
        QVERIFY(html.contains(QLatin1String("font-family:'Arialstylescriptalert2script',sans-serif")));
        // Empty boxes are closed explicitly: HTML reads <div/> as an opening tag.
        QVERIFY(!html.contains(QLatin1String("<div class=\"f\" style=\"border-left:1.00px solid #000000;border-right:1.00px solid "
                                             "#000000;border-top:1.00px solid #000000;border-bottom:1.00px solid #000000;\"/>")));
    }
};

// The moc include after this line is needed because the Q_OBJECT class is declared in a .cpp file;
// without it the slots would not be found as tests.
QTEST_MAIN(ExportDocumentsTest)
#include "export_documents_test.moc"
