// "report render --data NAME=FILE.csv": every public sample layout rendered with each of its
// datasets bound to generated CSV rows (no error; its static captions and the first row's
// values in the PDF's text), a small layout of our own whose CSV columns come out typed, and
// the option's errors.
#include "tools/commands/CommandLine.h"

#include "SkipMissing.h"
#include "report/model/Band.h"
#include "report/model/DataSetComponent.h"
#include "report/model/MemoView.h"
#include "report/model/Report.h"
#include "report/model/ReportPage.h"
#include "report/xml/LayoutReader.h"
#include "report/xml/LayoutWriter.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>
#include <map>

using namespace vgn;

namespace {

// Renders layouts with their datasets bound to CSV files and looks for the expected words in the
// PDF. For the samples, needsOf reads from the layout which datasets, fields and variables it
// uses, csvValue makes a value for each field, and the same function is asked again for what the
// first row must have printed; staticCaptions adds the fixed texts. PDF text and expected text are
// both compared without white space, by pdfWords and squeezed. The remaining tests use small
// layouts with known contents to check types, master and detail, code pages and error messages.
struct Result
{
    int code;
    QString out, err;
};

// Runs the command in this process, so it uses the application object made in main.
Result render(const QStringList& args)
{
    QString out, err;
    QTextStream o(&out), e(&err);
    const int code = tools::runCommandLine(QStringList{QStringLiteral("vgnpplad"), QStringLiteral("report"),
                                                       QStringLiteral("render")} + args,
                                           o, e);
    return {code, out, err};
}

// The PDF's text in content order, without any white space (captions wrap and lines join).
QString pdfWords(const QString& path)
{
    // The exit state is not looked at: a run that fails gives an empty text, and the callers'
    // searches for words then fail.
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), path, QStringLiteral("-")});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput()).remove(QRegularExpression(QStringLiteral("\\s+")));
}

// Has to remove the same characters as pdfWords does, or a caption would never be found: "Total
// due" is looked for as "Totaldue".
QString squeezed(QString s)
{
    return s.remove(QRegularExpression(QStringLiteral("\\s+")));
}

// A failed QVERIFY marks the test as failed but returns from this helper only, not from the test
// that called it. The file is flushed and closed when f goes out of scope, so the command can read
// it right after the call.
void writeFile(const QString& path, const QString& text)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text.toUtf8());
}

// What a layout reads from its datasets: fields per dataset user name, the value a band's
// filter asks for, and the fields bar codes encode (they need digits).
struct DataNeeds
{
    std::map<QString, QStringList> fields; // user name -> fields
    std::map<QString, QString> required;   // "DS.FIELD" -> value a filter compares with
    QStringList digits;                    // "DS.FIELD"
    QStringList numbers;                   // "DS.FIELD" used in arithmetic or shown as numbers
    QStringList variables;                 // bare names in [..] the application would answer
    QStringList files;                     // "DS.FIELD" a script loads a picture from
    QString picture;                       // a picture file for them
};

