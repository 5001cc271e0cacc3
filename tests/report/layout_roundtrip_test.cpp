// Load-save-reload of the public sample layouts: the model is the same after the round trip, and
// the written XML holds the same elements and attributes as the original (attribute order aside).
#include "SkipMissing.h"
#include "report/model/Band.h"
#include "report/model/MemoView.h"
#include "report/model/PictureView.h"
#include "report/model/Report.h"
#include "report/model/ReportPage.h"
#include "report/xml/LayoutReader.h"
#include "report/xml/LayoutWriter.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QXmlStreamReader>

using namespace vgn::report;

namespace {

QByteArray readFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

QByteArray readSample(const QString& name)
{
    return readFile(QStringLiteral(VGN_FR3_SAMPLES) + QLatin1Char('/') + name);
}

// An XML tree as text lines: one line per element with its attributes sorted, so two documents
// compare equal exactly when an XML-aware comparison that ignores attribute order sees no change.
// Numbers are compared as written, so a decimal comma must survive as a comma.
QStringList canonical(const QByteArray& xmlBytes)
{
    QXmlStreamReader xml(xmlBytes);
    QStringList lines;
    int depth = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            QStringList attrs;
            for (const auto& a : xml.attributes())
                attrs << a.qualifiedName().toString() + QLatin1Char('=') + a.value().toString();
            attrs.sort();
            lines << QString(depth * 2, QLatin1Char(' ')) + xml.name().toString() + QLatin1Char(' ')
                         + attrs.join(QLatin1Char('|'));
            ++depth;
        } else if (xml.isEndElement()) {
            --depth;
        } else if (xml.isCharacters() && !xml.isWhitespace()) {
            lines << QStringLiteral("#text ") + xml.text().toString();
        }
    }
    if (xml.hasError())
        lines << QStringLiteral("#error ") + xml.errorString();
    return lines;
}

} // namespace

class LayoutRoundTripTest : public QObject
{
    Q_OBJECT
private slots:
    void samplesRoundTrip_data();
    void samplesRoundTrip();
    void legacyFormsAreRead();
    void changedLegacyCollectionsMoveToElements();
    void invalidUtf8AttributeIsReadInLegacyCodePage();
    void declaredEncodingIsNotFollowed();
    void everyDeclarationReadsTheSameText_data();
    void everyDeclarationReadsTheSameText();
    void typedSettersOmitDefaultsAndUseLayoutSeparator();
    void textContentBesideChildrenIsStable_data();
    void textContentBesideChildrenIsStable();
    void numbersReadAsLayoutsWriteThem_data();
    void attributeValuesEscapedAsTheFormatDoes();
    void escapesStandAnywhereInLongPlainText();
    void numbersReadAsLayoutsWriteThem();
};

void LayoutRoundTripTest::samplesRoundTrip_data()
{
    // The project's own small layouts always; the public samples where the folder is there.
    QTest::addColumn<QString>("file");
    for (const QString& folder : {QStringLiteral(VGN_TEST_FIXTURES "/layouts"), QStringLiteral(VGN_FR3_SAMPLES)}) {
        const QDir dir(folder);
        for (const QString& f : dir.entryList({QStringLiteral("*.fr3")}, QDir::Files, QDir::Name))
            QTest::newRow(qPrintable(f)) << dir.filePath(f);
    }
}

void LayoutRoundTripTest::samplesRoundTrip()
{
    QFETCH(QString, file);
    const QByteArray original = readFile(file);
    QVERIFY2(!original.isEmpty(), qPrintable(file));
    LayoutReader reader;
    Report first;
    reader.read(original, first);
    const QByteArray written = LayoutWriter().write(first);
    Report second;
    reader.read(written, second);
    QVERIFY(first.sameAs(second));
    QCOMPARE(second.decimalSeparator(), first.decimalSeparator());
    // XML-aware comparison against the original as a parser sees it.
    QCOMPARE(canonical(written), canonical(reader.repairEncoding(original)));
    // A second save is byte-identical: writing is stable.
    QCOMPARE(LayoutWriter().write(second), written);
    // A deep copy (what preparation works on) is the same layout and writes the same bytes.
    const std::unique_ptr<ReportComponent> copy = first.clone();
    QVERIFY(copy->sameAs(first));
    QCOMPARE(LayoutWriter().write(static_cast<const Report&>(*copy)), written);
}

