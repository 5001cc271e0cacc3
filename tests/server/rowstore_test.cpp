// Compact rows: values kept exactly as written, driver values brought to their column's
// type, and client statements read straight from the driver giving what Qt's driver gives.
#include "TestDatabase.h"

#include "server/ApplicationServer.h"
#include "server/RowStore.h"

#include <QSqlRecord>
#include <QTest>

#include <cmath>

using namespace vgn::server;
using vgn::testing::TestDatabase;

namespace {
// Checks that RowStore gives back cells with the right type, value and nullness, whether rows are
// inserted as they stand or converted to a column's type. RowStoreTest drives the store alone.
// DirectReadTest reads each statement twice, once through the server's open() and once through a
// QSqlQuery whose rows are fed to a second RowStore, and compares the two cell by cell. Both
// classes judge cells with same(), and describe() words the pair when they differ.
QString describe(const QVariant& v)
{
    // An invalid QVariant has no type name, so the word "invalid" takes its place. The three texts
    // go into one arg() call, because chained calls would expand a "%1" that happens to be inside
    // a value.
    return QStringLiteral("%1(%2)%3")
        .arg(QString::fromLatin1(v.metaType().name() ? v.metaType().name() : "invalid"), v.toString(),
             v.isNull() ? QStringLiteral(" null") : QString());
}

// Same type, same value, same nullness (a QVariant compares across types).
bool same(const QVariant& a, const QVariant& b)
{
    // The type test has to come first: QVariant's own comparison converts numbers, so int 2 and
    // double 2.0 would pass as equal.
    if (a.metaType() != b.metaType() || a.isNull() != b.isNull())
        return false;
    // A null QString equals an empty one under ==, and the QVariant around it need not be null
    // itself, so the inner nullness is compared separately. Byte arrays need the same treatment.
    if (a.typeId() == QMetaType::QString)
        return a.toString() == b.toString() && a.toString().isNull() == b.toString().isNull();
    if (a.typeId() == QMetaType::QByteArray)
        return a.toByteArray() == b.toByteArray() && a.toByteArray().isNull() == b.toByteArray().isNull();
    // QDateTime's == compares moments in time, so a local value and its UTC form are equal.
    // Comparing timeSpec keeps them apart.
    if (a.typeId() == QMetaType::QDateTime)
        return a.toDateTime() == b.toDateTime() && a.toDateTime().timeSpec() == b.toDateTime().timeSpec();
    // NaN is unequal to itself, so without this branch two matching NaN cells would be reported as
    // different.
    if (a.typeId() == QMetaType::Double && std::isnan(a.toDouble()))
        return std::isnan(b.toDouble());
    return a == b;
}

// A macro and not a function, because QVERIFY2 leaves the function it is written in when it fails
// and reports that place. The arguments are evaluated more than once, so they must have no side
// effects.
#define COMPARE_SAME(actual, expected)                                                                              \
    QVERIFY2(same(actual, expected), qPrintable(describe(actual) + QStringLiteral(" != ") + describe(expected)))
} // namespace