// Collects the needs in two steps: first the datasets, from the report's list and the data page,
// then the references in the script and the objects' properties. The order matters because a
// reference to a dataset not yet known is dropped.
DataNeeds needsOf(const report::Report& r)
{
    DataNeeds n;
    // Naming the key is enough to create an entry with an empty field list; a dataset without
    // known fields must still be bound.
    for (const report::ReportDataSetEntry& e : r.dataSets().entries())
        n.fields[e.userName()];
    // Matches a field reference such as Pay."AMOUNT", also with blanks around the dot, and
    // captures Pay and AMOUNT.
    static const QRegularExpression ref(QStringLiteral("([A-Za-z_][\\w]*)\\s*\\.\\s*\"([^\"]+)\""));
    // Matches a comparison with a fixed text, such as <Pay."KIND"> = 'A', with or without the
    // angle brackets, and captures the dataset, the field and the value A.
    static const QRegularExpression equals(QStringLiteral("<?([A-Za-z_]\\w*)\\.\"([^\"]+)\">?\\s*=\\s*'([^']*)'"));
    std::vector<report::ReportComponent*> all;
    // Queries embedded in the layout are bound by user name like the others, so they count as
    // datasets too.
    if (r.dataPage())
        for (report::ReportComponent* c : r.dataPage()->allObjects())
            if (auto* q = dynamic_cast<report::DataSetComponent*>(c))
                n.fields[q->userName()];
    for (report::ReportPage* page : r.pages())
        for (report::ReportComponent* c : page->allObjects())
            all.push_back(c);
    // Adds a field to its dataset once. Names are compared without regard to case, so Pay."name"
    // after Pay."NAME" adds no second column. An empty field or a prefix that is no known dataset
    // is ignored.
    const auto note = [&n](const QString& ds, const QString& field) {
        auto it = std::find_if(n.fields.begin(), n.fields.end(),
                               [&](const auto& kv) { return kv.first.compare(ds, Qt::CaseInsensitive) == 0; });
        if (it != n.fields.end() && !field.isEmpty() && !it->second.contains(field, Qt::CaseInsensitive))
            it->second << field;
    };
    // A field read only by the script needs a column as well.
    for (auto it = ref.globalMatch(r.scriptText()); it.hasNext();) {
        const auto m = it.next();
        note(m.captured(1), m.captured(2));
    }
    // Finds a script loading a picture from the path held in a field, as in
    // LoadFromFile(<Pay."LOGO">); such a field must hold the path of a real file.
    static const QRegularExpression load(QStringLiteral("LoadFromFile\\s*\\(\\s*<([A-Za-z_]\\w*)\\.\"([^\"]+)\">"),
                                         QRegularExpression::CaseInsensitiveOption);
    for (auto it = load.globalMatch(r.scriptText()); it.hasNext();) {
        const auto m = it.next();
        n.files << m.captured(1) + QLatin1Char('.') + m.captured(2);
    }
    // Takes the innermost pair of brackets, as the text between may hold no other bracket.
    static const QRegularExpression bracket(QStringLiteral("\\[([^\\[\\]]*)\\]"));
    static const QRegularExpression bareName(QStringLiteral("^\\s*([A-Za-z_]\\w*)\\s*$"));
    // A sign of calculation: an operator, or a call of SUM or AVG.
    static const QRegularExpression arithmetic(QStringLiteral("[*/+-]|SUM\\s*\\(|AVG\\s*\\("),
                                               QRegularExpression::CaseInsensitiveOption);
    for (report::ReportComponent* c : all) {
        if (auto* memo = dynamic_cast<report::MemoView*>(c)) {
            // With a numeric display format the fields must hold numbers even where nothing is
            // calculated.
            const bool numericFormat = memo->displayFormatKind() == QLatin1String("fkNumeric");
            for (auto it = bracket.globalMatch(memo->text()); it.hasNext();) {
                const QString inside = it.next().captured(1);
                const auto bare = bareName.match(inside);
                // A bare name in brackets is left for the command line only if the layout has no
                // variable of that name, it is not one of the five listed system names, and no
                // object of the report is called so.
                if (bare.hasMatch() && !r.variables().contains(bare.captured(1))
                    && !QStringList{"PAGE", "DATE", "TIME", "LINE", "TOTALPAGES"}.contains(bare.captured(1).toUpper())
                    && !r.findObject(bare.captured(1)))
                    n.variables << bare.captured(1);
                // The references are taken out before looking for operators, so the hyphen in a
                // field such as Pay."NET-PAY" is not read as a minus, while <Pay."A">*2 still
                // leaves the asterisk to be found.
                if (numericFormat || arithmetic.match(QString(inside).remove(ref)).hasMatch())
                    for (auto f = ref.globalMatch(inside); f.hasNext();) {
                        const auto m = f.next();
                        n.numbers << m.captured(1) + QLatin1Char('.') + m.captured(2);
                    }
            }
        }
        // An object may name a dataset that the report's list lacks. It is added before the
        // object's own references are noted, which would otherwise be dropped.
        if (!c->property(u"DataSetName").isEmpty())
            n.fields[c->property(u"DataSetName")];
        // Looks through the value of each property, since a reference may stand in a text, an
        // expression or a filter.
        for (const report::Property& p : c->properties().items())
            for (auto it = ref.globalMatch(p.value); it.hasNext();) {
                const auto m = it.next();
                note(m.captured(1), m.captured(2));
            }
        // An object bound directly to a field names it without quotes or dot, so the patterns
        // above do not see it. For an object with no such field the call does nothing.
        note(c->property(u"DataSetName"), c->property(u"DataField"));
        // If two filters compare the same field, the value of the last one found is kept.
        for (auto it = equals.globalMatch(c->property(u"Filter")); it.hasNext();) {
            const auto m = it.next();
            n.required[m.captured(1) + QLatin1Char('.') + m.captured(2)] = m.captured(3);
        }
        // The field may be given in the expression or in the text, so both are searched as one
        // string.
        if (c->className().contains(QLatin1String("BarCode"), Qt::CaseInsensitive))
            for (auto it = ref.globalMatch(c->property(u"Expression") + c->property(u"Text")); it.hasNext();) {
                const auto m = it.next();
                n.digits << m.captured(1) + QLatin1Char('.') + m.captured(2);
            }
    }
    return n;
}

