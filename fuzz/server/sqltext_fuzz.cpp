// Fuzzes the reader of client statements with arbitrary UTF-8 text, read both ways: it
// must never crash or hang, and what it answers must hang together: the parameters it
// found are the placeholders it wrote, and a text it lets through as one read starts
// with a reading word and holds no second statement in its code.
#include "server/ServerError.h"
#include "server/SqlText.h"

#include <QString>
#include <cstdint>
#include <cstdlib>

using namespace vgn::server;

namespace {

// The first word of a statement's code, as the reader splits words.
QString firstWord(const QString& code)
{
    auto inWord = [](QChar c) {
        return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
               || c == QLatin1Char('_') || c == QLatin1Char('$') || c.unicode() >= 0x80;
    };
    qsizetype start = 0;
    while (start < code.size() && !inWord(code.at(start)))
        ++start;
    qsizetype end = start;
    while (end < code.size() && inWord(code.at(end)))
        ++end;
    return code.mid(start, end - start);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    for (Dialect dialect : {Dialect::PostgreSQL, Dialect::SQLite}) {
        const ParsedStatement parsed = parseParameters(text, dialect);
        if (parsed.parameters.size() != parsed.upperParameters.size())
            std::abort();
        if (!text.contains(QLatin1Char(':')) && (parsed.sql != text || !parsed.parameters.isEmpty()))
            std::abort();
        if (!parsed.parameters.isEmpty()
            && !parsed.numberedSql.contains(QLatin1Char('$') + QString::number(parsed.parameters.size())))
            std::abort();
        if (statementCode(text, dialect).size() > text.size())
            std::abort();
    }
    bool accepted = true;
    try {
        requireSingleReadOnlyStatement(text);
    } catch (const ServerError&) {
        accepted = false;
    }
    if (accepted) {
        for (Dialect dialect : {Dialect::PostgreSQL, Dialect::SQLite}) {
            const QString code = statementCode(text, dialect).trimmed();
            const QString first = firstWord(code);
            if (first != QLatin1String("SELECT") && first != QLatin1String("WITH") && first != QLatin1String("VALUES"))
                std::abort();
            if (text.contains(QChar(0)))
                std::abort();
            const qsizetype semi = code.indexOf(QLatin1Char(';'));
            if (semi >= 0 && semi != code.size() - 1)
                std::abort();
        }
    }
    return 0;
}