class RowStoreTest : public QObject
{
    Q_OBJECT
private slots:
    void writtenRowsKeepEveryValueExactly()
    {
        // Has milliseconds, and is stored below both as local time and as UTC, so losing either
        // the fraction or the time spec would show.
        const QDateTime local(QDate(2026, 3, 4), QTime(5, 6, 7, 890));
        // Near-equal neighbours are deliberate: an invalid value and a typed null int, an empty
        // and a null string, empty and null bytes. The explicit length 4 keeps the byte after the
        // embedded zero, where a plain C string would stop at 2.
        const RowValues values{QVariant(),
                               QVariant(QMetaType(QMetaType::Int)),
                               QVariant(42),
                               QVariant(std::numeric_limits<qint64>::min()),
                               QVariant::fromValue<short>(-7),
                               QVariant(-0.125),
                               QVariant(true),
                               QVariant(QStringLiteral("")),
                               QVariant(QString()),
                               QVariant(QStringLiteral("Ñandú € 😀")),
                               QVariant(QByteArray("abc")),
                               QVariant(QByteArray("ab\0d", 4)),
                               QVariant(QByteArray("")),
                               QVariant(QByteArray()),
                               QVariant(local),
                               QVariant(local.toUTC()),
                               QVariant(QDate(2026, 1, 2)),
                               QVariant(QDateTime()),
                               QVariant(QStringList{QStringLiteral("a")})};
        // Every column is declared String although most values are not text: insertRow must keep
        // what it is given and leave conversion to appendDriverRow.
        RowStore store(std::vector<ColumnType>(values.size(), ColumnType::String));
        // Inserting at 0, 0 and then 1 gives the order {1}, {2}, values, so the long row ends at
        // index 2. The rows also differ in length, one cell against nineteen.
        store.insertRow(0, values);
        store.insertRow(0, {QVariant(1)});
        store.insertRow(1, {QVariant(2)});
        QCOMPARE(store.size(), 3);
        const RowValues back = store.row(2);
        QCOMPARE(back.size(), values.size());
        for (int i = 0; i < values.size(); ++i) {
            COMPARE_SAME(back[i], values[i]);
            QCOMPARE(store.isNull(2, i), values[i].isNull());
        }
        // Row 1 becomes {"x"} and row 0 goes away, leaving {"x"}, values. The long row is now row
        // 1, and its cell 14 is the local date-time, which must have survived the shift.
        store.setRow(1, {QVariant(QStringLiteral("x"))});
        store.removeRow(0);
        QCOMPARE(store.size(), 2);
        COMPARE_SAME(store.value(0, 0), QVariant(QStringLiteral("x")));
        COMPARE_SAME(store.value(1, 14), QVariant(local));
        // The last cell has index 18, so column 19 is outside the row and reads as null. A row
        // index past the end likewise gives an invalid value.
        QVERIFY(store.isNull(1, values.size())); // past the row's cells
        QVERIFY(!store.value(5, 0).isValid());
    }