// The value for one cell. It depends on its arguments alone, so the test can ask again for row 1
// and get exactly what went into the CSV. The order of the cases decides when a field is in
// several lists, a filter's value coming first.
QString csvValue(const DataNeeds& n, const QString& ds, const QString& field, int row)
{
    const QString key = ds + QLatin1Char('.') + field;
    const auto req = n.required.find(key);
    // Both rows get the value the filter asks for; otherwise the band would drop them and its
    // texts would be missing from the PDF.
    if (req != n.required.end())
        return req->second;
    // The path is filled in by the test after needsOf has returned.
    if (n.files.contains(key, Qt::CaseInsensitive))
        return n.picture;
    // Row 1 gives 23791 followed by sevens up to 44 characters: digits only, and different for
    // each row.
    if (n.digits.contains(key, Qt::CaseInsensitive))
        return QStringLiteral("2379%1").arg(row).leftJustified(44, QLatin1Char('7'));
    // Gives 107 for row 1 and 207 for row 2.
    if (n.numbers.contains(key, Qt::CaseInsensitive))
        return QString::number(row * 100 + 7);
    // Row 1 of CUSTOMER_NAME gives CUSTOMER_N1. Removing the non-word characters keeps commas and
    // quotes out, so the cell needs no quoting. Without the Unicode option the pattern also
    // removes letters such as Cyrillic ones, and a name made up of them leaves the row number
    // alone.
    return QStringLiteral("%1%2").arg(QString(field).remove(QRegularExpression(QStringLiteral("\\W"))).left(10)).arg(row);
}

// Memo texts with no expression inside bands that print whatever the data, and on the page.
QStringList staticCaptions(const report::Report& r)
{
    QStringList out;
    for (report::ReportPage* page : r.pages())
        for (const auto& child : page->children()) {
            // Null for an object placed on the page itself, outside a band; such an object counts
            // as printed.
            auto* band = dynamic_cast<report::Band*>(child.get());
            // Other kinds, such as details and footers, are passed over.
            const bool printed = !band || band->kind() == report::BandKind::PageHeader
                                 || band->kind() == report::BandKind::ReportTitle
                                 || band->kind() == report::BandKind::ColumnHeader
                                 || band->kind() == report::BandKind::MasterData;
            // A script that runs before printing may hide the band or change its texts, so such a
            // band promises nothing.
            if (!printed || (band && (!band->isVisible() || !band->eventHandler(u"OnBeforePrint").isEmpty())))
                continue;
            // An object outside a band is examined by itself, in a list of one, so the loop below
            // serves both cases.
            std::vector<report::ReportComponent*> objects =
                band ? band->allObjects() : std::vector<report::ReportComponent*>{child.get()};
            for (report::ReportComponent* c : objects) {
                auto* memo = dynamic_cast<report::MemoView*>(c);
                // Passes over memos whose printed text may differ from the stored one: hidden
                // ones, those with HTML tags or a script, and Wingdings, whose letters stand for
                // symbols.
                if (!memo || !memo->isVisible() || memo->properties().boolean(u"AllowHTMLTags", false)
                    || !memo->eventHandler(u"OnBeforePrint").isEmpty()
                    || memo->property(u"Font.Name").contains(QLatin1String("Wingdings")))
                    continue;
                const QString text = memo->text().trimmed();
                // A square or angle bracket is taken as a sign of an expression, so such a text is
                // left out, even if the bracket was only meant as text.
                if (!text.isEmpty() && !text.contains(QLatin1Char('[')) && !text.contains(QLatin1Char('<')))
                    out << text;
            }
        }
    return out;
}

} // namespace

