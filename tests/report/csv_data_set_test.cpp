// CSV rows as layouts read them: typed columns (numbers, ISO dates, text that only looks like a
// number), quoted fields with separators, doubled quotes and line breaks, a byte-order mark,
// CR LF and blank lines; the refusals name the file and line; a detail's rows follow its master.
#include "report/model/CsvDataSet.h"

#include <QTemporaryDir>
#include <QTest>

using namespace vgn::report;

namespace {

using Rows = QList<QVariantList>;

// A date without a time is expected as a QDateTime at midnight, not a QDate; same() compares type
// ids, so a QDate here would fail.
QVariant day(int y, int m, int d) { return QDateTime(QDate(y, m, d), QTime(0, 0)); }

// Starts with first(), so a data set that was already walked can be read again, as the failure
// message in valuesReadBackTyped does.
Rows readAll(CsvDataSet& ds)
{
    Rows rows;
    for (ds.first(); !ds.eof(); ds.next()) {
        QVariantList row;
        for (const QString& f : ds.fieldNames())
            row << ds.value(f);
        rows << row;
    }
    return rows;
}

// Same type and value: 7 and 7.0, or a date and its text, are different readings.
bool same(const Rows& a, const Rows& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype r = 0; r < a.size(); ++r) {
        if (a[r].size() != b[r].size())
            return false;
        // The type ids are compared as well because QVariant's own comparison converts between
        // numeric types and takes qint64 7 and double 7.0 as equal.
        for (qsizetype c = 0; c < a[r].size(); ++c)
            if (a[r][c].typeId() != b[r][c].typeId() || a[r][c] != b[r][c])
                return false;
    }
    return true;
}

// Prints a cell as type:value, such as QString:x, so a failure that lies just in the type can be
// seen.
QString show(const Rows& rows)
{
    QStringList out;
    for (const QVariantList& row : rows) {
        QStringList cells;
        for (const QVariant& v : row)
            cells << QStringLiteral("%1:%2").arg(QString::fromLatin1(v.typeName()), v.toString());
        out << cells.join(QLatin1String(" | "));
    }
    return out.join(QLatin1String(" / "));
}

} // namespace

