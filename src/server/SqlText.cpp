#include "server/SqlText.h"

#include "server/ServerError.h"

#include <QSet>

namespace vgn::server {

namespace {

bool isIdentStart(QChar c) { return c.isLetter() || c == QLatin1Char('_'); }
bool isIdentChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$'); }

// Walks a statement, calling `code` for every character outside literals and comments
// (with its index) and reporting literal/comment spans through `skipped`.
template <typename CodeFn>
void scan(const QString& s, CodeFn code)
{
    const int n = s.size();
    int i = 0;
    while (i < n) {
        const QChar c = s.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const QChar quote = c;
            ++i;
            while (i < n) {
                if (s.at(i) == quote) {
                    if (i + 1 < n && s.at(i + 1) == quote) {
                        i += 2;
                        continue;
                    }
                    break;
                }
                ++i;
            }
            ++i;
            code(-1, QChar(QLatin1Char(' ')));
            continue;
        }
        if (c == QLatin1Char('-') && i + 1 < n && s.at(i + 1) == QLatin1Char('-')) {
            while (i < n && s.at(i) != QLatin1Char('\n'))
                ++i;
            code(-1, QChar(QLatin1Char(' ')));
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < n && s.at(i + 1) == QLatin1Char('*')) {
            i += 2;
            while (i + 1 < n && !(s.at(i) == QLatin1Char('*') && s.at(i + 1) == QLatin1Char('/')))
                ++i;
            i += 2;
            code(-1, QChar(QLatin1Char(' ')));
            continue;
        }
        if (!code(i, c))
            return;
        ++i;
    }
}

// The statement's code with literals and comments reduced to blanks, upper-cased.
QString codeOnly(const QString& s)
{
    QString out;
    out.reserve(s.size());
    scan(s, [&](int, QChar c) {
        out.append(c.toUpper());
        return true;
    });
    return out;
}

} // namespace

ParsedStatement parseParameters(const QString& statement)
{
    ParsedStatement result;
    if (!statement.contains(QLatin1Char(':'))) {
        result.sql = statement;
        return result;
    }
    result.sql.reserve(statement.size());
    const int n = statement.size();
    int copied = 0;
    int skipUntil = -1;
    scan(statement, [&](int i, QChar c) {
        if (i < 0 || i < skipUntil)
            return true;
        if (c != QLatin1Char(':'))
            return true;
        const bool castBefore = i > 0 && statement.at(i - 1) == QLatin1Char(':');
        const bool castAfter = i + 1 < n && statement.at(i + 1) == QLatin1Char(':');
        if (castBefore || castAfter || i + 1 >= n || !isIdentStart(statement.at(i + 1)))
            return true;
        int j = i + 1;
        while (j < n && isIdentChar(statement.at(j)))
            ++j;
        result.sql.append(QStringView(statement).mid(copied, i - copied));
        result.sql.append(QLatin1Char('?'));
        result.parameters.append(statement.mid(i + 1, j - i - 1));
        result.upperParameters.append(result.parameters.last().toUpper());
        copied = j;
        skipUntil = j;
        return true;
    });
    result.sql.append(QStringView(statement).mid(copied));
    return result;
}

void requireSingleStatement(const QString& statement)
{
    const QString code = codeOnly(statement);
    const int semi = code.indexOf(QLatin1Char(';'));
    if (semi >= 0 && !code.mid(semi + 1).trimmed().isEmpty())
        throw ServerError(QStringLiteral("Sentencia rechazada: solo se admite una sentencia por petición"));
    if (code.trimmed().isEmpty())
        throw ServerError(QStringLiteral("Sentencia rechazada: la sentencia está vacía"));
}

void requireSingleReadOnlyStatement(const QString& statement)
{
    requireSingleStatement(statement);
    const QString code = codeOnly(statement);
    static const QSet<QString> writing = {
        QStringLiteral("INSERT"), QStringLiteral("UPDATE"),   QStringLiteral("DELETE"), QStringLiteral("MERGE"),
        QStringLiteral("DROP"),   QStringLiteral("ALTER"),    QStringLiteral("CREATE"), QStringLiteral("REPLACE"),
        QStringLiteral("TRUNCATE"), QStringLiteral("GRANT"),  QStringLiteral("REVOKE"), QStringLiteral("ATTACH"),
        QStringLiteral("DETACH"), QStringLiteral("PRAGMA"),   QStringLiteral("VACUUM"), QStringLiteral("REINDEX"),
        QStringLiteral("COPY"),   QStringLiteral("INTO"),     QStringLiteral("CALL"),   QStringLiteral("DO"),
        QStringLiteral("LOCK"),   QStringLiteral("LISTEN"),   QStringLiteral("NOTIFY"), QStringLiteral("SET"),
        QStringLiteral("LOAD_EXTENSION"), QStringLiteral("PG_SLEEP"), QStringLiteral("PG_TERMINATE_BACKEND"),
        QStringLiteral("PG_CANCEL_BACKEND"), QStringLiteral("LO_IMPORT"), QStringLiteral("LO_EXPORT"),
        QStringLiteral("PG_READ_FILE"), QStringLiteral("PG_READ_BINARY_FILE"), QStringLiteral("DBLINK"),
        QStringLiteral("SETVAL"), QStringLiteral("NEXTVAL")};
    QString first;
    QString word;
    auto flush = [&]() {
        if (word.isEmpty())
            return;
        if (first.isEmpty())
            first = word;
        if (writing.contains(word))
            throw ServerError(QStringLiteral("Sentencia rechazada: solo se admiten consultas de lectura (%1)")
                                  .arg(word));
        word.clear();
    };
    for (QChar c : code) {
        if (isIdentChar(c))
            word.append(c);
        else
            flush();
    }
    flush();
    if (first != QLatin1String("SELECT") && first != QLatin1String("WITH") && first != QLatin1String("VALUES"))
        throw ServerError(QStringLiteral("Sentencia rechazada: solo se admiten consultas de lectura"));
}

} // namespace vgn::server