class RenderDataTest : public QObject
{
    Q_OBJECT

private slots:
    // One row for each sample file, in name order and named after the file, so a failure names its
    // layout.
    void everySampleRendersWithCsvData_data()
    {
        QTest::addColumn<QString>("path");
        const QDir samples(QStringLiteral(VGN_FR3_SAMPLES));
        const QStringList files = samples.entryList({QStringLiteral("*.fr3")}, QDir::Files, QDir::Name);
        // A test function without rows would not show that the samples were never looked at.
        if (files.isEmpty())
            VGN_SKIP_MISSING("the public sample layouts in " VGN_FR3_SAMPLES);
        for (const QString& f : files)
            QTest::newRow(qPrintable(f)) << samples.filePath(f);
    }
    // Reads the layout once here, to learn what to supply and what to expect, and once more
    // through the command, which gets just the path.
    void everySampleRendersWithCsvData()
    {
        QFETCH(QString, path);
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            VGN_SKIP_MISSING("pdftotext (poppler-utils)");
        report::Report layout;
        report::LayoutReader reader;
        // The same code page is passed to the command below. Were the two to differ, captions with
        // bytes above 127 would be read differently and not be found.
        reader.setLegacyEncoding("windows-1251");
        reader.readFile(path, layout);
        QTemporaryDir dir;
        DataNeeds needs = needsOf(layout);
        needs.picture = dir.filePath(QStringLiteral("logo.png"));
        // A real picture of one plain colour, for the scripts that load one from a file.
        QImage logo(120, 60, QImage::Format_RGB32);
        logo.fill(Qt::darkGreen);
        QVERIFY(logo.save(needs.picture));
        QStringList args{path, QStringLiteral("--out"), dir.filePath(QStringLiteral("out.pdf")),
                         QStringLiteral("--codepage"), QStringLiteral("windows-1251")};
        QStringList firstRow;
        for (const auto& [ds, fieldList] : needs.fields) {
            // A CSV file needs a header, so a dataset without known fields gets the single column
            // ID.
            const QStringList fields = fieldList.isEmpty() ? QStringList{QStringLiteral("ID")} : fieldList;
            QString csv = fields.join(QLatin1Char(',')) + QLatin1Char('\n');
            // Two rows, so a data band prints more than once; the checks below look for the values
            // of the first.
            for (int row = 1; row <= 2; ++row) {
                QStringList values;
                for (const QString& f : fields)
                    values << csvValue(needs, ds, f, row);
                csv += values.join(QLatin1Char(',')) + QLatin1Char('\n');
            }
            const QString file = dir.filePath(ds + QStringLiteral(".csv"));
            writeFile(file, csv);
            // The name before the equals sign is the dataset's user name, which is also the name
            // of its file.
            args << QStringLiteral("--data") << ds + QLatin1Char('=') + file;
        }
        QStringList variables = needs.variables;
        // The same name may stand in several memos but is to be given once.
        variables.removeDuplicates();
        // A variable called Company is given the value vCompany.
        for (const QString& v : variables)
            args << QStringLiteral("--var") << v + QStringLiteral("=v") + v;
        const Result r = render(args);
        // For a layout that inherits from another the test ends here, as a failure is the expected
        // result.
        if (layout.className() == QLatin1String("inherited")) {
            // Its parent is not among the samples: the error names it, and nothing is written.
            QCOMPARE(r.code, 1);
            QVERIFY2(r.err.contains(layout.properties().value(u"ParentReport")), qPrintable(r.err));
            QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("out.pdf"))));
            return;
        }
        QVERIFY2(r.code == 0, qPrintable(r.err));
        // VGN_RENDER_KEEP=folder keeps each sample's PDF for a look.
        if (const QString keep = qEnvironmentVariable("VGN_RENDER_KEEP"); !keep.isEmpty()) {
            QDir().mkpath(keep);
            const QString target = QDir(keep).filePath(QFileInfo(path).completeBaseName() + QStringLiteral(".pdf"));
            // QFile::copy does not replace an existing file, so the copy from an earlier run goes
            // first.
            QFile::remove(target);
            QFile::copy(dir.filePath(QStringLiteral("out.pdf")), target);
        }
        const QString words = pdfWords(dir.filePath(QStringLiteral("out.pdf")));
        // Whatever is not found is gathered and reported together at the end, so one run shows the
        // full list for a sample.
        QStringList missing;
        for (const QString& caption : staticCaptions(layout))
            if (!words.contains(squeezed(caption)))
                missing << caption;
        // The first row of each master band's dataset, by the fields its memos show.
        for (report::ReportPage* page : layout.pages())
            for (report::ReportComponent* c : page->allObjects()) {
                auto* band = dynamic_cast<report::Band*>(c);
                // A band without a dataset has no first row, and one with a script may not print
                // it.
                if (!band || band->kind() != report::BandKind::MasterData || band->dataSetName().isEmpty()
                    || !band->eventHandler(u"OnBeforePrint").isEmpty())
                    continue;
                for (report::ReportComponent* o : band->allObjects()) {
                    auto* memo = dynamic_cast<report::MemoView*>(o);
                    // The whole text must be one field, as in [Pay."NAME"]; with other text or a
                    // calculation around it the printed result would not be the plain cell.
                    static const QRegularExpression plainField(QStringLiteral("^\\[([A-Za-z_]\\w*)\\.\"([^\"]+)\"\\]$"));
                    // An object that is no memo gives an empty text, which does not match, so no
                    // separate check is needed before this.
                    const auto m = plainField.match(memo ? memo->text().trimmed() : QString());
                    // Only the text format prints the cell as it stands; a numeric or date format
                    // would change its look.
                    if (memo && m.hasMatch() && memo->isVisible() && memo->displayFormatKind() == QLatin1String("fkText")
                        && memo->eventHandler(u"OnBeforePrint").isEmpty()) {
                        // Asks for row 1 with the same needs as when the CSV was written, so
                        // filter values, digits and numbers come out the same.
                        const QString v = csvValue(needs, m.captured(1), m.captured(2), 1);
                        if (!words.contains(squeezed(v)))
                            missing << QStringLiteral("first row: ") + v;
                    }
                }
            }
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QStringLiteral(" | "))));
    }

    // The columns have no declared types. That the amounts take a numeric format, the dates a date
    // format and SUM a total shows that the types were told from the cells.
    void csvColumnsAreTypedAndBound()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            VGN_SKIP_MISSING("pdftotext (poppler-utils)");
        QTemporaryDir dir;
        // Pay is a dataset the application would supply, while Extra is a query embedded in the
        // layout; the CSV has to take the place of its SQL, as the run is given no database.
        writeFile(dir.filePath(QStringLiteral("pay.fr3")), QStringLiteral(R"(<?xml version="1.0" encoding="utf-8"?>
<TfrxReport Version="6.7.4" ScriptLanguage="PascalScript" ScriptText.Text="begin&#13;&#10;end.">
  <Datasets><item DataSet="frxPay" DataSetName="Pay"/></Datasets>
  <TfrxDataPage Name="Data" Height="1000" Left="0" Top="0" Width="1000">
    <TfrxADOQuery Name="ADOQuery1" UserName="Extra" SQL.Text="SELECT 1"/>
  </TfrxDataPage>
  <TfrxReportPage Name="Page1" PaperWidth="210" PaperHeight="297" PaperSize="9" LeftMargin="10" RightMargin="10" TopMargin="10" BottomMargin="10">
    <TfrxMasterData Name="MasterData1" Height="20" Left="0" Top="40" Width="718" DataSet="frxPay" DataSetName="Pay">
      <TfrxMemoView Name="Who" Left="0" Top="0" Width="200" Height="20" Text="[Pay.&#34;NAME&#34;]"/>
      <TfrxMemoView Name="Amount" Left="200" Top="0" Width="200" Height="20" DisplayFormat.Kind="fkNumeric" DisplayFormat.FormatStr="%2.2n" Text="[Pay.&#34;AMOUNT&#34;]"/>
      <TfrxMemoView Name="When" Left="400" Top="0" Width="200" Height="20" DisplayFormat.Kind="fkDateTime" DisplayFormat.FormatStr="dd mmmm yyyy" Text="[Pay.&#34;PAID&#34;]"/>
    </TfrxMasterData>
    <TfrxMasterData Name="MasterData2" Height="20" Left="0" Top="80" Width="718" DataSet="ADOQuery1" DataSetName="Extra">
      <TfrxMemoView Name="ExtraNote" Left="0" Top="0" Width="300" Height="20" Text="extra [Extra.&#34;NOTE&#34;]"/>
    </TfrxMasterData>
    <TfrxReportSummary Name="Summary" Height="20" Left="0" Top="120" Width="718">
      <TfrxMemoView Name="Total" Left="0" Top="0" Width="300" Height="20" Text="Total [SUM(&#60;Pay.&#34;AMOUNT&#34;&#62;,MasterData1) #n%2.2n]"/>
    </TfrxReportSummary>
  </TfrxReportPage>
</TfrxReport>)"));
        // The quoted name holds a comma and must stay one cell. The amounts mix a whole number
        // with a decimal one, and the dates come with and without a time.
        writeFile(dir.filePath(QStringLiteral("pay.csv")),
                  QStringLiteral("NAME,AMOUNT,PAID\n\"Pérez, Ana\",1300000,2024-03-05\nLuis,250.5,2024-12-31T10:00:00\n"));
        writeFile(dir.filePath(QStringLiteral("extra.csv")), QStringLiteral("NOTE\nembedded query bound\n"));
        const QString out = dir.filePath(QStringLiteral("pay.pdf"));
        // The es_CO locale gives dots between thousands, a comma before decimals and Spanish month
        // names.
        const Result r = render({dir.filePath(QStringLiteral("pay.fr3")), QStringLiteral("--out"), out,
                                 QStringLiteral("--locale"), QStringLiteral("es_CO"), QStringLiteral("--data"),
                                 QStringLiteral("Pay=") + dir.filePath(QStringLiteral("pay.csv")), QStringLiteral("--data"),
                                 QStringLiteral("Extra=") + dir.filePath(QStringLiteral("extra.csv"))});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        const QString words = pdfWords(out);
        // The blanks are already gone from the PDF text, so "05 marzo 2024" is looked for as
        // 05marzo2024. The total is 1300000 + 250.5 = 1300250.5, printed as 1.300.250,50.
        for (const char* expected : {"Pérez,Ana", "1.300.000,00", "05marzo2024", "250,50", "31diciembre2024",
                                     "extraembeddedquerybound", "Total1.300.250,50"})
            QVERIFY2(words.contains(QString::fromUtf8(expected)), qPrintable(QString::fromUtf8(expected) + " in " + words));
    }

    // The detail's CSV holds the rows of both masters, so the command must still pick the matching
    // ones for each master row, as the query with its parameter would.
    void csvDetailFollowsItsMaster()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            VGN_SKIP_MISSING("pdftotext (poppler-utils)");
        QTemporaryDir dir;
        report::Report r;
        auto* data = r.add(std::make_unique<report::DataPage>());
        data->setName(QStringLiteral("Data"));
        auto* query = data->add(std::make_unique<report::DataSetComponent>(QStringLiteral("TfrxADOQuery")));
        query->setName(QStringLiteral("ADOQuery1"));
        query->setUserName(QStringLiteral("Detail"));
        query->setSql(QStringLiteral("SELECT PID, ITEM FROM ITEMS WHERE PID = :PID"));
        // Ties PID to the ID of the current master row; this is the link the CSV rows are to be
        // filtered by.
        query->setParameters({{QStringLiteral("PID"), QStringLiteral("ftInteger"), QStringLiteral("<Master.\"ID\">")}});
        // Master has no component in the layout, so it is listed as a dataset that comes from
        // outside.
        r.dataSets().addEntry(QStringLiteral("frxMaster"), QStringLiteral("Master"));
        auto* page = r.add(std::make_unique<report::ReportPage>());
        page->setName(QStringLiteral("Page1"));
        page->setPaper(210, 297, 9);
        // Adds a band with one memo in it. The arguments give the user name before the component
        // name, while setDataSet takes them the other way round.
        const auto band = [&](const QString& cls, const QString& name, double top, const QString& ds, const QString& component,
                              const QString& text) {
            auto* b = page->add(std::make_unique<report::Band>(cls));
            b->setName(name);
            b->setGeometry(0, top, 700, 20);
            b->setDataSet(component, ds);
            auto* m = b->add(std::make_unique<report::MemoView>());
            m->setName(name + QStringLiteral("Memo"));
            m->setGeometry(0, 0, 300, 20);
            m->setText(text);
        };
        band(QStringLiteral("TfrxMasterData"), QStringLiteral("MasterData1"), 20, QStringLiteral("Master"),
             QStringLiteral("frxMaster"), QStringLiteral("master [Master.\"NAME\"]"));
        band(QStringLiteral("TfrxDetailData"), QStringLiteral("DetailData1"), 60, QStringLiteral("Detail"),
             QStringLiteral("ADOQuery1"), QStringLiteral("item [Detail.\"ITEM\"]"));
        const QString layout = dir.filePath(QStringLiteral("md.fr3"));
        report::LayoutWriter().writeFile(r, layout);
        writeFile(dir.filePath(QStringLiteral("m.csv")), QStringLiteral("ID,NAME\n1,First\n2,Second\n"));
        // The rows of master 1 are split by one of master 2, so taking them as a single block
        // would not give the right result.
        writeFile(dir.filePath(QStringLiteral("d.csv")), QStringLiteral("PID,ITEM\n1,1-a\n2,2-a\n1,1-b\n"));
        const QString out = dir.filePath(QStringLiteral("md.pdf"));
        const Result res = render({layout, QStringLiteral("--out"), out, QStringLiteral("--data"),
                                   QStringLiteral("Master=") + dir.filePath(QStringLiteral("m.csv")), QStringLiteral("--data"),
                                   QStringLiteral("Detail=") + dir.filePath(QStringLiteral("d.csv"))});
        QVERIFY2(res.code == 0, qPrintable(res.err));
        // Compares the whole text, so an extra row fails as much as a missing one: First has 1-a
        // and 1-b in file order, Second has 2-a.
        QCOMPARE(pdfWords(out), QStringLiteral("masterFirstitem1-aitem1-bmasterSeconditem2-a"));
    }

    // The same six bytes are letters in both code pages, so a wrong choice would not fail but give
    // another word, which is why the exact text is compared.
    void resaveReadsLegacyBytesInTheChosenCodePage_data()
    {
        QTest::addColumn<QString>("codePage");
        QTest::addColumn<QString>("expected"); // the memo's text after resaving, or the error
        QTest::newRow("default windows-1252") << "" << QString::fromUtf8("Ïðèâåò");
        QTest::newRow("windows-1251") << "windows-1251" << QString::fromUtf8("Привет");
        QTest::newRow("unknown code page") << "cp-nothing" << "is not a code page this system knows";
    }
    void resaveReadsLegacyBytesInTheChosenCodePage()
    {
        QFETCH(QString, codePage);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        const QString in = dir.filePath(QStringLiteral("cyr.fr3")), out = dir.filePath(QStringLiteral("out.fr3"));
        {
            // The inner block closes the file, and so writes it out, before the command reads it.
            QFile f(in);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // The bytes cf f0 e8 e2 e5 f2 are not valid UTF-8 although the header says so; the
            // first, cf, is Ï in windows-1252 and П in windows-1251.
            f.write("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TfrxReport Version=\"4.15\"><TfrxReportPage Name=\"Page1\">"
                    "<TfrxMemoView Name=\"M\" Text=\"\xcf\xf0\xe8\xe2\xe5\xf2\"/></TfrxReportPage></TfrxReport>");
        }
        QStringList args{QStringLiteral("vgnpplad"), QStringLiteral("layout"), QStringLiteral("resave"), in, out};
        // An empty code page leaves the option out, which tests the default.
        if (!codePage.isEmpty())
            args << QStringLiteral("--codepage") << codePage;
        QString o, e;
        QTextStream os(&o), es(&e);
        const int code = tools::runCommandLine(args, os, es);
        if (codePage == QLatin1String("cp-nothing")) {
            QCOMPARE(code, 1);
            QVERIFY2(e.contains(expected), qPrintable(e));
            return;
        }
        QVERIFY2(code == 0, qPrintable(e));
        QFile f(out);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        // The resaved file has to be valid UTF-8 throughout; the decoder notes an error if a
        // legacy byte was copied as it was.
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString text = utf8.decode(bytes);
        QVERIFY(!utf8.hasError());
        QVERIFY2(text.contains(QStringLiteral("Text=\"") + expected + QLatin1Char('"')), qPrintable(text));
    }

    // In the option, @file stands for the CSV file the test writes and @none for one that does not
    // exist. An empty option means that no --data is passed, and an empty CSV text that no file is
    // written.
    void dataOptionErrors_data()
    {
        QTest::addColumn<QString>("spec");
        QTest::addColumn<QString>("csv");
        QTest::addColumn<QString>("expected");
        QTest::newRow("missing file") << "Pay=@none" << "" << "--data Pay: no CSV file at";
        QTest::newRow("header lacks a field") << "Pay=@file" << "NAME,PAID\nAna,2024-01-01\n"
                                              << "has no column AMOUNT, a field the layout reads from Pay";
        QTest::newRow("unknown name") << "Payroll=@file" << "NAME\nAna\n"
                                      << "--data Payroll: the layout has no dataset of that name (it has: Pay)";
        QTest::newRow("no NAME=") << "pay.csv" << "" << "--data needs NAME=FILE.csv";
        QTest::newRow("ragged row") << "Pay=@file" << "NAME,AMOUNT\nAna,1,2\n" << "line 2: 3 fields where the header has 2";
        QTest::newRow("neither bound nor runnable") << "" << "" << "the dataset Pay is not bound with --data NAME=FILE.csv";
    }
    void dataOptionErrors()
    {
        QFETCH(QString, spec);
        QFETCH(QString, csv);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        // The layout reads NAME and AMOUNT from an embedded query called Pay, the one dataset the
        // messages can name.
        writeFile(dir.filePath(QStringLiteral("pay.fr3")), QStringLiteral(R"(<?xml version="1.0" encoding="utf-8"?>
<TfrxReport Version="6.7.4">
  <TfrxDataPage Name="Data" Height="1000" Left="0" Top="0" Width="1000">
    <TfrxADOQuery Name="ADOQuery1" UserName="Pay" SQL.Text="SELECT NAME, AMOUNT FROM PAY"/>
  </TfrxDataPage>
  <TfrxReportPage Name="Page1" PaperWidth="210" PaperHeight="297" PaperSize="9">
    <TfrxMasterData Name="MasterData1" Height="20" Left="0" Top="40" Width="718" DataSet="ADOQuery1" DataSetName="Pay">
      <TfrxMemoView Name="M" Left="0" Top="0" Width="200" Height="20" Text="[Pay.&#34;NAME&#34;] [Pay.&#34;AMOUNT&#34;]"/>
    </TfrxMasterData>
  </TfrxReportPage>
</TfrxReport>)"));
        const QString file = dir.filePath(QStringLiteral("pay.csv"));
        if (!csv.isEmpty())
            writeFile(file, csv);
        spec.replace(QLatin1String("@none"), dir.filePath(QStringLiteral("none.csv"))).replace(QLatin1String("@file"), file);
        // This database is never created, so the embedded query cannot run instead and a dataset
        // left unbound has to end in an error.
        QStringList args{dir.filePath(QStringLiteral("pay.fr3")), QStringLiteral("--out"), dir.filePath(QStringLiteral("o.pdf")),
                         QStringLiteral("--db"), dir.filePath(QStringLiteral("absent.db"))};
        if (!spec.isEmpty())
            args << QStringLiteral("--data") << spec;
        const Result r = render(args);
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(expected), qPrintable(r.err));
        // No PDF may be left behind, whichever of the errors stopped the run.
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("o.pdf"))));
    }
};

// Written out instead of using Qt's macro because the platform has to be set before the
// application object is made.
int main(int argc, char** argv)
{
    // The offscreen platform draws without a display, so the test also runs on a machine that has
    // none.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    RenderDataTest t;
    return QTest::qExec(&t, argc, argv);
}
#include "render_data_test.moc"
