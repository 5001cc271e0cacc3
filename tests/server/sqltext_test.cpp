// Statement texts: named parameters, the single-statement and read-only checks, and
// the login values that choose a connection.
#include "server/ConnectionParams.h"
#include "server/ServerError.h"
#include "server/PostgresPlanCheck.h"
#include "server/SqlText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace vgn::server;

// Table-driven checks that need no database: each _data method lists texts with the expected
// outcome, and the method of the same name runs once for each row. Refusals are expected as a
// ServerError, never as a return value.
class SqlTextTest : public QObject
{
    Q_OBJECT
private slots:
    void parametersInOrderOfAppearance_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("two") << "Delete from GN_DFADC WHERE (COD_EMPR = :P_COD_EMPR) AND (COD_PPLA = :P_COD_PPLA)"
                             << "Delete from GN_DFADC WHERE (COD_EMPR = ?) AND (COD_PPLA = ?)"
                             << QStringList{"P_COD_EMPR", "P_COD_PPLA"};
        // A "?" is bound by position, so a name used twice must appear twice in the list, once for
        // each placeholder.
        QTest::newRow("repeated") << "a = :X or b = :X" << "a = ? or b = ?" << QStringList{"X", "X"};
        QTest::newRow("inside literal") << "x = ':NOPE' and y = :YES" << "x = ':NOPE' and y = ?"
                                        << QStringList{"YES"};
        // The second colon of "::" must not start a parameter named text; PostgreSQL would then
        // get a broken cast and the caller a name it has no value for.
        QTest::newRow("cast kept") << "select a::text from t where b = :B" << "select a::text from t where b = ?"
                                   << QStringList{"B"};
        QTest::newRow("comment") << "select 1 -- :C\nwhere d = :D" << "select 1 -- :C\nwhere d = ?"
                                 << QStringList{"D"};
        QTest::newRow("time literal") << "select '10:30' from t" << "select '10:30' from t" << QStringList{};
        // A colon with no name right after it is left in the text as it is.
        QTest::newRow("colon alone") << "a : b" << "a : b" << QStringList{};
    }
    void parametersInOrderOfAppearance()
    {
        QFETCH(QString, statement);
        QFETCH(QString, sql);
        QFETCH(QStringList, names);
        const ParsedStatement p = parseParameters(statement);
        QCOMPARE(p.sql, sql);
        QCOMPARE(p.parameters, names);
    }

    void readOnlyCheck_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("select") << "SELECT NOM_TIPO FROM GN_DETID WHERE COD_EMPR = :COD_EMPR" << true;
        // A semicolon followed by nothing but blanks ends the one statement and does not start a
        // second.
        QTest::newRow("trailing semicolon") << "select 1;  " << true;
        QTest::newRow("with") << "WITH a AS (SELECT 1 AS X) SELECT X FROM a" << true;
        QTest::newRow("keyword in literal") << "SELECT 'DELETE; DROP' FROM GN_EMPRE" << true;
        QTest::newRow("second statement") << "SELECT 1; DELETE FROM GN_PPLAD" << false;
        // Two harmless reads are refused as well: the rule is one statement, whatever the second
        // one does.
        QTest::newRow("second select") << "SELECT 1; SELECT 2" << false;
        QTest::newRow("delete") << "DELETE FROM GN_PPLAD" << false;
        QTest::newRow("update") << "update GN_PPLAD set NOM_PPLA = 'x'" << false;
        // The text begins with WITH and ends in a SELECT, yet PostgreSQL runs the DELETE inside
        // it, so looking at the first word is not enough.
        QTest::newRow("cte that writes") << "WITH d AS (DELETE FROM GN_PPLAD RETURNING *) SELECT * FROM d" << false;
        QTest::newRow("select into") << "SELECT * INTO copia FROM GN_PPLAD" << false;
        QTest::newRow("pragma") << "PRAGMA writable_schema = 1" << false;
        QTest::newRow("empty") << "  " << false;
        QTest::newRow("comment hides nothing") << "SELECT 1 /* ; */ ; DROP TABLE GN_PPLAD" << false;
        // Every literal form of both databases, read as that database reads it.
        QTest::newRow("escape string") << "SELECT E'a\\\\b' FROM GN_EMPRE" << true;
        // One statement for PostgreSQL, two for SQLite: sent to neither.
        QTest::newRow("escaped quote read two ways") << "SELECT E'it\\'s; fine' FROM GN_EMPRE" << false;
        // PostgreSQL takes \' as an escaped quote, so the literal ends at the third quote and the
        // DELETE is code. SQLite knows no backslash escape: it reads the two quotes as a doubled
        // one and the rest as a single literal. The PostgreSQL reading decides here.
        QTest::newRow("escape string hides") << "SELECT E'\\''; DELETE FROM GN_PPLAD; SELECT '" << false;
        // Between dollar quotes a single quote and a semicolon are plain text. A body opened with
        // $t$ may hold $$, because it ends at the same tag.
        QTest::newRow("dollar quote") << "SELECT $$a ' ; b$$, $t$ $$ $t$ FROM GN_EMPRE" << true;
        // The dollar-quoted literal holds one quote character and ends before the semicolon. A
        // reader that does not know dollar quotes would open a literal at that quote and run over
        // the DELETE up to the next one.
        QTest::newRow("dollar quote hides") << "SELECT $$'$$; DELETE FROM GN_PPLAD; SELECT $$'$$" << false;
        QTest::newRow("nested comment") << "SELECT 1 /* a /* b */ c */ FROM GN_EMPRE" << true;
        QTest::newRow("flat comment hides") << "SELECT 1 /* /* */ ; DELETE FROM GN_PPLAD; /* */" << false;
        QTest::newRow("quoted names") << "SELECT \"NOM_EMPR\", [NIT_EMPR], `PAI_EMPR` FROM GN_EMPRE" << true;
        // For SQLite [';] is a complete name and the DELETE follows it as code. Read without
        // bracketed names, the quote inside would open a literal that reaches to the one before
        // the last bracket.
        QTest::newRow("bracket hides") << "SELECT 1 AS [';]; DELETE FROM GN_PPLAD; SELECT ']'" << false;
        QTest::newRow("backtick hides") << "SELECT 1 AS `';`; DELETE FROM GN_PPLAD; SELECT '`'" << false;
        // Quotes around a function's name do not change which function is called, so the quoted
        // spelling is refused like the bare one.
        QTest::newRow("quoted function") << "SELECT \"pg_read_file\"('/etc/passwd')" << false;
        QTest::newRow("qualified quoted function") << "SELECT pg_catalog.\"pg_sleep\"(1)" << false;
        // In a U& name \0070 stands for the letter p, so PostgreSQL calls pg_sleep although those
        // letters are not in the text.
        QTest::newRow("escaped name") << "SELECT U&\"\\0070g_sleep\"(1)" << false;
        QTest::newRow("bracketed function") << "SELECT [fts3_tokenizer]('simple')" << false;
        // Brackets after ARRAY or after a closing parenthesis are PostgreSQL's array syntax and
        // must not be taken for a bracketed function name as in the row before.
        QTest::newRow("array subscript") << "SELECT (ARRAY[1,2])[1]" << true;
        QTest::newRow("doubled quote") << "SELECT 'it''s; fine' FROM GN_EMPRE" << true;
        // Names as the servers read them: "$" and every character outside ASCII continue
        // one, so no quote opens inside it.
        QTest::newRow("dollar inside a name outside ASCII")
            << "SELECT 1 AS \u20ac$a$, ARRAY[pg_terminate_backend(pid)] AS k FROM pg_stat_activity -- $a$" << false;
        QTest::newRow("shared advisory lock") << "SELECT pg_try_advisory_lock_shared(1)" << false;
        // REPLACE is a string function when it is called inside a SELECT and a write when it
        // begins the statement, so the word cannot be refused wherever it stands.
        QTest::newRow("replace function") << "SELECT replace(NOM_EMPR, 'a', 'b') FROM GN_EMPRE" << true;
        QTest::newRow("replace statement") << "REPLACE INTO GN_EMPRE SELECT * FROM GN_EMPRE" << false;
    }
    void readOnlyCheck()
    {
        QFETCH(QString, statement);
        QFETCH(bool, accepted);
        bool ok = true;
        try {
            requireSingleReadOnlyStatement(statement);
        } catch (const ServerError&) {
            ok = false;
        }
        QCOMPARE(ok, accepted);
        // The remembered verdict is the same, also the second time a text is seen.
        for (int pass = 0; pass < 2; ++pass) {
            // Both dialects are expected to give the verdict of the check above. A text that only
            // one database would read as two statements is therefore refused for the other one
            // too.
            for (Dialect dialect : {Dialect::PostgreSQL, Dialect::SQLite}) {
                bool remembered = true;
                try {
                    checkedClientRead(statement, dialect);
                } catch (const ServerError&) {
                    remembered = false;
                }
                QCOMPARE(remembered, accepted);
            }
        }
    }

    // One text read the way each database reads it, however often it is seen: a
    // bracketed name is a quote for SQLite only.
    void rememberedTextsKeepTheirDialect()
    {
        // In SQLite [:X] is a name and leaves Y as the one parameter; in PostgreSQL the brackets
        // are no quote, so X is a parameter too.
        const QString text = QStringLiteral("SELECT [:X] FROM GN_EMPRE WHERE COD_EMPR = :Y");
        const QString change = QStringLiteral("DELETE FROM GN_EMPRE WHERE [:X] IS NULL AND COD_EMPR = :Y");
        // The two dialects take turns on the same text. If a remembered result were found by the
        // text alone, the PostgreSQL call would get SQLite's list with Y and miss X.
        for (int pass = 0; pass < 2; ++pass) {
            QCOMPARE(checkedClientRead(text, Dialect::SQLite).parameters, QStringList{"Y"});
            QCOMPARE(checkedClientRead(text, Dialect::PostgreSQL).parameters, (QStringList{"X", "Y"}));
            QCOMPARE(checkedClientChange(change, Dialect::SQLite).sql,
                     QStringLiteral("DELETE FROM GN_EMPRE WHERE [:X] IS NULL AND COD_EMPR = ?"));
        }
        QVERIFY_THROWS_EXCEPTION(ServerError, checkedClientChange(QStringLiteral("SELECT 1; SELECT 2"), Dialect::SQLite));
        // The DELETE is a single statement, but the read entry takes no row change, just as the
        // change entry above takes no pair of SELECTs.
        QVERIFY_THROWS_EXCEPTION(ServerError, checkedClientRead(QStringLiteral("DELETE FROM GN_PPLAD"), Dialect::SQLite));
    }

    // EjecutarSQL takes one INSERT, UPDATE or DELETE on a table of the module, nothing else.
    void rowChangeCheck_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<bool>("accepted");
        // Keywords in mixed case, runs of blanks and a trailing blank must not matter.
        QTest::newRow("stage deletion")
            << "Delete from GN_DFADC             WHERE (COD_EMPR = :P_COD_EMPR)    AND (COD_PPLA = :P_COD_PPLA) " << true;
        QTest::newRow("update") << "UPDATE GN_EMPRE SET NOM_EMPR = :N WHERE COD_EMPR = :E" << true;
        // A SELECT may feed the INSERT; what is refused further down is a second change inside it.
        QTest::newRow("insert select") << "INSERT INTO GN_DPLAD SELECT * FROM GN_DPLAD WHERE 1 = 0" << true;
        QTest::newRow("drop table") << "DROP TABLE GN_PPLAD" << false;
        QTest::newRow("alter role") << "ALTER ROLE vgn SUPERUSER" << false;
        QTest::newRow("create function")
            << "CREATE FUNCTION intrusa() RETURNS int LANGUAGE sql AS 'SELECT 1'" << false;
        QTest::newRow("select") << "SELECT 1" << false;
        QTest::newRow("table outside the module") << "DELETE FROM pg_largeobject" << false;
        // The table is the one accepted in the first row; the schema in front of it is enough for
        // a refusal. The quoted spelling in the next row is refused in the same way.
        QTest::newRow("qualified table") << "DELETE FROM public.GN_DFADC" << false;
        QTest::newRow("quoted table") << "DELETE FROM \"GN_DFADC\"" << false;
        QTest::newRow("second change inside") << "INSERT INTO GN_DPLAD WITH d AS (DELETE FROM GN_PPLAD RETURNING *) "
                                                 "SELECT * FROM d" << false;
        // The outer DELETE is on an accepted table, but its condition calls a function that acts
        // beyond reading rows, so the expressions are checked as well as the target.
        QTest::newRow("side effect inside") << "DELETE FROM GN_DFADC WHERE pg_sleep(30) IS NULL" << false;
        QTest::newRow("quoted side effect inside") << "DELETE FROM GN_DFADC WHERE \"pg_sleep\"(30) IS NULL" << false;
        QTest::newRow("setting inside")
            << "UPDATE GN_EMPRE SET NOM_EMPR = NOM_EMPR WHERE set_config('search_path', 'pg_temp', false) IS NULL"
            << false;
    }
    void rowChangeCheck()
    {
        QFETCH(QString, statement);
        QFETCH(bool, accepted);
        for (Dialect dialect : {Dialect::PostgreSQL, Dialect::SQLite}) {
            bool ok = true;
            try {
                checkedClientChange(statement, dialect);
            } catch (const ServerError& e) {
                // The wording is checked too, so a ServerError raised for some other reason does
                // not count as the expected refusal.
                QVERIFY(e.text().startsWith(QLatin1String("Sentencia rechazada")));
                ok = false;
            }
            QCOMPARE(ok, accepted);
        }
    }

    // The calls read from a plan as the server writes its expressions back: names right
    // before "(", not inside literals, not a cast's type and its modifier.
    void callsInAPlan_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QStringList>("calls");
        // COALESCE is syntax to PostgreSQL, yet it is written like a call and is reported like
        // one; the list holds names as they appear, in order.
        QTest::newRow("call and syntax") << "COALESCE(upper(t.a), 'x'::text)" << QStringList{"COALESCE", "upper"};
        // varying stands right before "(80)" but belongs to the type after "::", so the expected
        // list is empty.
        QTest::newRow("cast with a modifier") << "('X'::character varying)::character varying(80)" << QStringList{};
        QTest::newRow("cast then call") << "((t.b)::numeric(5,2) + abs(t.b))" << QStringList{"abs"};
        QTest::newRow("zone after a modifier") << "((t.c)::timestamp(3) without time zone = now())"
                                               << QStringList{"now"};
        // The blank between OVER and its parenthesis keeps OVER out of the list, while array_agg
        // touches its parenthesis and is in it.
        QTest::newRow("array type") << "((t.a)::text[] || array_agg(t.a) OVER (?))" << QStringList{"array_agg"};
        QTest::newRow("call in a literal") << "'pg_sleep(1)'::text" << QStringList{};
        QTest::newRow("call cast") << "(pg_sleep('0'::double precision))::text" << QStringList{"pg_sleep"};
        // The reported name keeps the schema and the opening quote but not the closing one. Code
        // that compares these names with a list has to allow for that form.
        QTest::newRow("qualified quoted call") << "pg_catalog.\"pg_terminate_backend\"(t.pid)"
                                               << QStringList{"pg_catalog.\"pg_terminate_backend"};
        QTest::newRow("syntax with a blank") << "(t.b = ANY (ARRAY[t.b]))" << QStringList{};
        // A number in parentheses is a modifier only right after a cast: integer(5) is skipped,
        // while pg_sleep(5), with the same kind of argument, is a call.
        QTest::newRow("numbers only after a cast are no call") << "(t.b)::integer(5) AND pg_sleep(5)"
                                                               << QStringList{"pg_sleep"};
    }
    void callsInAPlan()
    {
        QFETCH(QString, expression);
        QFETCH(QStringList, calls);
        // The shape of PostgreSQL's EXPLAIN in JSON: an array with one object, whose Plan node
        // lists its expressions under Output.
        const QJsonDocument plan(QJsonArray{QJsonObject{
            {"Plan", QJsonObject{{"Node Type", "Result"}, {"Output", QJsonArray{expression}}}}}});
        QCOMPARE(functionsInPlan(plan.toJson()), calls);
    }

    void loginChoosesConnection()
    {
        // With SQLITE the second value is the path of the database file, and no host or port is
        // looked at here.
        ConnectionParams s = ConnectionParams::fromLogin("SQLITE", "/tmp/x.db", "ignored", "u", "p");
        QCOMPARE(s.dialect, Dialect::SQLite);
        QCOMPARE(s.database, QString("/tmp/x.db"));
        // With PGSQL the third value is "host:port" and is split at the colon: "db.local:5433"
        // gives the host db.local and the port 5433.
        s = ConnectionParams::fromLogin("PGSQL", "vgnpplad", "db.local:5433", "ana", "secreto");
        QCOMPARE(s.dialect, Dialect::PostgreSQL);
        QCOMPARE(s.host, QString("db.local"));
        QCOMPARE(s.port, 5433);
        QCOMPARE(s.user, QString("ana"));
        QCOMPARE(s.password, QString("secreto"));
        // The description may end up in messages, so the password must not be part of it.
        QVERIFY(!s.describe().contains("secreto"));
        QVERIFY_THROWS_EXCEPTION(ServerError, ConnectionParams::fromLogin("DCOM", "x", "", "", ""));
        QVERIFY_THROWS_EXCEPTION(ServerError, ConnectionParams::fromLogin("PGSQL", "x", "h:notaport", "", ""));
        s = ConnectionParams::fromArgument("postgresql://vgn@127.0.0.1:6543/demo");
        QCOMPARE(s.port, 6543);
        QCOMPARE(s.database, QString("demo"));
        QVERIFY(s.password.isEmpty());
    }

    // A URL never carries the password; libpq's keywords reach the driver, quoted as
    // libpq reads them; anything else is an error.
    void postgresUrls_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("options"); // expected driver options, or the error's words
        QTest::addColumn<bool>("accepted");
        QTest::newRow("password") << "postgresql://ana:secreto@h/db" << "PGPASSWORD" << false;
        // A colon with nothing after it still counts as a password in the URL, and the message
        // points to ~/.pgpass instead.
        QTest::newRow("empty password") << "postgresql://ana:@h/db" << "~/.pgpass" << false;
        QTest::newRow("password keyword") << "postgresql://ana@h/db?password=secreto" << "PGPASSWORD" << false;
        QTest::newRow("ssl key password") << "postgresql://ana@h/db?sslpassword=x" << "PGPASSWORD" << false;
        QTest::newRow("unknown keyword") << "postgresql://ana@h/db?sslmod=require" << "desconocida" << false;
        QTest::newRow("value with the driver's separator") << "postgresql://h/db?sslrootcert=/a;b" << "sslrootcert"
                                                           << false;
        // Pairs separated by "&" become pairs separated by blanks, each value is quoted, and %20
        // is decoded to a blank before quoting.
        QTest::newRow("libpq keywords")
            << "postgresql://ana@h/db?sslmode=require&connect_timeout=5&application_name=vgn%20pplad"
            << "sslmode='require' connect_timeout='5' application_name='vgn pplad'" << true;
        QTest::newRow("quote in a value") << "postgresql://h/db?application_name=it's" << "application_name='it\\'s'"
                                          << true;
        QTest::newRow("server options") << "postgresql://h/db?options=-c%20search_path%3Dx"
                                        << "options='-c search_path=x'" << true;
        // host and port go to their own fields and not into the options, so the expected options
        // are empty.
        QTest::newRow("host and port as keywords") << "postgresql:///db?host=/run/pg&port=6000" << "" << true;
    }
    void postgresUrls()
    {
        QFETCH(QString, url);
        QFETCH(QString, options);
        QFETCH(bool, accepted);
        try {
            const ConnectionParams p = ConnectionParams::fromArgument(url);
            // Reached when no error was raised, so a row that should be refused fails here with
            // its URL.
            QVERIFY2(accepted, qPrintable(url));
            QCOMPARE(p.options, options);
            QVERIFY(p.password.isEmpty());
            // Holds for the last row alone, the one that gives its host as a keyword.
            if (url.contains("host="))
                QCOMPARE(p.host + ":" + QString::number(p.port), QString("/run/pg:6000"));
        } catch (const ServerError& e) {
            QVERIFY2(!accepted, qPrintable(e.text()));
            // For a refused row the options column holds words the message must contain. The
            // message must not repeat the password, which two of the rows carry as "secreto".
            QVERIFY2(e.text().contains(options), qPrintable(e.text()));
            QVERIFY(!e.text().contains("secreto"));
        }
    }
};

QTEST_GUILESS_MAIN(SqlTextTest)
#include "sqltext_test.moc"
