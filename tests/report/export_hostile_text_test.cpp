// Hostile texts from data (a template name that is a formula, printer escapes, characters XML
// cannot hold, literal spreadsheet escapes) exported in every text-bearing format and read back
// by other programs: LibreOffice Calc for CSV, XLSX and the XML spreadsheet, Python's zipfile
// and expat parser for the XML parts (which refuse what is not well-formed), raw bytes for the
// dot-matrix text. Each row says what a reader must see.
#include "report/export/CsvExporter.h"
#include "report/export/ExportError.h"
#include "report/export/Exporter.h"
#include "report/export/XmlText.h"
#include "report/export/ZipPackage.h"
#include "report/layout/PreparedReport.h"

#include "Figures.h"
#include "SkipMissing.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace vgn::report;

namespace {

PreparedObject memo(const QString& text, const QRectF& rect)
{
    PreparedObject o;
    o.text = text;
    o.lines = text.split(QLatin1Char('\n'));
    o.rect = rect;
    return o;
}

PreparedObject amount(double value, const QString& shown, const QRectF& rect)
{
    PreparedObject o = memo(shown, rect);
    o.value = value;
    return o;
}

// A row "Nombre" and the hostile text, then a row of two negative amounts the layout computed,
// and a text that only looks like an amount. The hostile text is the report's title as well.
PreparedReport hostileReport(const QString& text)
{
    PreparedReport r;
    r.title = text;
    PreparedPage page;
    page.objects.push_back(memo(QStringLiteral("Nombre"), QRectF(40, 40, 100, 20)));
    page.objects.push_back(memo(text, QRectF(140, 40, 400, 20)));
    page.objects.push_back(amount(-5, QStringLiteral("-5"), QRectF(40, 80, 100, 20)));
    page.objects.push_back(amount(-1.5, QStringLiteral("-1.5"), QRectF(140, 80, 100, 20)));
    r.pages.push_back(page);
    return r;
}

QString python()
{
    return QStandardPaths::findExecutable(QStringLiteral("python3"));
}

QString office()
{
    return QStandardPaths::findExecutable(QStringLiteral("soffice"));
}

// Prints a JSON list of [type, formula, text] for every cell or text run of the file, reading
// each format as its own readers do: every XML part through expat (which refuses what is not
// well-formed), SpreadsheetML strings with their _xHHHH_ escapes decoded as Excel decodes them,
// the dot-matrix bytes refused when they hold a control code other than CR, LF and FF.
const char* reader = R"(
import sys, json, re, zipfile, xml.etree.ElementTree as ET
kind, path = sys.argv[1], sys.argv[2]
cells = []
def xstring(s):
    return re.sub(r'_x([0-9A-Fa-f]{4})_', lambda m: chr(int(m.group(1), 16)), s)
if kind in ('xlsx', 'docx'):
    z = zipfile.ZipFile(path)
    assert z.testzip() is None
    parts = {n: ET.fromstring(z.read(n)) for n in z.namelist() if n.endswith('.xml') or n.endswith('.rels')}
if kind == 'xlsx':
    m = '{http://schemas.openxmlformats.org/spreadsheetml/2006/main}'
    shared = [xstring(''.join(t.text or '' for t in si.iter(m + 't'))) for si in parts['xl/sharedStrings.xml'].findall(m + 'si')]
    for c in parts['xl/worksheets/sheet1.xml'].iter(m + 'c'):
        v = c.find(m + 'v')
        if v is not None:
            cells.append([c.get('t', 'n'), c.find(m + 'f') is not None, shared[int(v.text)] if c.get('t') == 's' else v.text])
elif kind == 'docx':
    w = '{http://schemas.openxmlformats.org/wordprocessingml/2006/main}'
    for p in parts['word/document.xml'].iter(w + 'p'):
        text = ''.join(t.text or '' for t in p.iter(w + 't'))
        if text:
            cells.append(['s', False, text])
elif kind == 'xml':
    ss = '{urn:schemas-microsoft-com:office:spreadsheet}'
    for d in ET.parse(path).getroot().iter(ss + 'Data'):
        cells.append([d.get(ss + 'Type'), False, d.text or ''])
elif kind == 'html':
    for e in ET.parse(path).getroot().iter('div'):
        if e.get('class') == 'l':
            cells.append(['s', False, e.text or ''])
    cells.append(['title', False, ET.parse(path).getroot().find('head/title').text or ''])
elif kind == 'prn':
    data = open(path, 'rb').read()
    bad = sorted(set(b for b in data if (b < 32 and b not in (10, 12, 13)) or b == 127))
    assert not bad, 'control bytes %r' % bad
    for line in data.decode('cp850').replace('\f', '').split('\r\n'):
        cells += [['s', False, part] for part in re.split(r'  +', line.strip()) if part]
elif kind == 'calc-ods':
    o = '{urn:oasis:names:tc:opendocument:xmlns:office:1.0}'
    t = '{urn:oasis:names:tc:opendocument:xmlns:text:1.0}'
    tb = '{urn:oasis:names:tc:opendocument:xmlns:table:1.0}'
    def text(e):
        out = e.text or ''
        for child in e:
            if child.tag == t + 's':
                out += ' ' * int(child.get(t + 'c', '1'))
            elif child.tag == t + 'tab':
                out += '\t'
            else:
                out += text(child)
            out += child.tail or ''
        return out
    content = ET.fromstring(zipfile.ZipFile(path).read('content.xml'))
    for c in content.iter(tb + 'table-cell'):
        if c.get(o + 'value-type'):
            cells.append([c.get(o + 'value-type'), c.get(tb + 'formula') is not None,
                          '\n'.join(text(p) for p in c.iter(t + 'p'))])
elif kind == 'calc-csv':
    import csv
    for row in csv.reader(open(path, encoding='utf-8', newline='')):
        cells += [['s', False, v] for v in row if v]
print(json.dumps(cells))
)";

