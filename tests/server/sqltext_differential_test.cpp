// The statement reader against the databases' own scanners: generated texts of aliased
// columns, with names that mix "$", digits and characters outside ASCII, dollar quotes,
// escape strings and comments, are read by the reader and run by the database; every
// text the database accepts must have the columns, and the names, the reader saw in its
// code. A reader that takes a quote or a comment for code, or code for a quote, sees
// other columns than the database runs.
#include "Figures.h"
#include "TestDatabase.h"

#include "server/Database.h"
#include "server/ServerError.h"
#include "server/SqlText.h"

#include <QRandomGenerator>
#include <QSqlRecord>
#include <QTest>

using namespace vgn::server;
using vgn::testing::TestDatabase;

namespace {

constexpr int kTexts = 3000;

QString pick(QRandomGenerator& random, const QStringList& choices)
{
    return choices.at(int(random.bounded(quint32(choices.size()))));
}

// A name as a careless or hostile client might spell one: not always a valid one.
QString generatedName(QRandomGenerator& random)
{
    static const QStringList parts = {"a", "b", "E", "e", "U", "_", "1", "$", "€", "ñ", "$a$", "x", "é"};
    QString name;
    const int length = 1 + int(random.bounded(5u));
    for (int i = 0; i < length; ++i)
        name += pick(random, parts);
    return name;
}

QString generatedValue(QRandomGenerator& random)
{
    static const QStringList values = {"1",          "'a'",     "'$a$'",     "E'\\''",   "E'x'",  "$$ , 2 AS z $$",
                                       "$a$ , $a$", "$€$ ' $€$", "$a€$ $a$ $a€$", "1$a$ , $a$", "'it''s'", "e'\\\\'",
                                       "2",          "'$'",     "x'41'",     "'-- $a$'", "\"$a$\""};
    return pick(random, values);
}

QString generatedGap(QRandomGenerator& random)
{
    static const QStringList gaps = {" ", " ", "\n", "/* $a$ */", "/* ' */", "-- $a$\n", "--'\n", "/* /* */ */ "};
    return pick(random, gaps);
}

QString generatedText(QRandomGenerator& random)
{
    QString text = QStringLiteral("SELECT ");
    const int columns = 1 + int(random.bounded(4u));
    for (int c = 0; c < columns; ++c) {
        if (c > 0)
            text += QLatin1Char(',') + generatedGap(random);
        text += generatedValue(random) + generatedGap(random) + QStringLiteral("AS ") + generatedName(random);
        if (random.bounded(3u) == 0)
            text += generatedGap(random);
    }
    return text;
}

// The column names the reader sees: the name after each AS, between the commas of the
// code; "?" for a part of another shape.
QStringList namesAsRead(const QString& text, Dialect dialect)
{
    QString code = statementCode(text, dialect).trimmed();
    if (!code.startsWith(QLatin1String("SELECT")))
        return {QStringLiteral("?")};
    code = code.mid(6);
    QStringList names;
    for (const QString& part : code.split(QLatin1Char(','))) {
        const QStringList words = part.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const qsizetype as = words.indexOf(QStringLiteral("AS"));
        names << (as >= 0 && as + 2 == words.size() ? words.last() : QStringLiteral("?"));
    }
    return names;
}

} // namespace

class SqlTextDifferentialTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase_data() { vgn::testing::addBackendRows(); }

    void readerSeesTheColumnsTheDatabaseRuns()
    {
        QFETCH_GLOBAL(QString, backend);
        TestDatabase db(backend);
        Database direct;
        direct.open(db.params());
        const Dialect dialect = direct.dialect();
        QRandomGenerator random(20270104);
        int ran = 0;
        int differing = 0;
        QStringList disagreements;
        for (int i = 0; i < kTexts; ++i) {
            const QString text = generatedText(random);
            QStringList ranNames;
            try {
                QSqlQuery& query = direct.execute(text, {});
                const QSqlRecord record = query.record();
                for (int c = 0; c < record.count(); ++c)
                    ranNames << record.fieldName(c).toUpper();
                query.finish();
            } catch (const ServerError&) {
                continue; // not SQL to the database: nothing ran, nothing to compare
            }
            ++ran;
            const QStringList readNames = namesAsRead(text, dialect);
            if (readNames != ranNames && disagreements.size() < 5)
                disagreements << QStringLiteral("%1\n  read: %2\n  ran:  %3")
                                     .arg(text, readNames.join(QLatin1Char('|')), ranNames.join(QLatin1Char('|')));
            if (readNames != ranNames)
                ++differing;
        }
        vgn::testing::reportFigure(QStringLiteral("%1: reader against the database's scanner: %2 texts, %3 run, "
                                                  "readings that differ: %4")
                                       .arg(backend)
                                       .arg(kTexts)
                                       .arg(ran)
                                       .arg(differing));
        QVERIFY2(ran > kTexts / 20, "the generator should mostly give texts the database runs");
        QVERIFY2(disagreements.isEmpty(), qPrintable(disagreements.join(QLatin1Char('\n'))));
    }
};

QTEST_GUILESS_MAIN(SqlTextDifferentialTest)
#include "sqltext_differential_test.moc"
