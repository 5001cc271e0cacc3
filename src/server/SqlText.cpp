#include "server/SqlText.h"

#include "server/Schema.h"
#include "server/ServerError.h"

#include <QSet>

#include <unordered_map>

namespace vgn::server {

namespace {

// Names as both servers' scanners read them: ASCII letters, "_" and every character
// outside ASCII (each of its UTF-8 bytes is above 0x7F) start one; digits and "$"
// continue it. Qt's idea of a letter is not theirs: "€" is none, yet part of a name.
bool isAsciiLetter(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}
bool isAsciiDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }
bool isIdentStart(QChar c) { return isAsciiLetter(c) || c == QLatin1Char('_') || c.unicode() >= 0x80; }
bool isIdentChar(QChar c) { return isIdentStart(c) || isAsciiDigit(c) || c == QLatin1Char('$'); }
// A dollar quote's tag continues as a name does, without "$".
bool isTagChar(QChar c) { return isIdentStart(c) || isAsciiDigit(c); }

// Index just past a quoted run that opened at `i` with `quote` and closes on the same
// character (doubled to stand for itself); `backslash` also lets "\x" stand for x.
int skipQuoted(const QString& s, int i, QChar quote, bool backslash)
{
    const int n = s.size();
    ++i;
    while (i < n) {
        const QChar c = s.at(i);
        // Steps over the escaped character, so a quote after a backslash does not close the run.
        if (backslash && c == QLatin1Char('\\')) {
            i += 2;
            continue;
        }
        if (c == quote) {
            // A doubled quote is content: for 'it''s' opened at 0, the pair at 3 and 4 is jumped,
            // the quote at 6 closes, and 7 is returned.
            if (i + 1 < n && s.at(i + 1) == quote) {
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    // A run that never closes takes the rest of the text, also when the last step went beyond the
    // end.
    return n;
}

// PostgreSQL's $tag$ ... $tag$: the length of the opening tag at `i`, or 0 when `i` does
// not open one (a "$" inside a name or a $1 placeholder does not). `inName`: the
// character before `i` continues a name.
int dollarTagLength(const QString& s, int i, bool inName)
{
    if (inName)
        return 0;
    int j = i + 1;
    if (j < s.size() && s.at(j) != QLatin1Char('$')) {
        if (!isIdentStart(s.at(j)))
            return 0;
        while (j < s.size() && isTagChar(s.at(j)))
            ++j;
    }
    if (j >= s.size() || s.at(j) != QLatin1Char('$'))
        return 0;
    return j - i + 1;
}

// Walks a statement as `dialect` reads it, calling `code(index, char)` for every
// character outside literals and comments (a negative index, -1 - the index just past it,
// stands for a whole literal or comment, with a quote or a blank as its character) and
// `name(text)` for the text of every quoted name. `code` returns false to stop.
template <typename CodeFn, typename NameFn>
void scan(const QString& s, Dialect dialect, CodeFn code, NameFn name)
{
    const bool pg = dialect == Dialect::PostgreSQL;
    const int n = s.size();
    int i = 0;
    // Whether the last character of code continues a name: a quote prefix or a "$"
    // there is part of the name (a number's digits start none, so "1$a$" opens a quote).
    bool inName = false;
    auto literal = [&](int end, bool comment = false) {
        i = end;
        inName = false;
        return code(-1 - end, QChar(QLatin1Char(comment ? ' ' : '\'')));
    };
    while (i < n) {
        const QChar c = s.at(i);
        const QChar next = i + 1 < n ? s.at(i + 1) : QChar();
        const bool wordBefore = inName;
        bool go = true;
        if (c == QLatin1Char('\'')) {
            go = literal(skipQuoted(s, i, c, false));
        } else if (pg && !wordBefore && (c == QLatin1Char('E') || c == QLatin1Char('e')) && next == QLatin1Char('\'')) {
            go = literal(skipQuoted(s, i + 1, next, true));
        } else if (pg && !wordBefore && (c == QLatin1Char('U') || c == QLatin1Char('u')) && next == QLatin1Char('&')
                   && i + 2 < n && s.at(i + 2) == QLatin1Char('"')) {
            // A name spelled with escapes cannot be checked against the word list.
            const int end = skipQuoted(s, i + 2, QLatin1Char('"'), false);
            name(QStringLiteral("U&"));
            go = literal(end);
        } else if (c == QLatin1Char('"') || (!pg && c == QLatin1Char('`'))) {
            const int end = skipQuoted(s, i, c, false);
            name(s.mid(i + 1, std::max(0, end - i - 2)));
            go = literal(end);
        } else if (!pg && c == QLatin1Char('[')) {
            const int close = s.indexOf(QLatin1Char(']'), i + 1);
            const int end = close < 0 ? n : close + 1;
            name(s.mid(i + 1, std::max(0, end - i - 2)));
            go = literal(end);
        } else if (pg && c == QLatin1Char('$') && dollarTagLength(s, i, wordBefore) > 0) {
            const int tagLength = dollarTagLength(s, i, wordBefore);
            const QString tag = s.mid(i, tagLength);
            const int close = s.indexOf(tag, i + tagLength);
            go = literal(close < 0 ? n : close + tagLength);
        } else if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
            int j = i;
            while (j < n && s.at(j) != QLatin1Char('\n'))
                ++j;
            go = literal(j, true);
        } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            int depth = 1;
            int j = i + 2;
            while (j < n && depth > 0) {
                if (s.at(j) == QLatin1Char('*') && j + 1 < n && s.at(j + 1) == QLatin1Char('/')) {
                    --depth;
                    j += 2;
                } else if (pg && s.at(j) == QLatin1Char('/') && j + 1 < n && s.at(j + 1) == QLatin1Char('*')) {
                    ++depth;
                    j += 2;
                } else {
                    ++j;
                }
            }
            go = literal(j, true);
        } else {
            inName = wordBefore ? isIdentChar(c) : isIdentStart(c);
            go = code(i, c);
            ++i;
        }
        if (!go)
            return;
    }
}

struct StatementCode
{
    QString code;      // upper-cased, literals and comments reduced to blanks
    QStringList names; // quoted names, upper-cased
};

StatementCode codeOf(const QString& s, Dialect dialect)
{
    StatementCode out;
    out.code.reserve(s.size());
    scan(
        s, dialect,
        [&](int i, QChar c) {
            out.code.append(i < 0 ? QChar(QLatin1Char(' ')) : c.toUpper());
            return true;
        },
        [&](const QString& name) { out.names.append(name.toUpper()); });
    return out;
}

// The servers end a text at a zero character, the reader reads on: none is sent.
void requireNoZeroCharacter(const QString& statement)
{
    if (statement.contains(QChar(0)))
        throw ServerError(QStringLiteral("Sentencia rechazada: la sentencia contiene un carácter nulo"));
}

void requireSingle(const QString& code)
{
    // Comments are already blanks here, so "SELECT 1; -- end" passes, while any code after the
    // first ";" is refused, even a second ";". A semicolon inside a literal is not seen at all.
    const int semi = code.indexOf(QLatin1Char(';'));
    if (semi >= 0 && !code.mid(semi + 1).trimmed().isEmpty())
        throw ServerError(QStringLiteral("Sentencia rechazada: solo se admite una sentencia por petición"));
    if (code.trimmed().isEmpty())
        throw ServerError(QStringLiteral("Sentencia rechazada: la sentencia está vacía"));
}

// Words that write, change the session, wait, or reach files, programs or other servers.
const QSet<QString>& refusedWords()
{
    static const QSet<QString> words = [] {
        QSet<QString> w;
        for (const char* word :
             {"INSERT", "UPDATE", "DELETE", "MERGE", "UPSERT", "DROP", "ALTER", "CREATE", "TRUNCATE",
              "GRANT", "REVOKE", "ATTACH", "DETACH", "PRAGMA", "VACUUM", "REINDEX", "ANALYZE", "COPY", "INTO",
              "CALL", "DO", "EXECUTE", "PREPARE", "DEALLOCATE", "DISCARD", "RESET", "LOCK", "LISTEN", "NOTIFY",
              "UNLISTEN", "SET", "SET_CONFIG", "BEGIN", "COMMIT", "ROLLBACK", "SAVEPOINT", "RELEASE", "SECURITY",
              "LOAD", "LOAD_EXTENSION", "FTS3_TOKENIZER", "READFILE", "WRITEFILE", "PG_SLEEP",
              "PG_SLEEP_FOR", "PG_SLEEP_UNTIL", "PG_TERMINATE_BACKEND", "PG_CANCEL_BACKEND", "PG_RELOAD_CONF",
              "PG_ROTATE_LOGFILE", "LO_IMPORT", "LO_EXPORT", "LO_CREATE", "LO_UNLINK", "LO_FROM_BYTEA", "LO_PUT",
              "LOWRITE", "PG_READ_FILE", "PG_READ_BINARY_FILE", "PG_LS_DIR", "PG_STAT_FILE", "PG_FILE_WRITE",
              "DBLINK", "DBLINK_EXEC", "DBLINK_CONNECT", "SETVAL", "NEXTVAL", "QUERY_TO_XML",
              "QUERY_TO_XMLSCHEMA", "QUERY_TO_XML_AND_XMLSCHEMA", "CURSOR_TO_XML", "PG_ADVISORY_LOCK",
              "PG_ADVISORY_LOCK_SHARED", "PG_ADVISORY_XACT_LOCK", "PG_ADVISORY_XACT_LOCK_SHARED",
              "PG_TRY_ADVISORY_LOCK", "PG_TRY_ADVISORY_LOCK_SHARED", "PG_TRY_ADVISORY_XACT_LOCK",
              "PG_TRY_ADVISORY_XACT_LOCK_SHARED", "PG_ADVISORY_UNLOCK", "PG_ADVISORY_UNLOCK_SHARED",
              "PG_ADVISORY_UNLOCK_ALL", "TS_STAT", "TS_REWRITE", "TABLE_TO_XML", "TABLE_TO_XMLSCHEMA",
              "TABLE_TO_XML_AND_XMLSCHEMA", "SCHEMA_TO_XML", "DATABASE_TO_XML", "PG_NOTIFY",
              "PG_LOGICAL_EMIT_MESSAGE", "PG_CREATE_RESTORE_POINT", "PG_SWITCH_WAL", "PG_PROMOTE",
              "U&"})
            w.insert(QString::fromLatin1(word));
        return w;
    }();
    return words;
}

// Compares whole words: UPDATED passes, UPDATE does not. A match counts wherever it stands, so a
// column or alias that shares its spelling with a listed word is refused too, quoted or not.
void requireReadOnlyWords(const StatementCode& statement)
{
    auto refuse = [](const QString& word) {
        if (refusedWords().contains(word))
            throw ServerError(
                QStringLiteral("Sentencia rechazada: solo se admiten consultas de lectura (%1)").arg(word));
    };
    for (const QString& name : statement.names) {
        // The quoted name is tried whole and then by its dotted parts, so "public.pg_sleep" is
        // caught by its second part.
        refuse(name.trimmed());
        for (const QString& part : name.split(QLatin1Char('.')))
            refuse(part.trimmed());
    }
    QString first;
    QString word;
    auto flush = [&]() {
        if (word.isEmpty())
            return;
        // Remembers the opening word for the test at the end; brackets do not count, so "(SELECT
        // 1)" opens with SELECT.
        if (first.isEmpty())
            first = word;
        refuse(word);
        word.clear();
    };
    for (QChar c : statement.code) {
        if (isIdentChar(c))
            word.append(c);
        else
            flush();
    }
    // The text may end inside a word, with no character after it to trigger the comparison.
    flush();
    if (first != QLatin1String("SELECT") && first != QLatin1String("WITH") && first != QLatin1String("VALUES"))
        throw ServerError(QStringLiteral("Sentencia rechazada: solo se admiten consultas de lectura"));
}

QStringList codeWords(const QString& code)
{
    QStringList words;
    QString word;
    for (QChar c : code) {
        if (isIdentChar(c)) {
            word.append(c);
        } else if (!word.isEmpty()) {
            words.append(word);
            word.clear();
        }
    }
    if (!word.isEmpty())
        words.append(word);
    return words;
}

// The table a row change writes: "INSERT INTO t", "UPDATE t ... SET", "DELETE FROM t",
// and no other word of the list but those the change's own form needs.
QString requireRowChangeWords(const StatementCode& statement)
{
    auto refuse = [](const QString& word) {
        throw ServerError(QStringLiteral("Sentencia rechazada: solo se admite una sentencia INSERT, UPDATE o DELETE "
                                         "sobre las tablas del módulo (%1)")
                              .arg(word));
    };
    for (const QString& name : statement.names) {
        if (refusedWords().contains(name.trimmed()))
            refuse(name.trimmed());
        for (const QString& part : name.split(QLatin1Char('.')))
            if (refusedWords().contains(part.trimmed()))
                refuse(part.trimmed());
    }
    const QStringList words = codeWords(statement.code);
    const QString verb = words.value(0);
    const bool insert = verb == QLatin1String("INSERT");
    const bool update = verb == QLatin1String("UPDATE");
    if (!insert && !update && verb != QLatin1String("DELETE"))
        refuse(verb);
    if (!update && words.value(1) != QLatin1String(insert ? "INTO" : "FROM"))
        refuse(words.value(1));
    bool setSeen = false;
    for (qsizetype i = 1; i < words.size(); ++i) {
        const QString& word = words.at(i);
        if (!refusedWords().contains(word) || (insert && i == 1))
            continue;
        if (update && word == QLatin1String("SET") && !setSeen) {
            setSeen = true;
            continue;
        }
        refuse(word);
    }
    if (update && !setSeen)
        refuse(verb);
    return words.value(update ? 1 : 2);
}

} // namespace

ParsedStatement parseParameters(const QString& statement, Dialect dialect)
{
    ParsedStatement result;
    // Without a colon there can be no parameter, so both forms are the text as it came and no scan
    // is needed.
    if (!statement.contains(QLatin1Char(':'))) {
        result.sql = statement;
        result.numberedSql = statement;
        return result;
    }
    result.sql.reserve(statement.size());
    const int n = statement.size();
    int copied = 0;
    // scan still delivers the letters of a name already taken; everything before this index is
    // passed over.
    int skipUntil = -1;
    scan(
        statement, dialect,
        [&](int i, QChar c) {
            if (i < 0 || i < skipUntil)
                return true;
            if (c != QLatin1Char(':'))
                return true;
            // Leaves the cast "x::date" alone: the first colon has one after it, the second one
            // before it. A colon followed by a blank or a digit is no parameter either.
            const bool castBefore = i > 0 && statement.at(i - 1) == QLatin1Char(':');
            const bool castAfter = i + 1 < n && statement.at(i + 1) == QLatin1Char(':');
            if (castBefore || castAfter || i + 1 >= n || !isIdentStart(statement.at(i + 1)))
                return true;
            int j = i + 1;
            while (j < n && isIdentChar(statement.at(j)))
                ++j;
            // Text is copied from the statement itself, not from what scan delivers, so literals
            // and comments survive unchanged.
            const QStringView before = QStringView(statement).mid(copied, i - copied);
            result.sql.append(before);
            result.sql.append(QLatin1Char('?'));
            result.numberedSql.append(before);
            // Numbers count appearances, not distinct names: "a = :X OR b = :X" becomes "a = $1 OR
            // b = $2" with X listed twice, so a value must be bound for each.
            result.numberedSql.append(QLatin1Char('$') + QString::number(result.parameters.size() + 1));
            result.parameters.append(statement.mid(i + 1, j - i - 1));
            result.upperParameters.append(result.parameters.last().toUpper());
            copied = j;
            skipUntil = j;
            return true;
        },
        [](const QString&) {});
    // Adds what follows the last parameter, or the whole text when none was found.
    result.sql.append(QStringView(statement).mid(copied));
    result.numberedSql.append(QStringView(statement).mid(copied));
    return result;
}

QString codeMask(const QString& statement, Dialect dialect)
{
    QString mask(statement.size(), QLatin1Char(' '));
    int done = 0; // where the last code character or literal ended
    scan(
        statement, dialect,
        [&](int i, QChar c) {
            if (i >= 0) {
                mask[i] = c.toUpper();
                done = i + 1;
            } else {
                const int end = -1 - i;
                mask.replace(done, end - done, QString(end - done, c));
                done = end;
            }
            return true;
        },
        [](const QString&) {});
    return mask;
}

QString statementCode(const QString& statement, Dialect dialect) { return codeOf(statement, dialect).code; }

void requireSingleStatement(const QString& statement)
{
    // Both readings must agree that there is one statement: a text that is one statement
    // only for one database is not sent to either.
    requireNoZeroCharacter(statement);
    requireSingle(codeOf(statement, Dialect::PostgreSQL).code);
    requireSingle(codeOf(statement, Dialect::SQLite).code);
}

QString requireSingleRowChange(const QString& statement)
{
    requireSingleStatement(statement);
    QString target;
    for (Dialect dialect : {Dialect::PostgreSQL, Dialect::SQLite}) {
        const QString table = requireRowChangeWords(codeOf(statement, dialect));
        if (!target.isEmpty() && table != target)
            throw ServerError(QStringLiteral("Sentencia rechazada: la tabla de la sentencia no es clara"));
        target = table;
    }
    return target;
}

void requireSingleReadOnlyStatement(const QString& statement)
{
    requireNoZeroCharacter(statement);
    for (Dialect dialect : {Dialect::PostgreSQL, Dialect::SQLite}) {
        const StatementCode code = codeOf(statement, dialect);
        requireSingle(code.code);
        requireReadOnlyWords(code);
    }
}

namespace {

using CheckedTexts = std::unordered_map<QString, ParsedStatement>;
// Bounds each map, not the total: every thread has one map per dialect, for reads and for changes
// separately.
constexpr std::size_t kCheckedTextsKept = 64;

ParsedStatement checkedOnce(CheckedTexts& kept, const QString& statement, Dialect dialect,
                            void (*check)(const QString&))
{
    auto it = kept.find(statement);
    if (it != kept.end())
        return it->second;
    // Must come before the text is stored: a throw here leaves the map as it was, so whatever is
    // found in it has passed.
    check(statement);
    ParsedStatement parsed = parseParameters(statement, dialect);
    // When full, the map is emptied rather than trimmed: the 65th different text starts it afresh.
    // Callers hold their own copies and are not affected.
    if (kept.size() >= kCheckedTextsKept)
        kept.clear();
    kept.emplace(statement, parsed);
    return parsed;
}

} // namespace

ParsedStatement checkedClientRead(const QString& statement, Dialect dialect)
{
    thread_local CheckedTexts kept[2]; // by dialect: the parameters are read the dialect's way
    return checkedOnce(kept[dialect == Dialect::SQLite ? 1 : 0], statement, dialect, requireSingleReadOnlyStatement);
}

ParsedStatement checkedClientChange(const QString& statement, Dialect dialect)
{
    thread_local CheckedTexts kept[2];
    return checkedOnce(kept[dialect == Dialect::SQLite ? 1 : 0], statement, dialect, [](const QString& text) {
        const QString table = requireSingleRowChange(text);
        if (!Schema::instance().table(table))
            throw ServerError(
                QStringLiteral("Sentencia rechazada: %1 no es una tabla del módulo").arg(table));
    });
}

} // namespace vgn::server
