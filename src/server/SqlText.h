// Reading statement texts the way the server needs to: named parameters (":NAME",
// in order of appearance, outside literals and comments) become positional
// placeholders, and a client's statement can be checked to be one read-only query.
#pragma once

#include <QString>
#include <QStringList>

namespace vgn::server {

struct ParsedStatement
{
    QString sql;            // the statement with every :NAME replaced by ?
    QStringList parameters; // the names in order of appearance (a name may repeat)
    QStringList upperParameters; // the same names in upper case
};

// Never fails: text it cannot read as SQL passes through for the database to refuse.
ParsedStatement parseParameters(const QString& statement);

// Throws ServerError unless `statement` is exactly one statement (a trailing ";" and
// blanks or comments after it are allowed).
void requireSingleStatement(const QString& statement);

// Throws ServerError unless `statement` is one statement that only reads: it starts with
// SELECT or WITH and holds no word that writes or changes the database outside literals.
void requireSingleReadOnlyStatement(const QString& statement);

} // namespace vgn::server
