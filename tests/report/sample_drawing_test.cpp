// The public sample layouts that use bar codes, pictures, system colours, tags and dotted
// frames, prepared with generated rows for every field they name and drawn: the bank slip's
// bar code decodes to its field, its scissors glyph keeps no magenta background, the order
// report's system-coloured fills are the palette's colour, and the master-detail report's
// tags format instead of printing. VGN_SAMPLE_PNG_DIR, when set, keeps the pages as PNG.
#include "drawing_fixtures.h"

#include "SkipMissing.h"
#include "report/layout/ColorMap.h"
#include "report/model/ReportDataSet.h"
#include "report/model/View.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPalette>
#include <QRegularExpression>
#include <QTest>
#include <map>
#include <memory>

using namespace vgn::report;
using namespace vgn::testing;

namespace {

// These 47 digits are an odd count, and interleaved 2 of 5 encodes digits in pairs, so the printed
// symbol carries a leading 0 that the field itself lacks.
const QString barcodeDigits = QStringLiteral("75691028460042664431623456720012150740000010000");

// Rows for every dataset field the layout names (data fields and <Name."Field"> references):
// numbers, so totals and formats work, and the bar code field a bank slip's digits.
struct SampleData
{
    // Keyed by the dataset name as the layout spells it. The list order becomes the column order,
    // and the row values below are built in that same order.
    std::map<QString, QStringList> fields;
    // Owns the datasets, while the report is handed plain pointers to them, so this object has to
    // live until preparation is done.
    std::vector<std::unique_ptr<MemoryDataSet>> sets;

    explicit SampleData(Report& report)
    {
        // Matches references such as Customers."Country" inside longer text, capturing Customers
        // and Country. The angle brackets are not part of the match.
        static const QRegularExpression ref(QStringLiteral("([A-Za-z_][A-Za-z0-9_]*)\\.\"([^\"]+)\""));
        for (ReportComponent* c : report.allObjects()) {
            if (auto* v = dynamic_cast<View*>(c); v && !v->dataSetName().isEmpty() && !v->dataField().isEmpty())
                add(v->dataSetName(), v->dataField());
            // Property values are searched as plain text, so a reference is found wherever it
            // sits, be it a memo's text or a band's filter.
            for (const Property& p : c->properties().items())
                for (const QRegularExpressionMatch& m : ref.globalMatch(p.value))
                    add(m.captured(1), m.captured(2));
        }
        for (const Property& p : report.properties().items())
            for (const QRegularExpressionMatch& m : ref.globalMatch(p.value))
                add(m.captured(1), m.captured(2));
        for (auto& [name, names] : fields) {
            QString component = name; // the layout's component name when its dataset list has one
            // The comparison ignores case. Without a matching entry the name itself serves as the
            // component name.
            for (const ReportDataSetEntry& e : report.dataSets().entries())
                if (e.userName().compare(name, Qt::CaseInsensitive) == 0)
                    component = e.dataSet();
            auto set = std::make_unique<MemoryDataSet>(component, name, names);
            for (int row = 1; row <= 2; ++row) {
                QVariantList values;
                // The order of the tests matters: a bar code field gets its digits even if its
                // name also contains NAME. Unmatched fields get 11 in the first row and 21 in the
                // second.
                for (const QString& f : names) {
                    if (f.contains(QLatin1String("Barra"), Qt::CaseInsensitive))
                        values << barcodeDigits;
                    else if (f.compare(QLatin1String("COUNTRY"), Qt::CaseInsensitive) == 0)
                        values << QStringLiteral("Canada"); // the master-detail sample's band filter
                    else if (f.contains(QLatin1String("NAME"), Qt::CaseInsensitive))
                        values << QStringLiteral("%1 %2").arg(f).arg(row);
                    else
                        values << row * 10 + 1;
                }
                set->addRow(values);
            }
            // The pointer is taken before the move, which empties set. The dataset itself stays at
            // the same address when sets takes over its ownership.
            report.dataSets().offer(set.get());
            sets.push_back(std::move(set));
        }
    }
    void add(const QString& set, const QString& field)
    {
        QStringList& list = fields[set];
        // Several objects may show the same field, and a repeated name would give the dataset two
        // columns for it.
        if (!list.contains(field))
            list << field;
    }
};

struct Sample
{
    PreparedReport prepared;
    // Stays null when the sample file is absent, which is how the tests tell that there is nothing
    // to check.
    QImage page;
};

Sample drawSample(const QString& file)
{
    const QString path = QStringLiteral(VGN_FR3_SAMPLES) + QLatin1Char('/') + file;
    if (!QFile::exists(path))
        return {};
    Report report;
    LayoutReader().readFile(path, report);
    // The datasets must be offered after the layout is read, since the fields come from it, and
    // before preparation, which needs the rows.
    SampleData data(report);
    Sample s{ReportPreparer(report).prepare(), {}};
    s.page = renderPage(s.prepared.pages.at(0), 150);
    const QString keep = qEnvironmentVariable("VGN_SAMPLE_PNG_DIR");
    if (!keep.isEmpty()) {
        QDir().mkpath(keep);
        // completeBaseName drops just the last suffix. baseName would cut
        // 18_v2023.1_boleto_barcode_picture.fr3 down to 18_v2023, at the first dot.
        s.page.save(QDir(keep).filePath(QFileInfo(file).completeBaseName() + QStringLiteral(".png")));
    }
    return s;
}

// Returns the first object of that name, or null. The pointer leads into the page's own list, so
// the page must outlive it.
const PreparedObject* findObject(const PreparedPage& page, const QString& name)
{
    for (const PreparedObject& o : page.objects)
        if (o.name == name)
            return &o;
    return nullptr;
}

// Converts layout units, 96 to the inch, to pixels of the 150 dpi image: 96 units become 150
// pixels. toAlignedRect rounds outwards, so partly covered edge pixels are included.
QRect onImage(const QRectF& r)
{
    const double k = 150.0 / 96.0;
    return QRectF(r.topLeft() * k, r.size() * k).toAlignedRect();
}

} // namespace

