// A statement kept prepared on a SQLite connection and run through SQLite's own
// interface, for the reads the server repeats on every request. Values are bound as Qt's
// SQLite driver binds them and the columns are described as the driver describes them,
// so a read gives what it gave through the driver, without the driver's per-run costs.
// SQLite compiles a kept statement again inside its first step when the schema has
// changed, and the description is taken after that step: a table that changed under a
// kept statement is read with its new columns.
#pragma once

#include <QSqlRecord>
#include <QString>
#include <QVariantList>

#include <memory>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace vgn::server {

class SqliteStatement
{
public:
    // Null, with SQLite's text in `error`, when the text does not compile or holds more
    // than one statement.
    static std::unique_ptr<SqliteStatement> prepare(sqlite3* handle, const QString& sql, QString& error);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    sqlite3_stmt* handle() const { return stmt_; }
    // Binds `values` in order (they must stay alive until the statement is reset);
    // false with the driver's text when a value is refused or their number is not the
    // statement's.
    bool bind(const QVariantList& values, QString& error);
    // The columns after the first step (`empty`: it ended the statement); kept while the
    // statement and the kinds of its first row's undeclared columns stay the same.
    const QSqlRecord& columns(bool empty);
    void reset();

private:
    explicit SqliteStatement(sqlite3_stmt* stmt) : stmt_(stmt) {}
    bool describedAsNow(bool empty) const;

    sqlite3_stmt* stmt_ = nullptr;
    QSqlRecord columns_;
    bool described_ = false;
    bool describedEmpty_ = false;
    int describedCompiles_ = 0;
    std::vector<int> undeclared_;      // columns without a declared type
    std::vector<int> undeclaredKinds_; // their kinds in the first row described
};

// The description Qt's SQLite driver gives a stepped statement: names without quotes,
// the type from the declared column type, or for a computed column from the first row's
// value (none when `empty`), and the table.
QSqlRecord describeSqliteColumns(sqlite3_stmt* stmt, bool empty);

} // namespace vgn::server
