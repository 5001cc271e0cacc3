// The role a client's statements run under on PostgreSQL: "<login role>_cliente", a role
// without login that the module's role is a member of, that reads and changes the rows
// of the module's tables and owns nothing. Under it a statement cannot signal the
// module's other sessions (the role is no member of the login role), change the tables'
// shape or reach what only the owner or a superuser may.
#include "server/Database.h"

#include "server/ServerError.h"

#include <QSqlError>

namespace vgn::server {

void Database::findClientRole()
{
    pgClientRole_.clear();
    pgLoginRole_.clear();
    QSqlQuery query(db_);
    if (!query.exec(QStringLiteral(
            "SELECT current_user, quote_ident(r.rolname) FROM pg_roles l LEFT JOIN pg_roles r "
            "ON r.rolname = l.rolname || '_cliente' AND NOT r.rolsuper AND pg_has_role(l.oid, r.oid, 'MEMBER') "
            "AND NOT pg_has_role(r.oid, l.oid, 'USAGE') WHERE l.rolname = current_user"))
        || !query.next())
        return;
    pgLoginRole_ = query.value(0).toString();
    pgClientRole_ = query.value(1).toString().toUtf8();
}

void Database::grantClientRole(const QStringList& tables)
{
    if (params_.dialect != Dialect::PostgreSQL)
        return;
    findClientRole();
    if (pgClientRole_.isEmpty()) {
        // Made here only by a login that may make roles; otherwise the administrator's.
        QSqlQuery query(db_);
        if (!query.exec(QStringLiteral("SELECT rolcreaterole OR rolsuper, quote_ident(current_user || '_cliente') "
                                       "FROM pg_roles WHERE rolname = current_user"))
            || !query.next() || !query.value(0).toBool())
            return;
        const QString role = query.value(1).toString();
        query.finish();
        executePlain(QStringLiteral("CREATE ROLE %1 NOLOGIN NOINHERIT").arg(role));
        executePlain(QStringLiteral("GRANT %1 TO CURRENT_USER").arg(role));
        findClientRole();
        if (pgClientRole_.isEmpty())
            return;
    }
    // Only the tables this login owns: another owner's are that owner's to grant, and
    // db init does not fail on them.
    QStringList owned;
    {
        QSqlQuery query(db_);
        if (query.exec(QStringLiteral("SELECT upper(c.relname) FROM pg_class c WHERE c.relkind = 'r' "
                                      "AND c.relnamespace = to_regnamespace(current_schema()) "
                                      "AND pg_has_role(c.relowner, 'USAGE')")))
            while (query.next())
                owned << query.value(0).toString();
    }
    for (const QString& table : tables)
        if (owned.contains(table.toUpper()))
            executePlain(QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON %1 TO %2")
                             .arg(table, QString::fromUtf8(pgClientRole_)));
}

} // namespace vgn::server
