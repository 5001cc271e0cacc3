/*
 * Opens its own connection to the database and reduces each table and catalogue query to one line
 * of text, so two lists taken before and after an action can be compared as a whole. The dialect
 * decides which catalogue queries follow the tables.
 */
#include "DatabaseSnapshot.h"

#include "server/Database.h"
#include "server/Schema.h"

#include <QCryptographicHash>
#include <QSqlRecord>

namespace vgn::testing {

QStringList databaseSnapshot(const server::ConnectionParams& params)
{
    server::Database db;
    db.open(params);
    QStringList state;
    auto digest = [&](const QString& sql) {
        QSqlQuery& q = db.execute(sql, {});
        QStringList rows;
        while (q.next()) {
            QStringList values;
            for (int i = 0; i < q.record().count(); ++i)
                values << q.value(i).toString();
            // The control characters between values and rows keep the borders in the digest:
            // without them "a", "bc" and "ab", "c" would give the same text.
            rows << values.join(QChar(0x1f));
        }
        q.finish();
        // The queries have no ORDER BY, so the rows are sorted here; otherwise the same content
        // returned in another order would look like a change.
        rows.sort();
        return QString::fromLatin1(
                   QCryptographicHash::hash(rows.join(QChar(0x1e)).toUtf8(), QCryptographicHash::Sha1).toHex())
               + QStringLiteral(" %1 rows").arg(rows.size());
    };
    for (const server::TableDef& t : server::Schema::instance().tables())
        state << t.name + QLatin1Char(' ') + digest(QStringLiteral("SELECT * FROM %1").arg(t.name));
    if (params.dialect == server::Dialect::PostgreSQL) {
        state << digest(QStringLiteral("SELECT rolname, rolsuper FROM pg_roles"));
        state << digest(QStringLiteral("SELECT proname FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace "
                                       "WHERE n.nspname NOT IN ('pg_catalog', 'information_schema')"));
        state << digest(QStringLiteral("SELECT table_schema, table_name FROM information_schema.tables "
                                       "WHERE table_schema NOT IN ('pg_catalog', 'information_schema')"));
        state << digest(QStringLiteral("SELECT count(*) FROM pg_largeobject_metadata"));
    } else {
        state << digest(QStringLiteral("SELECT type, name, sql FROM sqlite_master"));
        state << digest(QStringLiteral("PRAGMA journal_mode"));
    }
    return state;
}

} // namespace vgn::testing