struct Cell
{
    QString type;
    bool formula = false;
    QString text;
};

QList<Cell> readBack(const QString& kind, const QString& path, QString* log)
{
    QProcess p;
    p.start(python(), {QStringLiteral("-c"), QString::fromLatin1(reader), kind, path});
    p.waitForFinished(60000);
    *log = QString::fromUtf8(p.readAllStandardError());
    QList<Cell> cells;
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return cells;
    for (const QJsonValue& v : QJsonDocument::fromJson(p.readAllStandardOutput()).array()) {
        const QJsonArray a = v.toArray();
        cells.push_back({a[0].toString(), a[1].toBool(), a[2].toString()});
    }
    return cells;
}

// Calc opens the file and saves it again: CSV as OpenDocument (so the cell types and formulas
// show, with no escapes of its own), the spreadsheets as UTF-8 CSV (a row Calc could not read
// is missing).
QString convertWithCalc(const QString& path, const QString& to, QString* log)
{
    const QFileInfo in(path);
    QProcess p;
    p.start(office(),
            {QStringLiteral("-env:UserInstallation=file://") + in.absolutePath() + QStringLiteral("/profile"),
             QStringLiteral("--headless"), QStringLiteral("--convert-to"),
             to == QLatin1String("csv") ? QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1") : to,
             QStringLiteral("--outdir"), in.absolutePath() + QStringLiteral("/calc"), path});
    p.waitForFinished(180000);
    *log = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    return in.absolutePath() + QStringLiteral("/calc/") + in.completeBaseName() + QLatin1Char('.') + to;
}