void LayoutRoundTripTest::legacyFormsAreRead()
{
    const QByteArray early = readSample(QStringLiteral("09_early-v3_memo-text_propdata-collection.fr3"));
    const QByteArray dots = readSample(QStringLiteral("10_v4.0.11_dot-decimals_datasets-in-propdata.fr3"));
    if (early.isEmpty() || dots.isEmpty())
        VGN_SKIP_MISSING("the public sample layouts in " VGN_FR3_SAMPLES);
    Report r;
    LayoutReader().read(early, r);
    // A Delphi collection in the root PropData gives the dataset list.
    QCOMPARE(r.dataSets().size(), 1);
    QCOMPARE(r.dataSets().entries()[0].dataSet(), QStringLiteral("Form1.frxDBDataset1"));
    QCOMPARE(r.dataSets().entries()[0].userName(), QStringLiteral("frxDBDataset1"));
    auto* memo = dynamic_cast<MemoView*>(r.findObject(u"Memo1"));
    QVERIFY(memo);
    QCOMPARE(memo->text(), QStringLiteral("[frxDBDataset1.\"NOME\"]"));
    QCOMPARE(memo->left(), 83.14966);
    QCOMPARE(r.pages().at(0)->paperWidth(), 209.973333333333);
    QCOMPARE(r.decimalSeparator(), QLatin1Char(','));

    LayoutReader().read(dots, r);
    QCOMPARE(r.decimalSeparator(), QLatin1Char('.'));
    QCOMPARE(r.dataSets().size(), 1);
    QCOMPARE(r.dataSets().entries()[0].userName(), QStringLiteral("frxdbdtst1"));
    auto* title = dynamic_cast<Band*>(r.findObject(u"ReportTitle1"));
    QVERIFY(title);
    QCOMPARE(title->kind(), BandKind::ReportTitle);
    QCOMPARE(title->top(), 18.89765);
}

void LayoutRoundTripTest::changedLegacyCollectionsMoveToElements()
{
    const QByteArray dots = readSample(QStringLiteral("10_v4.0.11_dot-decimals_datasets-in-propdata.fr3"));
    if (dots.isEmpty())
        VGN_SKIP_MISSING("the public sample layouts in " VGN_FR3_SAMPLES);
    Report r;
    LayoutReader().read(dots, r);
    r.variables().addCategory(QStringLiteral("Globales"));
    r.variables().add(QStringLiteral("gStCodUsua"));
    const QByteArray written = LayoutWriter().write(r);
    QVERIFY(written.contains("<Variables>"));
    QVERIFY(written.contains("<item DataSet=\"frxdbdtst1\" DataSetName=\"frxdbdtst1\"/>"));
    Report back;
    LayoutReader().read(written, back);
    QVERIFY(back.variables().sameAs(r.variables()));
    QVERIFY(back.dataSets().sameEntries(r.dataSets()));
    QCOMPARE(back.variables().categoryOf(QStringLiteral("gStCodUsua")), QStringLiteral("Globales"));
    // The lists are no longer in the root PropData, whose designer position entries stay.
    QVERIFY(back.properties().contains(u"PropData"));
    QVERIFY(!back.legacyCollections().inPropData);
}

// A layout is UTF-8 or the legacy code page, whatever its XML declaration says: a declared
// UTF-7 would turn "+AGE-" into other characters, which the writer could not give back (it
// came to light in a layout that is not UTF-8, read through the legacy code page).
void LayoutRoundTripTest::declaredEncodingIsNotFollowed()
{
    const QByteArray layout = "<?xml version=\"1.0\" encoding=\"utf-7\"?>\n"
                              "<TfrxReport Name=\"a+AGE-b\" Description=\"caf\xe9\">"
                              "<TfrxReportPage Name=\"Page1\"/></TfrxReport>";
    Report r;
    LayoutReader().read(layout, r);
    QCOMPARE(r.properties().value(u"Name"), QStringLiteral("a+AGE-b"));
    QCOMPARE(r.properties().value(u"Description"), QString::fromUtf8("café")); // not UTF-8: the code page
    Report back;
    LayoutReader().read(LayoutWriter().write(r), back);
    QVERIFY(back.sameAs(r));
}

// Whatever the declaration (or its absence, or a byte order mark) says, UTF-8 text reads as
// UTF-8, and an encoding the system does not know is not an error.
void LayoutRoundTripTest::everyDeclarationReadsTheSameText_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::newRow("utf-8") << QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n");
    QTest::newRow("UTF-8 quoted once") << QByteArray("<?xml version='1.0' encoding = 'UTF-8'?>");
    QTest::newRow("no encoding") << QByteArray("<?xml version=\"1.0\"?>");
    QTest::newRow("no declaration") << QByteArray();
    QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>");
    QTest::newRow("windows-1252") << QByteArray("<?xml version=\"1.0\" encoding=\"windows-1252\"?>");
    QTest::newRow("utf-16") << QByteArray("<?xml version=\"1.0\" encoding=\"utf-16\"?>");
    QTest::newRow("unknown") << QByteArray("<?xml version=\"1.0\" encoding=\"no-such-code\"?>");
}