    void driverValuesTakeTheirColumnsType_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QVariant>("delivered");
        QTest::addColumn<QVariant>("expected");
        // Column types travel through the data table as int and are cast back in the test
        // function.
        const auto t = [](ColumnType c) { return static_cast<int>(c); };
        // A null loses its type on the way in: a null typed as QString comes back as a plain
        // invalid QVariant.
        QTest::newRow("null") << t(ColumnType::Integer) << QVariant(QMetaType(QMetaType::QString)) << QVariant();
        // An integer column does not force one width. A 64-bit 5 stays qint64 and a 32-bit 5 stays
        // int, while text or a real is turned into int.
        QTest::newRow("64-bit integer kept") << t(ColumnType::Integer) << QVariant(qint64(5)) << QVariant(qint64(5));
        QTest::newRow("text into integer") << t(ColumnType::SmallInt) << QVariant(QStringLiteral("12")) << QVariant(12);
        QTest::newRow("real into integer") << t(ColumnType::Integer) << QVariant(2.0) << QVariant(2);
        QTest::newRow("32-bit integer kept") << t(ColumnType::SmallInt) << QVariant(5) << QVariant(5);
        QTest::newRow("32-bit integer into text") << t(ColumnType::String) << QVariant(4) << QVariant(QStringLiteral("4"));
        QTest::newRow("integer into large") << t(ColumnType::LargeInt) << QVariant(3) << QVariant(qint64(3));
        QTest::newRow("integer into real") << t(ColumnType::Float) << QVariant(qint64(3)) << QVariant(3.0);
        QTest::newRow("integer into text") << t(ColumnType::String) << QVariant(qint64(7)) << QVariant(QStringLiteral("7"));
        QTest::newRow("real into text") << t(ColumnType::Memo) << QVariant(1.5) << QVariant(QStringLiteral("1.5"));
        QTest::newRow("text into blob") << t(ColumnType::Blob) << QVariant(QStringLiteral("ab"))
                                        << QVariant(QByteArray("ab"));
        QTest::newRow("date-time text") << t(ColumnType::DateTime) << QVariant(QStringLiteral("2026-01-02 03:04:05.678"))
                                        << QVariant(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5, 678)));
        QTest::newRow("date-time text with T") << t(ColumnType::DateTime) << QVariant(QStringLiteral("2026-01-02T03:04:05"))
                                               << QVariant(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)));
        // Only a full date and time is parsed. Text with the date alone stays text, so nothing is
        // lost or made up.
        QTest::newRow("other date-time spelling kept") << t(ColumnType::DateTime) << QVariant(QStringLiteral("2026-01-02"))
                                                       << QVariant(QStringLiteral("2026-01-02"));
        // This has the right shape, but 30 February does not exist, so the text is kept and does
        // not become an invalid date-time.
        QTest::newRow("no date kept as text") << t(ColumnType::DateTime) << QVariant(QStringLiteral("2026-02-30 00:00:00"))
                                              << QVariant(QStringLiteral("2026-02-30 00:00:00"));
        QTest::newRow("integer into date-time kept") << t(ColumnType::DateTime) << QVariant(qint64(9))
                                                     << QVariant(qint64(9));
    }

    // Stores each value twice in a one-column store, as row 0 through appendDriverRow and as row 1
    // through the cell-by-cell calls, and expects the same result from both.
    void driverValuesTakeTheirColumnsType()
    {
        QFETCH(int, type);
        QFETCH(QVariant, delivered);
        QFETCH(QVariant, expected);
        RowStore store({static_cast<ColumnType>(type)});
        store.appendDriverRow({delivered});
        // The same value handed over the way the direct driver paths hand it.
        store.beginRow();
        // Null is tested before the types because a typed null still reports its type: the null
        // QString of the first data row would otherwise be added as empty text.
        if (delivered.isNull())
            store.addNull();
        else if (delivered.typeId() == QMetaType::LongLong)
            store.addInteger(delivered.toLongLong());
        else if (delivered.typeId() == QMetaType::Int)
            store.addInt32(delivered.toInt());
        else if (delivered.typeId() == QMetaType::Double)
            store.addDouble(delivered.toDouble());
        else if (delivered.typeId() == QMetaType::QString)
            store.addUtf8(delivered.toString().toUtf8().constData(), delivered.toString().toUtf8().size());
        else
            store.addValue(delivered);
        // Closes the row opened by beginRow; its cell is then read back as row 1.
        store.endRow();
        COMPARE_SAME(store.value(0, 0), expected);
        COMPARE_SAME(store.value(1, 0), expected);
    }

    void guessedColumnsTakeTheTypeOfTheirFirstValue()
    {
        // The second list marks which column types are guesses. The first two may change with the
        // data, the third is fixed as String.
        RowStore store({ColumnType::String, ColumnType::String, ColumnType::String}, {true, true, false});
        // The null leaves column 0 undecided, while "a" settles column 1 as String. In the next
        // row 2.5 makes column 0 Float, and the 4 in column 1 comes too late to change it, so it
        // is stored as "4".
        store.appendDriverRow({QVariant(), QVariant(QStringLiteral("a")), QVariant(qint64(1))});
        store.appendDriverRow({QVariant(2.5), QVariant(qint64(4)), QVariant(qint64(2))});
        QCOMPARE(store.columnType(0), ColumnType::Float);
        QCOMPARE(store.columnType(1), ColumnType::String);
        QCOMPARE(store.columnType(2), ColumnType::String);
        COMPARE_SAME(store.value(1, 0), QVariant(2.5));
        COMPARE_SAME(store.value(1, 1), QVariant(QStringLiteral("4")));
        COMPARE_SAME(store.value(0, 2), QVariant(QStringLiteral("1")));
    }
};

// Client statements are read straight from SQLite's statement and libpq's text results;
// what they give must be what the provider path (Qt's driver, values brought to the
// column types) gives for the same statement.
class DirectReadTest : public QObject
{
    Q_OBJECT
private slots:
    // Global data: every test function of the class runs once for each backend row added here.
    void initTestCase_data() { vgn::testing::addBackendRows(); }

