#include "server/SqliteClientFunctions.h"

#include "server/ServerError.h"
#include "server/SqliteClientGuard.h"

#include <sqlite3.h>

#include <QByteArray>
#include <QString>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace vgn::server {

// printf()/format() keep SQLite's own formatting: each call is handed, with its values,
// to a private in-memory connection where the built-in one runs, held to the same
// length limit.
struct SqliteClientFunctions::State
{
    SqliteClientWatch* watch = nullptr;
    sqlite3* formatter = nullptr;
    std::vector<sqlite3_stmt*> formatCalls; // by number of arguments
    ~State()
    {
        for (sqlite3_stmt* stmt : formatCalls)
            sqlite3_finalize(stmt);
        sqlite3_close(formatter);
    }
};

namespace {

using State = SqliteClientFunctions::State;

// False, with the statement failed as timed out, once a client statement's time is over.
// Called at each call, and now and then inside one that makes a long result.
bool inTime(sqlite3_context* context)
{
    auto* state = static_cast<State*>(sqlite3_user_data(context));
    SqliteClientWatch* watch = state->watch;
    if (!watch->active || !watch->deadline.hasExpired())
        return true;
    watch->expired = true;
    sqlite3_result_error(context, "interrupted", -1);
    sqlite3_result_error_code(context, SQLITE_INTERRUPT);
    return false;
}

sqlite3_int64 lengthLimit(sqlite3_context* context)
{
    return sqlite3_limit(sqlite3_context_db_handle(context), SQLITE_LIMIT_LENGTH, -1);
}

// The first match of `needle` in `haystack` at or after `from`, or -1; in linear time
// (glibc's memmem is a two-way search).
qsizetype find(const char* haystack, qsizetype size, const char* needle, qsizetype needleSize, qsizetype from)
{
    if (needleSize > size - from)
        return -1;
    const void* at = memmem(haystack + from, size_t(size - from), needle, size_t(needleSize));
    return at ? static_cast<const char*>(at) - haystack : -1;
}

bool continuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// instr(X, Y): the 1-based place of Y's first occurrence in X, in characters (bytes when
// both are blobs), 0 when there is none, null when either is null.
void checkedInstr(sqlite3_context* context, int, sqlite3_value** argv)
{
    if (!inTime(context))
        return;
    const int haystackType = sqlite3_value_type(argv[0]);
    const int needleType = sqlite3_value_type(argv[1]);
    if (haystackType == SQLITE_NULL || needleType == SQLITE_NULL)
        return;
    const bool bytes = haystackType == SQLITE_BLOB && needleType == SQLITE_BLOB;
    // A blob beside a text is read as text, as SQLite does (on copies: a text read from
    // a blob must not change the value the statement holds).
    sqlite3_value* haystackValue = bytes ? argv[0] : sqlite3_value_dup(argv[0]);
    sqlite3_value* needleValue = bytes ? argv[1] : sqlite3_value_dup(argv[1]);
    auto release = [&] {
        if (!bytes) {
            sqlite3_value_free(haystackValue);
            sqlite3_value_free(needleValue);
        }
    };
    const char* haystack = static_cast<const char*>(bytes ? sqlite3_value_blob(haystackValue)
                                                          : static_cast<const void*>(sqlite3_value_text(haystackValue)));
    const qsizetype haystackSize = sqlite3_value_bytes(haystackValue);
    const char* needle = static_cast<const char*>(bytes ? sqlite3_value_blob(needleValue)
                                                        : static_cast<const void*>(sqlite3_value_text(needleValue)));
    const qsizetype needleSize = sqlite3_value_bytes(needleValue);
    if (needleSize == 0) {
        release();
        sqlite3_result_int(context, 1);
        return;
    }
    if (!needle || (haystackSize > 0 && !haystack)) {
        release();
        sqlite3_result_error_nomem(context);
        return;
    }
    qsizetype at = find(haystack, haystackSize, needle, needleSize, 0);
    // In a text a match counts only where a character starts.
    while (!bytes && at > 0 && continuationByte(haystack[at]))
        at = find(haystack, haystackSize, needle, needleSize, at + 1);
    sqlite3_int64 place = 0;
    if (at >= 0) {
        place = 1;
        for (qsizetype i = 0; i < at; ++i)
            if (bytes || !continuationByte(haystack[i]))
                ++place;
    }
    release();
    sqlite3_result_int64(context, place);
}

// replace(X, Y, Z): X with every occurrence of Y replaced by Z, byte by byte as SQLite's
// does; X when Y is empty; null when any is null.
void checkedReplace(sqlite3_context* context, int, sqlite3_value** argv)
{
    if (!inTime(context))
        return;
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    if (!text)
        return;
    const qsizetype textSize = sqlite3_value_bytes(argv[0]);
    const auto* pattern = reinterpret_cast<const char*>(sqlite3_value_text(argv[1]));
    if (!pattern)
        return;
    const qsizetype patternSize = sqlite3_value_bytes(argv[1]);
    if (patternSize == 0) {
        sqlite3_result_value(context, argv[0]);
        return;
    }
    const auto* replacement = reinterpret_cast<const char*>(sqlite3_value_text(argv[2]));
    if (!replacement)
        return;
    const qsizetype replacementSize = sqlite3_value_bytes(argv[2]);
    const sqlite3_int64 limit = lengthLimit(context);
    std::string out;
    qsizetype from = 0;
    int matches = 0;
    for (qsizetype at = find(text, textSize, pattern, patternSize, 0); at >= 0;
         at = find(text, textSize, pattern, patternSize, from)) {
        if (++matches % 4096 == 0 && !inTime(context))
            return;
        if (sqlite3_int64(out.size()) + (at - from) + replacementSize > limit) {
            sqlite3_result_error_toobig(context);
            return;
        }
        out.append(text + from, size_t(at - from));
        out.append(replacement, size_t(replacementSize));
        from = at + patternSize;
    }
    if (sqlite3_int64(out.size()) + (textSize - from) > limit) {
        sqlite3_result_error_toobig(context);
        return;
    }
    out.append(text + from, size_t(textSize - from));
    sqlite3_result_text64(context, out.data(), sqlite3_uint64(out.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
}

// randomblob(N): N random bytes (at least one), from SQLite's own generator.
void checkedRandomBlob(sqlite3_context* context, int, sqlite3_value** argv)
{
    if (!inTime(context))
        return;
    sqlite3_int64 size = sqlite3_value_int64(argv[0]);
    if (size < 1)
        size = 1;
    if (size > lengthLimit(context)) {
        sqlite3_result_error_toobig(context);
        return;
    }
    QByteArray bytes(qsizetype(size), Qt::Uninitialized);
    sqlite3_randomness(int(size), bytes.data());
    sqlite3_result_blob64(context, bytes.constData(), sqlite3_uint64(size), SQLITE_TRANSIENT);
}

// The sum of the widths and precisions a format asks for, "*" read from the values as
// SQLite reads them. SQLite's printf fills a wide field a character at a time up to the
// length limit before it gives up; a format that asks for more than the limit is refused
// before it starts.
qint64 askedWidths(const char* format, int argc, sqlite3_value** argv)
{
    int next = 1;
    auto number = [&](const char*& c) {
        qint64 value = 0;
        if (*c == '*') {
            ++c;
            value = next < argc ? sqlite3_value_int64(argv[next++]) : 0;
            return value < 0 ? -value : value;
        }
        while (*c >= '0' && *c <= '9') {
            value = qMin<qint64>(value * 10 + (*c - '0'), std::numeric_limits<int>::max());
            ++c;
        }
        return value;
    };
    qint64 total = 0;
    for (const char* c = format; *c; ++c) {
        if (*c != '%')
            continue;
        ++c;
        while (*c && std::strchr("-+ #!0,", *c))
            ++c;
        const qint64 width = number(c);
        qint64 precision = 0;
        if (*c == '.') {
            ++c;
            precision = number(c);
        }
        while (*c == 'l')
            ++c;
        if (!*c)
            break;
        total += qMax(width, precision);
        if (*c != '%')
            ++next;
    }
    return total;
}

void checkedFormat(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    if (!inTime(context))
        return;
    if (argc > 0) {
        const auto* format = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
        if (format && askedWidths(format, argc, argv) > lengthLimit(context)) {
            sqlite3_result_error_toobig(context);
            return;
        }
    }
    auto* state = static_cast<State*>(sqlite3_user_data(context));
    // Held to the calling connection's limit, which a client statement lowers.
    sqlite3_limit(state->formatter, SQLITE_LIMIT_LENGTH, int(lengthLimit(context)));
    if (state->formatCalls.size() <= size_t(argc))
        state->formatCalls.resize(size_t(argc) + 1, nullptr);
    sqlite3_stmt*& call = state->formatCalls[size_t(argc)];
    if (!call) {
        QByteArray sql("SELECT format(");
        for (int i = 1; i <= argc; ++i)
            sql += (i > 1 ? ",?" : "?") + QByteArray::number(i);
        sql += ')';
        if (sqlite3_prepare_v2(state->formatter, sql.constData(), -1, &call, nullptr) != SQLITE_OK) {
            sqlite3_result_error(context, sqlite3_errmsg(state->formatter), -1);
            call = nullptr;
            return;
        }
    }
    for (int i = 0; i < argc; ++i)
        sqlite3_bind_value(call, i + 1, argv[i]);
    const int rc = sqlite3_step(call);
    if (rc == SQLITE_ROW)
        sqlite3_result_value(context, sqlite3_column_value(call, 0));
    else if (sqlite3_errcode(state->formatter) == SQLITE_TOOBIG)
        sqlite3_result_error_toobig(context);
    else
        sqlite3_result_error(context, sqlite3_errmsg(state->formatter), -1);
    sqlite3_reset(call);
    sqlite3_clear_bindings(call);
}

} // namespace

SqliteClientFunctions::SqliteClientFunctions(std::unique_ptr<State> state) : state_(std::move(state)) {}

SqliteClientFunctions::~SqliteClientFunctions() = default;

std::unique_ptr<SqliteClientFunctions> SqliteClientFunctions::install(sqlite3* handle, SqliteClientWatch* watch)
{
    auto state = std::make_unique<State>();
    state->watch = watch;
    if (sqlite3_open_v2(":memory:", &state->formatter, SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY, nullptr)
        != SQLITE_OK)
        throw ServerError(QStringLiteral("No se pudo preparar la conexión SQLite"),
                          QString::fromUtf8(sqlite3_errmsg(state->formatter)));
    struct Function
    {
        const char* name;
        int arguments;
        void (*run)(sqlite3_context*, int, sqlite3_value**);
        int flags;
    };
    const int deterministic = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    const Function functions[] = {
        {"instr", 2, checkedInstr, deterministic},       {"replace", 3, checkedReplace, deterministic},
        {"printf", -1, checkedFormat, deterministic},    {"format", -1, checkedFormat, deterministic},
        {"randomblob", 1, checkedRandomBlob, SQLITE_UTF8},
    };
    for (const Function& f : functions) {
        if (sqlite3_create_function_v2(handle, f.name, f.arguments, f.flags, state.get(), f.run, nullptr, nullptr,
                                       nullptr)
            != SQLITE_OK)
            throw ServerError(QStringLiteral("No se pudo preparar la conexión SQLite"),
                              QString::fromUtf8(sqlite3_errmsg(handle)));
    }
    return std::unique_ptr<SqliteClientFunctions>(new SqliteClientFunctions(std::move(state)));
}

} // namespace vgn::server
