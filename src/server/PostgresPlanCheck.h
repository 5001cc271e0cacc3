// What a client's statement calls, asked of PostgreSQL itself: the server's plan of the
// prepared statement names every function it runs, and a statement that calls one
// outside the allowed set is refused before it first runs. Allowed are the functions of
// pg_catalog that the server marks as free of side effects (immutable or stable, and not
// unsafe to run in parallel), save those that run a query of their own, and the forms
// SQL writes as syntax (COALESCE, EXTRACT, ...).
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

struct pg_conn;

namespace vgn::server {

// The functions a plan, in EXPLAIN's JSON form, calls, as the plan spells them
// ("pg_catalog.f", "f", "COALESCE"); quoted names lose their quotes.
QStringList functionsInPlan(const QByteArray& planJson);

// Prepares `sql` as `name` on the connection and throws ServerError unless its plan calls
// only allowed functions. Runs in a read-only transaction of its own (a savepoint when
// `nested`) under `role`, rolled back afterwards; the prepared statement stays.
void prepareCheckedPostgres(pg_conn* conn, const QByteArray& name, const QString& sql, int parameterCount,
                            bool nested, const QByteArray& role, int timeoutMs);

} // namespace vgn::server