    void clientStatementsReadAsQtsDriverReads()
    {
        QFETCH_GLOBAL(QString, backend);
        TestDatabase db(backend);
        db.seedDemo();
        const bool pg = backend == QLatin1String("postgres");
        // Gives one row non-ASCII text and a time with 120 ms, so that text encoding and fractions
        // of a second are compared too.
        db.exec(QStringLiteral("UPDATE GN_PPLAD SET TXT_NOTI = :T, ACT_HORA = :H WHERE COD_PPLA = (SELECT MIN(COD_PPLA) "
                               "FROM GN_PPLAD)"),
                {QStringLiteral("Año Ñandú € 😀"), QDateTime(QDate(2026, 5, 6), QTime(7, 8, 9, 120))});
        QStringList statements{
            QStringLiteral("SELECT * FROM GN_PPLAD ORDER BY COD_EMPR, COD_PPLA"),
            QStringLiteral("SELECT * FROM GN_EMPRE ORDER BY COD_EMPR"),
            QStringLiteral("SELECT * FROM NM_CONTR ORDER BY COD_EMPR, COD_EMPL, NRO_CONT"),
            QStringLiteral("SELECT COD_EMPR * 2 AS X_DOBLE, COD_EMPR / 3.0 AS X_REAL, NOM_EMPR || '!' AS X_TEXTO, "
                           "NULL AS X_NULO FROM GN_EMPRE ORDER BY COD_EMPR"),
        };
        // SQLite types each value and not the column, so the two united rows put different kinds
        // under one name: COD_EMPR is 'doce' and then '3', PLA_PPLA a blob and then text.
        // PostgreSQL has fixed column types, so there casts pick one kind for each column.
        if (!pg)
            statements << QStringLiteral(
                "SELECT 'doce' AS COD_EMPR, 2.5 AS CAS_CONT, 7 AS NOM_EMPR, X'00FF01' AS PLA_PPLA, 'ayer' AS ACT_HORA, "
                "3 AS NIT_EMPR, '' AS IND_ACTI, X'' AS BMP_REPO UNION ALL SELECT '3', NULL, 'x', 'texto', "
                "'2026-01-02 03:04:05', 'n', 'é', NULL");
        else
            statements << QStringLiteral(
                "SELECT 12::smallint AS COD_EMPR, 2.5::numeric AS CAS_CONT, 'Ünï' AS NOM_EMPR, '\\x00ff01'::bytea AS "
                "PLA_PPLA, TIMESTAMP '2026-01-02 03:04:05.5' AS ACT_HORA, 'NaN'::float8 AS NIT_EMPR, "
                "TIMESTAMPTZ '2026-01-02 03:04:05+02' AS FEC_INGR, true AS X_LOGICO, 4000000000::int8 AS X_GRANDE, "
                "DATE '2026-01-02' AS X_FECHA");
        auto server = db.server();
        for (const QString& statement : statements) {
            const ResultSet direct = server->open(QStringLiteral("DtsPTemporal"), statement, {});
            QSqlQuery& query = server->database().execute(statement, {});
            // The second store takes the column types from the direct result, so both sides
            // convert towards the same types and a difference can only come from how values were
            // read.
            std::vector<ColumnType> types;
            for (const ColumnInfo& c : direct.columns)
                types.push_back(c.type);
            RowStore viaQt(types);
            const int n = query.record().count();
            // Checked before the cells are compared, because the loops below index direct.columns
            // with this count.
            QCOMPARE(n, direct.columns.size());
            while (query.next()) {
                RowValues row;
                for (int c = 0; c < n; ++c)
                    row.append(query.value(c));
                viaQt.appendDriverRow(std::move(row));
            }
            // Ends the read before the next statement runs on the same database object.
            query.finish();
            QCOMPARE(direct.rows.size(), viaQt.size());
            // Two empty results would agree without comparing a single cell, so each statement has
            // to return rows.
            QVERIFY(direct.rows.size() > 0);
            for (qsizetype r = 0; r < viaQt.size(); ++r)
                for (int c = 0; c < n; ++c) {
                    const QVariant a = direct.rows.value(r, c), b = viaQt.value(r, c);
                    QVERIFY2(same(a, b), qPrintable(QStringLiteral("%1 row %2 %3: %4 != %5")
                                                        .arg(statement.left(30))
                                                        .arg(r)
                                                        .arg(direct.columns[c].name, describe(a), describe(b))));
                }
        }
    }
};

// Written by hand because QTEST_MAIN runs a single test class. The bitwise | evaluates both sides,
// so a failure in one class does not skip the other, and the exit code is non-zero if either
// fails.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    RowStoreTest store;
    DirectReadTest direct;
    return QTest::qExec(&store, argc, argv) | QTest::qExec(&direct, argc, argv);
}

#include "rowstore_test.moc"