void LayoutRoundTripTest::everyDeclarationReadsTheSameText()
{
    QFETCH(QByteArray, head);
    const QByteArray layout = head + "<TfrxReport Name=\"caf\xC3\xA9 \xE2\x82\xAC\"><TfrxReportPage Name=\"P\"/></TfrxReport>";
    Report r;
    LayoutReader().read(layout, r);
    QCOMPARE(r.properties().value(u"Name"), QString::fromUtf8("café €"));
    QCOMPARE(r.children().size(), size_t(1));
}

void LayoutRoundTripTest::invalidUtf8AttributeIsReadInLegacyCodePage()
{
    const QByteArray cyr = readSample(QStringLiteral("11_v4.15_cyrillic_cp1251-printer_variables-propdata.fr3"));
    if (cyr.isEmpty())
        VGN_SKIP_MISSING("the public sample layouts in " VGN_FR3_SAMPLES);
    LayoutReader reader;
    reader.setLegacyEncoding("windows-1251");
    Report r;
    reader.read(cyr, r);
    QVERIFY(r.printer().contains(QStringLiteral("копия")));
    QCOMPARE(r.variables().categoryOf(QStringLiteral("Ed")).isNull(), true);
    // Written back as valid UTF-8 that reads the same.
    const QByteArray written = LayoutWriter().write(r);
    QVERIFY(QString::fromUtf8(written).toUtf8() == written);
    Report back;
    LayoutReader().read(written, back);
    QVERIFY(back.sameAs(r));
}

void LayoutRoundTripTest::typedSettersOmitDefaultsAndUseLayoutSeparator()
{
    Report r;
    auto* page = r.add(std::make_unique<ReportPage>());
    page->setName(QStringLiteral("Page1"));
    auto* band = page->add(std::make_unique<Band>(QStringLiteral("TfrxMasterData")));
    band->setGeometry(0, 18.89765, 718.1107, 15.11812);
    auto* memo = band->add(std::make_unique<MemoView>());
    memo->setHAlign(HAlign::Center);
    memo->setHAlign(HAlign::Left);
    memo->setWordWrap(false);
    memo->setGeometry(0, 0, 5e-8, 1);
    QVERIFY(!memo->properties().contains(u"HAlign"));
    r.setDecimalSeparator(QLatin1Char(','));
    const QByteArray written = LayoutWriter().write(r);
    QVERIFY(written.contains("Top=\"18,89765\""));
    QVERIFY(written.contains("Width=\"5E-8\""));
    QVERIFY(written.contains("WordWrap=\"False\""));
    QVERIFY(!written.contains("HAlign"));
}

void LayoutRoundTripTest::textContentBesideChildrenIsStable_data()
{
    // Found by fuzzing: text between child elements must not grow by the writer's indentation.
    QTest::addColumn<QByteArray>("xml");
    QTest::newRow("in a page") << QByteArray("<?xml version=\"1.0\"?>\n<TfrxReport>\n  <TfrxReportPage Name=\"P\">\n    "
                                             "<TfrxMemoView Name=\"M\"/>stray text\n  </TfrxReportPage>\n</TfrxReport>");
    QTest::newRow("in the root, beside the collections")
        << QByteArray("<?xml version=\"1.0\"?>\n<TfrxReport>\n  <Datasets>\n    <item DataSetName=\"A\"/>\n  </Datasets>\n"
                      "  <Variables>\n    <item Name=\"V\"/>\n  </Variables>\n  stray\n  <TfrxReportPage Name=\"P\"/>\n"
                      "</TfrxReport>");
}

void LayoutRoundTripTest::textContentBesideChildrenIsStable()
{
    QFETCH(QByteArray, xml);
    Report first;
    LayoutReader().read(xml, first);
    QVERIFY(first.elementText().contains(QStringLiteral("stray"))
            || first.findObject(u"P")->elementText().contains(QStringLiteral("stray")));
    const QByteArray written = LayoutWriter().write(first);
    Report second;
    LayoutReader().read(written, second);
    QVERIFY(second.sameAs(first));
    QCOMPARE(LayoutWriter().write(second), written);
}