class SampleDrawingTest : public QObject
{
    Q_OBJECT

private slots:
    void bankSlipBarcodeAndScissors()
    {
        const Sample s = drawSample(QStringLiteral("18_v2023.1_boleto_barcode_picture.fr3"));
        if (s.page.isNull())
            VGN_SKIP_MISSING("the public sample layouts in " VGN_FR3_SAMPLES);
        const PreparedPage& page = s.prepared.pages.at(0);
        const PreparedObject* bars = findObject(page, QStringLiteral("BarCode1"));
        QVERIFY(bars && !bars->image.isNull());
        QCOMPARE(bars->text, barcodeDigits);
        if (haveTool(QStringLiteral("zbarimg"))) {
            QTemporaryDir dir;
            const QString png = dir.filePath(QStringLiteral("slip.png"));
            // The 30 pixel margin keeps white space around the bars, which a reader needs to find
            // where the code starts and ends.
            QVERIFY(s.page.copy(onImage(bars->rect).adjusted(-30, -30, 30, 30)).save(png));
            const QString read = runTool(QStringLiteral("zbarimg"), {QStringLiteral("-q"), QStringLiteral("-Si25.enable"), png});
            QCOMPARE(read.trimmed(), QStringLiteral("I2/5:0") + barcodeDigits);
        }
        const PreparedObject* scissors = findObject(page, QStringLiteral("pcut"));
        QVERIFY(scissors && !scissors->image.isNull());
        QCOMPARE(countColor(s.page, onImage(scissors->rect), QColor(255, 0, 255), 30), 0);
        // A picture that drew nothing would also have no magenta, so black pixels must be present
        // too.
        QVERIFY(countColor(s.page, onImage(scissors->rect), Qt::black, 200) > 0); // the glyph itself
    }

    void orderReportSystemColours()
    {
        const Sample s = drawSample(QStringLiteral("20_v2025.1.3_master-detail-group.fr3"));
        if (s.page.isNull())
            VGN_SKIP_MISSING("the public sample layouts in " VGN_FR3_SAMPLES);
        // The number is -16777216 + 22: the high byte marks a system colour and the low byte holds
        // its index, 22.
        const QColor expected = QGuiApplication::palette().color(QPalette::Midlight); // -16777194, cl3DLight
        int filled = 0;
        for (const PreparedObject& o : s.prepared.pages.at(0).objects) {
            // An invalid QColor reports black as its rgb, hence the separate validity test.
            if (o.fill.rgb() != expected.rgb() || !o.fill.isValid())
                continue;
            ++filled;
            // Shrinking by 3 pixels a side leaves the frame and blended edges out of the count.
            const QRect r = onImage(o.rect).adjusted(3, 3, -3, -3);
            // A third is enough because text may cover part of the fill: an area of 90 by 30
            // pixels needs more than 900 matching ones.
            QVERIFY(countColor(s.page, r, expected, 6) > r.width() * r.height() / 3);
        }
        // Without a matching fill the loop would check nothing and still pass.
        QVERIFY(filled > 0);
    }

    void masterDetailTagsAndDottedFrames()
    {
        const Sample s = drawSample(QStringLiteral("13_v6.4.1_master-detail-subdetail.fr3"));
        if (s.page.isNull())
            VGN_SKIP_MISSING("the public sample layouts in " VGN_FR3_SAMPLES);
        const PreparedObject* company = findObject(s.prepared.pages.at(0), QStringLiteral("CustomersCOMPANYNAME"));
        QVERIFY(company);
        QVERIFY(!company->text.contains(QLatin1String("<b>")));
        // The tags survive in html, which carries the formatting, while text holds the plain
        // words.
        QVERIFY(company->html.contains(QLatin1String("<b>")));
        // Left, top and right solid in their own colour; the bottom keeps the frame's dots.
        QCOMPARE(company->sideLines.size(), 4);
        QCOMPARE(company->sideLines[0].style, FrameStyle::Solid);
        QCOMPARE(company->sideLines[3].style, FrameStyle::Dot);
        if (haveTool(QStringLiteral("pdftotext"))) {
            const QString text = pdfText(s.prepared.pages.at(0), false);
            QVERIFY(!text.contains(QLatin1String("<b>")));
        }
    }
};

// Palette colours and text drawing need a GUI application object, which this macro creates.
QTEST_MAIN(SampleDrawingTest)
#include "sample_drawing_test.moc"
