// What one statement a client sends may cost: the time it may run and the rows and
// bytes it may return. Read from the environment (VGN_STATEMENT_TIMEOUT in seconds,
// VGN_MAX_ROWS, VGN_MAX_BYTES); a value that is not a positive number keeps the default.
#pragma once

#include <QtGlobal>

namespace vgn::server {

struct StatementLimits
{
    int timeoutMs = 30'000;
    qint64 maxRows = 1'000'000;
    qint64 maxBytes = 512LL * 1024 * 1024;

    static StatementLimits fromEnvironment();
};

} // namespace vgn::server
