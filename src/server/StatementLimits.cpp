/*
 * Starts from the struct's defaults and passes each as the fallback for its environment variable,
 * read anew at each call.
 */
#include "server/StatementLimits.h"

#include <QByteArray>

namespace vgn::server {

namespace {
qint64 positive(const char* name, qint64 fallback)
{
    bool ok = false;
    // An unset variable reads as empty, which fails to convert like malformed text.
    const qint64 value = qgetenv(name).trimmed().toLongLong(&ok);
    return ok && value > 0 ? value : fallback;
}
} // namespace

StatementLimits StatementLimits::fromEnvironment()
{
    StatementLimits limits;
    // The 24-hour cap, 86,400,000 ms, fits an int.
    limits.timeoutMs = static_cast<int>(qMin<qint64>(positive("VGN_STATEMENT_TIMEOUT", limits.timeoutMs / 1000) * 1000,
                                                     24LL * 3600 * 1000));
    limits.maxRows = positive("VGN_MAX_ROWS", limits.maxRows);
    limits.maxBytes = positive("VGN_MAX_BYTES", limits.maxBytes);
    limits.maxValueBytes = positive("VGN_MAX_VALUE_BYTES", limits.maxValueBytes);
    return limits;
}

} // namespace vgn::server
