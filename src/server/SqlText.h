// Reading statement texts the way the server needs to: named parameters (":NAME",
// in order of appearance, outside literals and comments) become positional
// placeholders, and a client's statement can be checked to be one read-only query.
// The reader knows the literal forms of both databases: '' strings, E'' escape strings
// and $tag$ quotes (PostgreSQL), "", [] and `` identifiers (SQLite), nested comments
// (PostgreSQL) and flat ones (SQLite).
#pragma once

#include "server/ConnectionParams.h"

#include <QString>
#include <QStringList>

namespace vgn::server {

struct ParsedStatement
{
    QString sql;            // the statement with every :NAME replaced by ?
    QString numberedSql;    // the same with $1, $2, ... (PostgreSQL's own placeholders)
    QStringList parameters; // the names in order of appearance (a name may repeat)
    QStringList upperParameters; // the same names in upper case
};

// Never fails: text it cannot read as SQL passes through for the database to refuse.
ParsedStatement parseParameters(const QString& statement, Dialect dialect = Dialect::PostgreSQL);

// The statement as `dialect` reads its code, position for position, so that a place found
// in the code is the same place in the statement: the code upper-cased, every character
// of a literal or a quoted name turned into a quote (') and of a comment into a blank.
QString codeMask(const QString& statement, Dialect dialect);

// The statement as `dialect` reads it: its code in upper case, every literal, quoted name
// and comment reduced to one blank.
QString statementCode(const QString& statement, Dialect dialect);

// Throws ServerError unless `statement` is exactly one statement (a trailing ";" and
// blanks or comments after it are allowed) as both databases read it.
void requireSingleStatement(const QString& statement);

// Throws ServerError unless `statement` is one INSERT, UPDATE or DELETE that holds no
// other word that writes, changes the session or reaches outside the database; returns
// the table it writes, in upper case (a quoted or qualified name is refused).
QString requireSingleRowChange(const QString& statement);

// Throws ServerError unless `statement` is one statement that only reads: it starts with
// SELECT, WITH or VALUES and holds no word that writes, changes the session or reaches
// outside the database, neither in its code nor as a quoted name.
void requireSingleReadOnlyStatement(const QString& statement);

// A client's text checked (requireSingleReadOnlyStatement; a change: requireSingleRowChange
// on one of the schema's tables) and
// its parameters read as parseParameters does, once per text: the verdict depends on
// the text alone, and clients send the same few texts again and again. Only texts that
// passed are remembered (a bounded number per thread); a refused one is checked and
// refused every time.
ParsedStatement checkedClientRead(const QString& statement, Dialect dialect);
ParsedStatement checkedClientChange(const QString& statement, Dialect dialect);

} // namespace vgn::server
