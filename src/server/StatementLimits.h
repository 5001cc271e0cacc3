// What one statement a client sends may cost: the time it may run and the rows and
// bytes it may return. Read from the environment (VGN_STATEMENT_TIMEOUT in seconds,
// VGN_MAX_ROWS, VGN_MAX_BYTES, VGN_MAX_VALUE_BYTES); a value that is not a positive number
// keeps the default.
#pragma once

#include <QtGlobal>

namespace vgn::server {

struct StatementLimits
{
    int timeoutMs = 30'000;
    qint64 maxRows = 1'000'000;
    qint64 maxBytes = 512LL * 1024 * 1024;
    // The longest text or blob one value may have while it is computed (SQLite), as long
    // as the longest layout file read (VGN_MAX_INPUT_BYTES' default).
    qint64 maxValueBytes = 256LL * 1024 * 1024;

    static StatementLimits fromEnvironment();
};

} // namespace vgn::server