class CsvDataSetTest : public QObject
{
    Q_OBJECT
private slots:
    void valuesReadBackTyped_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<Rows>("rows");
        // An invalid QVariant has no type, so same() tells it from an empty string.
        const QVariant null;
        // The type belongs to the column: 10.5 makes PAY double, so the 7 below it is expected as
        // 7.0, while ID stays qint64.
        QTest::newRow("numbers, dates and text")
            << "ID,NAME,PAY,DAY,AT\n1,Ana,10.5,2024-01-31,2024-01-31T08:30:00\n-2,Ñandú,7,2024-02-29,2024-02-01 09:00:15.250\n"
            << QStringList{"ID", "NAME", "PAY", "DAY", "AT"}
            << Rows{{qint64(1), "Ana", 10.5, day(2024, 1, 31), QDateTime(QDate(2024, 1, 31), QTime(8, 30))},
                    {qint64(-2), QString::fromUtf8("Ñandú"), 7.0, day(2024, 2, 29),
                     QDateTime(QDate(2024, 2, 1), QTime(9, 0, 15, 250))}};
        // A quote inside a field that did not start with one is plain text, and text after a
        // closing quote is appended: "ab"cd reads as abcd. The empty quoted field of row 2 reads
        // as null.
        QTest::newRow("quoted separators, quotes and line breaks")
            << "N,T\n1,\"a, \"\"b\"\"\nc\"\n2,\"\"\n3,\"ab\"cd\n4,ab\"c\n"
            << QStringList{"N", "T"}
            << Rows{{qint64(1), "a, \"b\"\nc"}, {qint64(2), null}, {qint64(3), "abcd"}, {qint64(4), "ab\"c"}};
        // 007 would lose its zeros as a number, and the twenty digits exceed the largest qint64,
        // 9223372036854775807.
        QTest::newRow("codes written with digits stay text")
            << "C,D\n007,1\n12345678901234567890,2.5\n" << QStringList{"C", "D"}
            << Rows{{"007", 1.0}, {"12345678901234567890", 2.5}};
        // There is no month 13, so column B is text and the valid date below it stays a string
        // too.
        QTest::newRow("a text among numbers makes the column text")
            << "A,B\n1,2024-13-01\nx,2024-01-01\n" << QStringList{"A", "B"}
            << Rows{{"1", "2024-13-01"}, {"x", "2024-01-01"}};
        QTest::newRow("semicolons when the header has no comma")
            << "A;B\n1;x,y\n" << QStringList{"A", "B"} << Rows{{qint64(1), "x,y"}};
        QTest::newRow("empty and missing fields are null")
            << "A,B,C\n1,,\n2\n" << QStringList{"A", "B", "C"} << Rows{{qint64(1), null, null}, {qint64(2), null, null}};
        // The header names are expected trimmed: "A , B" gives A and B.
        QTest::newRow("byte-order mark, CR LF, blank lines, no final line break")
            << QString(QChar(0xFEFF)) + "A , B\r\n\r\n1,x\r\n\n\n2,\"y\r\nz\"" << QStringList{"A", "B"}
            << Rows{{qint64(1), "x"}, {qint64(2), "y\r\nz"}}; // quoted text keeps its CR
        QTest::newRow("header only") << "A,B\n" << QStringList{"A", "B"} << Rows{};
    }
    void valuesReadBackTyped()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, fields);
        QFETCH(Rows, rows);
        const auto fromText = CsvDataSet::fromText(text, "csv", "Csv");
        QCOMPARE(fromText->fieldNames(), fields);
        QCOMPARE(fromText->recordCount(), int(rows.size()));
        const Rows read = readAll(*fromText);
        QVERIFY2(same(read, rows), qPrintable(show(read)));
        // The same bytes from a file read the same.
        QTemporaryDir dir;
        const QString path = dir.filePath("rows.csv");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text.toUtf8());
        f.close();
        const auto fromFile = CsvDataSet::fromFile(path, "csv", "Csv");
        QVERIFY2(same(readAll(*fromFile), rows), qPrintable(show(readAll(*fromFile))));
    }

    void badTextIsRefusedWithItsLine_data()
    {
        // Raw bytes rather than a QString, which could not carry the invalid UTF-8 of the last
        // case.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        QTest::newRow("quote not closed") << QByteArray("A,B\n1,x\n2,\"y\nz\n") << "line 3: a quoted field is not closed";
        QTest::newRow("row wider than the header") << QByteArray("A\n\"1\n\",2\n") << "line 2: 2 fields where the header has 1";
        QTest::newRow("rows wider than the header, the first told")
            << QByteArray("A\n1\n2,3\n4,5,6\n") << "line 3: 2 fields where the header has 1";
        QTest::newRow("field without a name") << QByteArray("A,,C\n") << "column 2 of the header has no field name";
        // Field names that differ just in case count as the same, and the message uses the second
        // spelling.
        QTest::newRow("field named twice") << QByteArray("A,a\n") << "names the field a twice";
        QTest::newRow("nothing") << QByteArray("\n\n") << "has no header row";
        QTest::newRow("not UTF-8") << QByteArray("A\n\xff\xfe\n") << "is not UTF-8 text";
    }
    void badTextIsRefusedWithItsLine()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString path = dir.filePath("bad.csv");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        try {
            // The read has to throw; if it returns, QFAIL ends the case.
            CsvDataSet::fromFile(path, "csv", "Csv");
            QFAIL("no error");
        } catch (const CsvError& e) {
            QVERIFY2(e.text().contains(message), qPrintable(e.text()));
        }
    }

    void detailRowsFollowTheirMaster()
    {
        // The 7.0 and the empty PID leave the column double, so the first key reads as 7.0 as
        // well.
        auto detail = CsvDataSet::fromText("PID,ITEM\n7,a\n8,b\n7.0,c\n,d\n", "csv", "Detail");
        detail->linkTo("pid", "<Master.ID>");
        // The callback stands for the master's current value. Its qint64 7 has to match the double
        // keys, which selects rows a and c.
        detail->refresh([](const QString&) { return QVariant(qint64(7)); });
        QVERIFY(same(readAll(*detail), Rows{{7.0, "a"}, {7.0, "c"}}));
        // A null master value selects nothing, not even row d, whose own key is null.
        detail->refresh([](const QString&) { return QVariant(); });
        QCOMPARE(detail->recordCount(), 0);
        QVERIFY(detail->value("ITEM").isNull());
        QVERIFY_THROWS_EXCEPTION(CsvError, detail->linkTo("NONE", "x"));
    }
};

QTEST_GUILESS_MAIN(CsvDataSetTest)
#include "csv_data_set_test.moc"
