// Bad layouts give a LayoutError with the place where reading stopped, never a crash, and leave
// the report empty rather than half-loaded.
#include "report/model/Report.h"
#include "report/xml/LayoutError.h"
#include "report/xml/LayoutReader.h"

#include <QTest>

using namespace vgn::report;

class LayoutErrorsTest : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test pairs this with badLayoutIsRefused by the _data suffix: it fills the table first,
    // then the test runs once for each row.
    void badLayoutIsRefused_data();
    void badLayoutIsRefused();
    void unknownCodePageIsAnError();
};

void LayoutErrorsTest::badLayoutIsRefused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // A part of the error text that must appear, not the whole of it.
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("line");
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
    QTest::newRow("empty") << QByteArray() << "empty" << 0;
    QTest::newRow("not xml") << QByteArray("[Form4.TfrxObjectInspector]\nSplitPos=75") << "not a report layout" << 1;
    // The length is given because the data starts with a zero byte: built from the bare literal,
    // the array would end there and repeat the empty case.
    QTest::newRow("binary") << QByteArray("\x00\x01\x02\xff\xfe", 5) << "not a report layout" << 1;
    QTest::newRow("gzip") << QByteArray("\x1f\x8b\x08\x00", 4) << "compressed" << 1;
    QTest::newRow("truncated") << head + "<TfrxReport Version=\"6\">\n  <TfrxReportPage Name=\"P\"" << "" << 3;
    QTest::newRow("wrong root") << head + "<Report/>" << "not a report" << 2;
    QTest::newRow("no root") << head << "Premature end" << 2;
    QByteArray deep = head + "<TfrxReport>\n";
    for (int i = 0; i < 300; ++i)
        deep += "<TfrxChild>";
    QTest::newRow("deep nesting") << deep << "nested deeper" << 3;
    // 1E300 is well formed and fits a double, so it is refused for its size and not for its
    // spelling.
    QTest::newRow("huge number") << head + "<TfrxReport>\n<TfrxReportPage Name=\"P\" Left=\"1E300\"/></TfrxReport>"
                                 << "out of range" << 3;
    QTest::newRow("malformed number")
        << head + "<TfrxReport>\n<TfrxReportPage Name=\"P\" Top=\"12,,5\"/></TfrxReport>" << "is not a number" << 3;
    // The digits are valid hex and even in number, so the refusal has to come from what they
    // decode to.
    QTest::newRow("bad propdata") << head + "<TfrxReport PropData=\"0844617461736574730101FF\">\n</TfrxReport>"
                                  << "PropData" << 2;
    // Hex digits: an odd count, a letter past F, and a character whose low byte is a digit.
    QTest::newRow("odd hex") << head + "<TfrxReport PropData=\"084\">\n</TfrxReport>" << "PropData" << 2;
    QTest::newRow("not hex") << head + "<TfrxReport PropData=\"0G\">\n</TfrxReport>" << "PropData" << 2;
    // The two bytes are U+0141, whose low byte is 0x41, the letter A. A decoder that cut
    // characters to eight bits would take it for a hex digit.
    QTest::newRow("wide hex") << head + "<TfrxReport PropData=\"0\xc5\x81\">\n</TfrxReport>" << "PropData" << 2;
    QTest::newRow("dtd") << head + "<!DOCTYPE x [<!ENTITY a \"b\">]>\n<TfrxReport/>" << "document type" << 2;
    QTest::newRow("two roots") << head + "<TfrxReport/>\n<TfrxReport/>" << "" << 3;
}

void LayoutErrorsTest::badLayoutIsRefused()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    QFETCH(int, line);
    Report r;
    // Gives the failing read something to clear: the checks at the end show that earlier content
    // goes too, not just what was half loaded.
    r.variables().add(QStringLiteral("before"));
    try {
        LayoutReader().read(bytes, r);
        QFAIL("no error");
    } catch (const LayoutError& e) {
        QVERIFY2(e.text().contains(message), qPrintable(e.text()));
        QCOMPARE(int(e.line()), line);
        if (line > 0)
            QVERIFY(e.column() >= 0);
    }
    QCOMPARE(r.childCount(), 0);
    QCOMPARE(r.variables().size(), 0);
}

void LayoutErrorsTest::unknownCodePageIsAnError()
{
    LayoutReader reader;
    reader.setLegacyEncoding("no-such-page");
    Report r;
    // Valid UTF-8 needs no code page; other bytes need a known one.
    reader.read(QByteArray("<TfrxReport Name=\"ok\"/>"), r);
    // 0xCF opens a two-byte UTF-8 sequence and 0xF0 cannot continue it, so the reader has to turn
    // to the code page. The unknown name set above raises its error only now.
    QVERIFY_THROWS_EXCEPTION(LayoutError, reader.read(QByteArray("<TfrxReport Name=\"\xcf\xf0\"/>"), r));
    // The successful read left the property Name in r; the failed one must have removed it.
    QCOMPARE(r.properties().size(), 0);
}

QTEST_GUILESS_MAIN(LayoutErrorsTest)
#include "layout_errors_test.moc"
