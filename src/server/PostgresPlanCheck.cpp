/*
 * Has PostgreSQL prepare and plan a statement, then refuses it if the plan calls a function that
 * is not allowed. prepareCheckedPostgres opens a read-only transaction or savepoint, takes on the
 * given role, prepares the text and asks for its generic plan. functionsInPlan walks that JSON and
 * passes each string value to addCalls, which picks out names standing right before a parenthesis.
 * The names are then sorted into syntax words, refused ones and ones to look up in pg_proc. Two
 * scope guards clean up, and the order of their declaration matters.
 */
#include "server/PostgresPlanCheck.h"

#include "server/ServerError.h"

#include <libpq-fe.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QSet>

#include <memory>

namespace vgn::server {

namespace {

struct ResultDeleter
{
    void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

// Prefers the primary message of the result; without a result, or without that field in it, the
// connection's last error text is used.
QString errorOf(pg_conn* conn, const PGresult* result)
{
    const char* text = result ? PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    return QString::fromUtf8(text ? text : PQerrorMessage(conn)).trimmed();
}

// The text may hold several statements. PQexec stops at the first one that fails and returns only
// the last result, so one status check covers them all. A null result counts as a fatal error and
// throws too.
Result run(pg_conn* conn, const QByteArray& sql)
{
    Result r(PQexec(conn, sql.constData()));
    const ExecStatusType status = PQresultStatus(r.get());
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        throw ServerError(QStringLiteral("La base de datos rechazó la sentencia"), errorOf(conn, r.get()));
    return r;
}

bool nameStart(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
           || c == QLatin1Char('_') || c.unicode() >= 0x80;
}
bool nameChar(QChar c)
{
    return nameStart(c) || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('$');
}

// Index past the type the server writes after "::" at `i` ("integer[]", "character
// varying(80)", "timestamp(3) without time zone", "public.t"): its words, a modifier of
// digits in parentheses and array brackets. Anything else after it is read as code again.
int skipCastType(const QString& e, int i)
{
    // Only words that continue a type name. Any other word ends the type: in "a::text AND f(b)"
    // the scan stops before AND, so f is still found.
    static const QSet<QString> typeWords = {"varying", "precision", "without", "with", "time", "zone",
                                            "year",    "month",     "day",     "hour", "minute", "second", "to"};
    const int n = e.size();
    auto word = [&](int at, int& end) {
        end = at;
        if (end < n && e.at(end) == QLatin1Char('"')) {
            end = e.indexOf(QLatin1Char('"'), end + 1);
            end = end < 0 ? n : end + 1;
        } else {
            while (end < n && (nameChar(e.at(end)) || e.at(end) == QLatin1Char('.')))
                ++end;
        }
        return e.mid(at, end - at);
    };
    int end = i;
    word(i, end);
    // Each pass takes one more piece: for "timestamp(3) without time zone" these are "(3)",
    // "without", "time" and "zone". The first pass that takes nothing ends the loop.
    for (bool more = true; more;) {
        more = false;
        if (end + 1 < n && e.at(end) == QLatin1Char(' ')) {
            int next = end + 1;
            if (typeWords.contains(word(end + 1, next))) {
                end = next;
                more = true;
                continue;
            }
        }
        // Skipped only if it holds nothing but digits, commas and blanks, as in numeric(10,2).
        // Otherwise `end` stays before the parenthesis and a call inside it is still seen.
        if (end < n && e.at(end) == QLatin1Char('(')) {
            int close = end + 1;
            while (close < n && (e.at(close).isDigit() || e.at(close) == QLatin1Char(',')
                                 || e.at(close) == QLatin1Char(' ')))
                ++close;
            if (close < n && e.at(close) == QLatin1Char(')')) {
                end = close + 1;
                more = true;
                continue;
            }
        }
        if (end + 1 < n && e.at(end) == QLatin1Char('[') && e.at(end + 1) == QLatin1Char(']')) {
            end += 2;
            more = true;
        }
    }
    return end;
}

// The functions called in one expression as the server writes it back: a name, maybe
// qualified, right before "(" (the server writes calls so, and syntax such as "= ANY (",
// "OVER (" or "COLLATION FOR (" with a blank).
void addCalls(const QString& expression, QStringList& out)
{
    const int n = expression.size();
    int i = 0;
    while (i < n) {
        const QChar c = expression.at(i);
        // Casts are taken out first: in "(a)::numeric(10,2)" the type stands right before a
        // parenthesis and would be listed as a call.
        if (c == QLatin1Char(':') && i + 1 < n && expression.at(i + 1) == QLatin1Char(':')) {
            i = skipCastType(expression, i + 2);
            continue;
        }
        if (c == QLatin1Char('\'')) {
            ++i;
            // A doubled quote belongs to the literal and takes two steps; a single one ends it. In
            // 'it''s f(x)' the scan runs to the last quote and f is not reported.
            while (i < n && !(expression.at(i) == QLatin1Char('\'') && (i + 1 >= n || expression.at(i + 1) != QLatin1Char('\''))))
                i += expression.at(i) == QLatin1Char('\'') ? 2 : 1;
            ++i;
            continue;
        }
        if (c != QLatin1Char('"') && !nameStart(c)) {
            ++i;
            continue;
        }
        // A name, or a chain of them joined by dots.
        QString name;
        for (;;) {
            QString part;
            if (i < n && expression.at(i) == QLatin1Char('"')) {
                ++i;
                while (i < n) {
                    if (expression.at(i) == QLatin1Char('"')) {
                        if (i + 1 < n && expression.at(i + 1) == QLatin1Char('"')) {
                            part += QLatin1Char('"');
                            i += 2;
                            continue;
                        }
                        ++i;
                        break;
                    }
                    part += expression.at(i++);
                }
                part.prepend(QLatin1Char('"')); // kept apart from the syntax words
            } else {
                while (i < n && nameChar(expression.at(i)))
                    part += expression.at(i++);
            }
            name += part;
            if (i < n && expression.at(i) == QLatin1Char('.') && i + 1 < n
                && (expression.at(i + 1) == QLatin1Char('"') || nameStart(expression.at(i + 1)))) {
                name += QLatin1Char('.');
                ++i;
                continue;
            }
            break;
        }
        // The index stays on the parenthesis, so the arguments are scanned next: "lower(btrim(a))"
        // adds lower, then btrim.
        if (i < n && expression.at(i) == QLatin1Char('('))
            out << name;
    }
}

// Visits values at any depth but not the object keys. Texts such as a node type add nothing, as no
// name in them touches a parenthesis.
void collect(const QJsonValue& value, QStringList& out)
{
    if (value.isString()) {
        addCalls(value.toString(), out);
    } else if (value.isArray()) {
        for (const QJsonValue& v : value.toArray())
            collect(v, out);
    } else if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            collect(it.value(), out);
    }
}

// What the server writes as SQL syntax rather than as a call of a named function; each
// stands for functions of pg_catalog without side effects.
const QSet<QString>& syntaxForms()
{
    // Letter case counts here. The bare word COALESCE matches, while a quoted "COALESCE" arrives
    // with its leading quote and does not.
    static const QSet<QString> forms = {
        "COALESCE", "NULLIF",    "GREATEST",  "LEAST",    "EXTRACT",  "ROW",     "SUBSTRING",  "POSITION",
        "OVERLAY",  "TRIM",      "NORMALIZE", "GROUPING", "XMLELEMENT", "XMLFOREST", "XMLCONCAT", "XMLPARSE",
        "XMLPI",    "XMLROOT",   "XMLSERIALIZE", "XMLEXISTS"};
    return forms;
}

// Functions without side effects of their own that read whatever a text or a table name
// says: what they run is not in the plan.
const QSet<QString>& runnersOfOtherQueries()
{
    static const QSet<QString> names = {"query_to_xml",    "query_to_xmlschema",    "query_to_xml_and_xmlschema",
                                        "cursor_to_xml",   "cursor_to_xmlschema",   "table_to_xml",
                                        "table_to_xmlschema", "table_to_xml_and_xmlschema", "schema_to_xml",
                                        "schema_to_xmlschema", "schema_to_xml_and_xmlschema", "database_to_xml",
                                        "database_to_xmlschema", "database_to_xml_and_xmlschema", "ts_stat",
                                        "ts_rewrite"};
    return names;
}

// Text of a PostgreSQL array of texts, each element quoted.
QByteArray textArray(const QStringList& names)
{
    QByteArray out = "{";
    for (int i = 0; i < names.size(); ++i) {
        QByteArray element = names[i].toUtf8();
        // Backslashes go first; the other way round, those added before the quotes would be
        // doubled too. The name a"b becomes "a\"b", and an empty list gives {}.
        element.replace('\\', "\\\\").replace('"', "\\\"");
        out += (i > 0 ? ",\"" : "\"") + element + '"';
    }
    return out + '}';
}

} // namespace

QStringList functionsInPlan(const QByteArray& planJson)
{
    QStringList out;
    collect(QJsonDocument::fromJson(planJson).array(), out);
    out.removeDuplicates();
    return out;
}

// `name` must be a plain lower-case identifier: PQprepare takes it literally, while EXECUTE and
// DEALLOCATE read it as SQL and fold an unquoted word to lower case. `role` must come already
// quoted if it needs quotes.
void prepareCheckedPostgres(pg_conn* conn, const QByteArray& name, const QString& sql, int parameterCount,
                            bool nested, const QByteArray& role, int timeoutMs)
{
    bool prepared = false;
    bool passed = false;
    // Runs after the rollback below: in a failed transaction the server frees nothing.
    auto forgetUnlessPassed = qScopeGuard([&] {
        if (prepared && !passed)
            Result r(PQexec(conn, ("DEALLOCATE " + name).constData()));
    });
    run(conn, nested ? QByteArray("SAVEPOINT vgn_plan; SET LOCAL transaction_read_only = on") : "BEGIN READ ONLY");
    // Declared after the guard above and so run before it, since locals are destroyed in reverse
    // order. The rollback also undoes the SET LOCAL values, the role included.
    auto end = qScopeGuard([&] {
        Result r(PQexec(conn, nested ? "ROLLBACK TO SAVEPOINT vgn_plan; RELEASE SAVEPOINT vgn_plan" : "ROLLBACK"));
    });
    // Under the role, preparing and planning check the role's rights, not the login's. The plan
    // mode must be set before EXPLAIN: a custom plan would fold in the NULLs passed below and
    // could lose calls that other values reach.
    run(conn, "SET LOCAL ROLE " + role + "; SET LOCAL plan_cache_mode = force_generic_plan; "
                  "SET LOCAL statement_timeout = " + QByteArray::number(timeoutMs));
    {
        // Unlike PQexec, PQprepare accepts only one statement. With no types given, the server
        // infers those of the parameters.
        Result made(PQprepare(conn, name.constData(), sql.toUtf8().constData(), 0, nullptr));
        if (PQresultStatus(made.get()) != PGRES_COMMAND_OK)
            throw ServerError(QStringLiteral("La base de datos rechazó la sentencia"), errorOf(conn, made.get()));
    }
    // From here on a failure has to free the statement, because prepared statements outlive a
    // rollback.
    prepared = true;
    // The generic plan: what any values could make the statement run.
    QByteArray explain = "EXPLAIN (VERBOSE, FORMAT JSON) EXECUTE " + name;
    // EXECUTE wants one value per parameter: for 2 the text ends in (NULL,NULL), for 0 the
    // parentheses are left out.
    if (parameterCount > 0) {
        explain += '(';
        for (int i = 0; i < parameterCount; ++i)
            explain += i > 0 ? ",NULL" : "NULL";
        explain += ')';
    }
    QStringList refused;
    const QStringList called = [&] {
        Result plan = run(conn, explain);
        QByteArray json;
        for (int row = 0; row < PQntuples(plan.get()); ++row)
            json += PQgetvalue(plan.get(), row, 0);
        return functionsInPlan(json);
    }();
    QStringList looked;
    for (const QString& f : called) {
        if (syntaxForms().contains(f))
            continue;
        // Brings the spellings down to a bare name: pg_catalog."substring" arrives as
        // pg_catalog."substring and ends as substring. A dot still left, as in public.f, means
        // refusal without a lookup.
        QString plain = f;
        if (plain.startsWith(QLatin1String("pg_catalog.")))
            plain = plain.mid(11);
        if (plain.startsWith(QLatin1Char('"')))
            plain = plain.mid(1);
        if (plain.contains(QLatin1Char('.')) || runnersOfOtherQueries().contains(plain))
            refused << f;
        else
            looked << plain;
    }
    if (!looked.isEmpty()) {
        const QByteArray names = textArray(looked);
        const char* values[] = {names.constData()};
        // The plan gives a function's name but not its overload, so bool_and requires every
        // overload in pg_catalog to pass; a single volatile one refuses the name. A name
        // pg_catalog does not have returns no row and is refused below.
        Result allowed(PQexecParams(conn,
                                    "SELECT proname FROM pg_proc WHERE pronamespace = 'pg_catalog'::regnamespace "
                                    "AND proname = ANY($1::text[]) GROUP BY proname "
                                    "HAVING bool_and(provolatile <> 'v' AND proparallel <> 'u')",
                                    1, nullptr, values, nullptr, nullptr, 0));
        if (PQresultStatus(allowed.get()) != PGRES_TUPLES_OK)
            throw ServerError(QStringLiteral("La base de datos rechazó la sentencia"), errorOf(conn, allowed.get()));
        QSet<QString> fine;
        for (int row = 0; row < PQntuples(allowed.get()); ++row)
            fine.insert(QString::fromUtf8(PQgetvalue(allowed.get(), row, 0)));
        for (const QString& f : looked)
            if (!fine.contains(f))
                refused << f;
    }
    if (!refused.isEmpty())
        throw ServerError(
            QStringLiteral("Sentencia rechazada: solo se admiten consultas de lectura (%1)").arg(refused.join(QStringLiteral(", "))));
    // Must stay last: a throw anywhere before it leaves `passed` false, and the guard then frees
    // the statement.
    passed = true;
}

} // namespace vgn::server