void LayoutRoundTripTest::attributeValuesEscapedAsTheFormatDoes()
{
    Report r;
    auto* page = r.add(std::make_unique<ReportPage>());
    page->setName(QStringLiteral("Page1"));
    auto* memo = page->add(std::make_unique<MemoView>());
    memo->setName(QStringLiteral("Memo1"));
    // References for markup and line breaks, other control characters dropped, letters beyond
    // ASCII and beyond the BMP as UTF-8, a lone surrogate as U+FFFD; a long value crosses the
    // writer's chunks with a pair astride the edge.
    QString text = QStringLiteral("a&b\"c<d>e\r\nf\tg\x01h.i ñ € ") + QChar(0xD83D) + QChar(0xDE00) + QChar(0xD800) + u'!';
    QString longText(4095, u'x');
    longText += QChar(0xD83D);
    longText += QChar(0xDE00);
    longText += QStringLiteral("ñ.") + QString(5000, u'&');
    memo->properties().set(QStringLiteral("Text"), text);
    memo->properties().set(QStringLiteral("Hint"), longText);
    memo->properties().setNumber(QStringLiteral("Left"), 1.5);
    r.setDecimalSeparator(QLatin1Char(','));
    const QByteArray written = LayoutWriter().write(r);
    QVERIFY2(written.contains("Text=\"a&#38;b&#34;c&#60;d&#62;e&#13;&#10;f&#9;gh.i \xC3\xB1 \xE2\x82\xAC \xF0\x9F\x98\x80\xEF\xBF\xBD!\""),
             written.constData());
    QVERIFY(written.contains("Left=\"1,5\""));
    QVERIFY(written.contains(QByteArray(4095, 'x') + "\xF0\x9F\x98\x80\xC3\xB1." + QByteArray("&#38;").repeated(5000) + '"'));
}

// Long runs of plain text (pictures' hex text) are copied in blocks: a character that needs
// something, at any place of such a run, is written as it is alone.
void LayoutRoundTripTest::escapesStandAnywhereInLongPlainText()
{
    const struct
    {
        char16_t c;
        const char* written;
    } cases[] = {{u'&', "&#38;"}, {u'"', "&#34;"}, {u'<', "&#60;"},     {u'>', "&#62;"},
                 {u'\n', "&#10;"}, {u'\t', "&#9;"}, {u'\x01', ""},     {u'\x7F', "\x7F"},
                 {u' ', " "},      {u'.', "."},     {u'ñ', "\xC3\xB1"}, {u'\x8000', "\xE8\x80\x80"}};
    Report r;
    auto* page = r.add(std::make_unique<ReportPage>());
    for (const auto& c : cases)
        for (int at = 0; at < 40; ++at) {
            QString value(40, u'A');
            value[at] = QChar(c.c);
            page->properties().set(QStringLiteral("Hint"), value);
            const QByteArray expected = "Hint=\"" + QByteArray(at, 'A') + c.written + QByteArray(39 - at, 'A') + '"';
            const QByteArray written = LayoutWriter().write(r);
            QVERIFY2(written.contains(expected), qPrintable(QStringLiteral("%1 at %2").arg(QChar(c.c)).arg(at)));
        }
    // A number long enough for a block takes the layout's separator.
    page->properties().setNumber(QStringLiteral("Left"), -1234567.89012345);
    r.setDecimalSeparator(QLatin1Char(','));
    QVERIFY(LayoutWriter().write(r).contains("Left=\"-1234567,89012345\""));
}

void LayoutRoundTripTest::numbersReadAsLayoutsWriteThem_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<double>("value");
    QTest::newRow("comma") << QStringLiteral(" 12,5 ") << true << 12.5;
    QTest::newRow("exponent") << QStringLiteral("-2,685E-5") << true << -2.685e-5;
    QTest::newRow("signed exponent") << QStringLiteral("1E+3") << true << 1000.0;
    QTest::newRow("plus sign") << QStringLiteral("+3") << true << 3.0;
    QTest::newRow("bare fraction") << QStringLiteral(",5") << true << 0.5;
    QTest::newRow("trailing point") << QStringLiteral("5.") << true << 5.0;
    QTest::newRow("long") << QStringLiteral("1234567890123456789012") << true << 1.2345678901234568e21;
    QTest::newRow("non-ASCII digits") << QStringLiteral("\u0661\u0662") << false << 0.0;
    QTest::newRow("two points") << QStringLiteral("1.2.3") << false << 0.0;
    QTest::newRow("no exponent digits") << QStringLiteral("1e") << false << 0.0;
    QTest::newRow("sign alone") << QStringLiteral("-") << false << 0.0;
    QTest::newRow("inner space") << QStringLiteral("12 5") << false << 0.0;
    QTest::newRow("hexadecimal") << QStringLiteral("0x10") << false << 0.0;
    QTest::newRow("overflow") << QStringLiteral("1e400") << false << 0.0;
    QTest::newRow("infinity") << QStringLiteral("inf") << false << 0.0;
    QTest::newRow("not a number") << QStringLiteral("nan") << false << 0.0;
}

void LayoutRoundTripTest::numbersReadAsLayoutsWriteThem()
{
    QFETCH(QString, text);
    QFETCH(bool, readable);
    QFETCH(double, value);
    double read = -1;
    QCOMPARE(PropertyList::parseNumber(text, &read), readable);
    if (readable)
        QCOMPARE(read, value);
    else
        QCOMPARE(read, -1.0);
}

QTEST_GUILESS_MAIN(LayoutRoundTripTest)
#include "layout_roundtrip_test.moc"