// The export must take the text: its refusal (returned) fails the row, as a reader's would.
QString exportHostile(const QString& format, const QString& text, const QString& path)
{
    try {
        Exporter::create(format)->exportToFile(hostileReport(text), path);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return QString();
}

QString show(const QList<Cell>& cells)
{
    QStringList out;
    for (const Cell& c : cells)
        out << QStringLiteral("%1%2:%3").arg(c.type, c.formula ? QStringLiteral("=") : QString(), c.text);
    return out.join(QLatin1String(" | "));
}

struct Hostile
{
    const char* name;
    QString text;
    QString csv; // what Calc shows for the CSV cell
    QString prn; // what the dot-matrix page prints
    QString xml; // what a reader of XLSX, the XML spreadsheet, DOCX and HTML gets
};

QString u(const char16_t* s)
{
    return QString::fromUtf16(s);
}

const std::vector<Hostile>& hostileTexts()
{
    static const QString link = QStringLiteral("=HYPERLINK(\"http://x.example/\",\"clic\")");
    static const std::vector<Hostile> table = {
        {"formula", link, QLatin1Char('\'') + link, link, link},
        {"plus", QStringLiteral("+1+1"), QStringLiteral("'+1+1"), QStringLiteral("+1+1"),
         QStringLiteral("+1+1")},
        {"minus", QStringLiteral("-2+3+cmd"), QStringLiteral("'-2+3+cmd"), QStringLiteral("-2+3+cmd"),
         QStringLiteral("-2+3+cmd")},
        {"at", QStringLiteral("@SUM(1;2)"), QStringLiteral("'@SUM(1;2)"), QStringLiteral("@SUM(1;2)"),
         QStringLiteral("@SUM(1;2)")},
        {"blank then formula", QStringLiteral("  =1+1"), QStringLiteral("'  =1+1"), QStringLiteral("=1+1"),
         QStringLiteral("  =1+1")},
        {"tab then formula", QStringLiteral("\t=1+1"), QStringLiteral("' =1+1"), QStringLiteral("=1+1"),
         QStringLiteral("\t=1+1")},
        {"printer escape", u(u"\x1b%-12345X@PJL JOB\x07"), QStringLiteral(" %-12345X@PJL JOB "),
         QStringLiteral("%-12345X@PJL JOB"), QStringLiteral("%-12345X@PJL JOB")},
        {"eight-bit escape",
         u(u"\x9B"
           "2J"),
         QStringLiteral("?2J"), QStringLiteral("2J"),
         u(u"\x9B"
           "2J")},
        {"arrows", u(u"\x2190\x263A\x266A"), QStringLiteral("???"), QStringLiteral("???"),
         u(u"\x2190\x263A\x266A")},
        {"noncharacters",
         u(u"a\xFFFE"
           "b\xFFFF"
           "c"),
         QStringLiteral("a?b?c"), QStringLiteral("abc"), QStringLiteral("abc")},
        {"lone surrogate",
         u(u"d\xD800"
           "e\xDC00"
           "f"),
         QStringLiteral("d?e?f"), QStringLiteral("def"), QStringLiteral("def")},
        {"format mark", u(u"g\x202Eh"), QStringLiteral("gh"), QStringLiteral("gh"), u(u"g\x202Eh")},
        {"escape of A", QStringLiteral("_x0041_"), QStringLiteral("_x0041_"), QStringLiteral("_x0041_"),
         QStringLiteral("_x0041_")},
        {"escape of CR", QStringLiteral("a_x000D_b"), QStringLiteral("a_x000D_b"),
         QStringLiteral("a_x000D_b"), QStringLiteral("a_x000D_b")},
        {"escaped escape", QStringLiteral("_x005F_x0041_"), QStringLiteral("_x005F_x0041_"),
         QStringLiteral("_x005F_x0041_"), QStringLiteral("_x005F_x0041_")},
    };
    return table;
}

} // namespace

class ExportHostileTextTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (python().isEmpty())
            VGN_SKIP_MISSING("python3 (python3)");
    }
    // A row that fails is a hostile text that got through: a live formula, a control code
    // sent on, a file a reader refuses or a text read back as another.
    void cleanupTestCase()
    {
        vgn::testing::reportFigure(QStringLiteral("hostile export texts tried: %1, got through: %2")
                                       .arg(tried_)
                                       .arg(tried_ - held_));
    }

    void hostileTextReadsBack_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        for (const Hostile& h : hostileTexts())
            for (const char* format : {"csv", "prn", "xlsx", "xml", "docx", "html"}) {
                const QString f = QLatin1String(format);
                const QString expected = f == QLatin1String("csv")   ? h.csv
                                         : f == QLatin1String("prn") ? h.prn
                                                                     : h.xml;
                QTest::addRow("%s %s", format, h.name) << f << h.text << expected;
            }
    }
    void hostileTextReadsBack()
    {
        QFETCH(QString, format);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        if (format == QLatin1String("csv") && office().isEmpty())
            VGN_SKIP_MISSING("soffice (libreoffice-calc-nogui)");
        ++tried_;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("hostile.") + format);
        const QString refused = exportHostile(format, text, path);
        QVERIFY2(refused.isEmpty(), qPrintable(refused));

        QString log;
        QList<Cell> cells;
        if (format == QLatin1String("csv")) {
            cells = readBack(QStringLiteral("calc-ods"), convertWithCalc(path, QStringLiteral("ods"), &log),
                             &log);
        } else {
            cells = readBack(format, path, &log);
        }
        QVERIFY2(!cells.isEmpty(), qPrintable(log));
        const auto found =
            std::find_if(cells.begin(), cells.end(), [&](const Cell& c) { return c.text == expected; });
        QVERIFY2(found != cells.end(),
                 qPrintable(QStringLiteral("expected «%1» in %2").arg(expected, show(cells))));
        // A spreadsheet holds the text as text and the amounts as numbers.
        if (format == QLatin1String("csv") || format == QLatin1String("xlsx") ||
            format == QLatin1String("xml")) {
            const QStringList numeric = {QStringLiteral("n"), QStringLiteral("Number"),
                                         QStringLiteral("float")};
            QVERIFY2(!found->formula && !numeric.contains(found->type), qPrintable(show(cells)));
            for (const QString& n : {QStringLiteral("-5"), QStringLiteral("-1.5")})
                QVERIFY2(std::any_of(cells.begin(), cells.end(),
                                     [&](const Cell& c) { return c.text == n && numeric.contains(c.type); }),
                         qPrintable(n + QLatin1String(" is no number: ") + show(cells)));
        }
        if (format == QLatin1String("html"))
            QCOMPARE(cells.back().text, expected); // the title as well
        ++held_;
    }

    // Calc as a second reader of the spreadsheets: it drops a row it cannot parse, and decodes
    // "_x000D_" in XLSX strings, which the export must have escaped.
    void calcReadsSpreadsheetsBack_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        for (const Hostile& h : hostileTexts())
            for (const char* format : {"xlsx", "xml"})
                QTest::addRow("%s %s", format, h.name) << QString::fromLatin1(format) << h.text << h.xml;
    }
    void calcReadsSpreadsheetsBack()
    {
        QFETCH(QString, format);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        if (office().isEmpty())
            VGN_SKIP_MISSING("soffice (libreoffice-calc-nogui)");
        ++tried_;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("hostile.") + format);
        const QString refused = exportHostile(format, text, path);
        QVERIFY2(refused.isEmpty(), qPrintable(refused));
        QString log;
        const QList<Cell> cells =
            readBack(QStringLiteral("calc-csv"), convertWithCalc(path, QStringLiteral("csv"), &log), &log);
        const QStringList texts = [&] {
            QStringList t;
            for (const Cell& c : cells)
                t << c.text;
            return t;
        }();
        QVERIFY2(texts.contains(expected),
                 qPrintable(QStringLiteral("expected «%1» in %2 %3").arg(expected, show(cells), log)));
        QVERIFY2(texts.contains(QStringLiteral("-5")) && texts.contains(QStringLiteral("-1.5")),
                 qPrintable(show(cells)));
        ++held_;
    }

    // The last line of defence: a part that is not well-formed makes the export fail, naming it.
    void brokenPartsAreErrors_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::newRow("control code") << QByteArray("<a>x\x01y</a>");
        QTest::newRow("noncharacter") << QByteArray("<a>x\xEF\xBF\xBEy</a>");
        QTest::newRow("surrogate half") << QByteArray("<a>\xED\xA0\x80</a>");
        QTest::newRow("unclosed") << QByteArray("<a><b></a>");
    }
    void brokenPartsAreErrors()
    {
        QFETCH(QByteArray, xml);
        ZipPackage zip;
        zip.add(QStringLiteral("[Content_Types].xml"), QByteArray("<Types/>"));
        zip.add(QStringLiteral("xl/sharedStrings.xml"), xml);
        try {
            XmlText::checkPackage(zip.finish(), QStringLiteral("the spreadsheet"));
            QFAIL("a broken part passed");
        } catch (const ExportError& e) {
            QVERIFY2(e.text().contains(
                         QLatin1String("the spreadsheet part xl/sharedStrings.xml that is not well-formed")),
                     e.what());
        }
    }

    // The guard can be turned off, for a sheet meant to hold live formulas: Calc then runs it.
    void csvFormulaGuardTurnsOff()
    {
        if (office().isEmpty())
            VGN_SKIP_MISSING("soffice (libreoffice-calc-nogui)");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("live.csv"));
        CsvExporter csv;
        QVERIFY(csv.formulaGuard());
        csv.setFormulaGuard(false);
        csv.exportToFile(hostileReport(QStringLiteral("=1+1")), path);
        QString log;
        const QList<Cell> cells =
            readBack(QStringLiteral("calc-ods"), convertWithCalc(path, QStringLiteral("ods"), &log), &log);
        QVERIFY2(std::any_of(cells.begin(), cells.end(),
                             [](const Cell& c) { return c.formula && c.text == QLatin1String("2"); }),
                 qPrintable(show(cells) + log));
        qputenv("VGN_CSV_KEEP_FORMULAS", "1");
        QVERIFY(!CsvExporter().formulaGuard());
        qputenv("VGN_CSV_KEEP_FORMULAS", "0");
        QVERIFY(CsvExporter().formulaGuard());
        qunsetenv("VGN_CSV_KEEP_FORMULAS");
    }

private:
    int tried_ = 0;
    int held_ = 0;
};

QTEST_MAIN(ExportHostileTextTest)
#include "export_hostile_text_test.moc"
