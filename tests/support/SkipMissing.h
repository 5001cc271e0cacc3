// The one way a check gives up for want of something this machine lacks (a program, a Python
// module, the public sample layouts, the PostgreSQL server of the test command): skipped where
// a developer runs it, failed under CI (CI=true), where the scripts install everything and a
// skip would pass without checking anything.
#pragma once

#include <QByteArray>
#include <QTest>

namespace vgn::testing {

inline bool runsUnderCi()
{
    const QByteArray ci = qgetenv("CI").toLower();
    return ci == "true" || ci == "1";
}

// The skip's or the failure's text, naming what is missing.
inline QByteArray missingText(const QByteArray& what)
{
    if (runsUnderCi())
        return QByteArray("missing under CI (CI=true), where it must be there: ") + what;
    return QByteArray("not on this machine: ") + what;
}

} // namespace vgn::testing

// Ends the current test function: QSKIP, or QFAIL under CI. `what` names the missing thing and
// where it comes from ("zbarimg (zbar-tools)").
#define VGN_SKIP_MISSING(what)                                                                               \
    do {                                                                                                     \
        if (::vgn::testing::runsUnderCi())                                                                   \
            QFAIL(::vgn::testing::missingText(what).constData());                                            \
        QSKIP(::vgn::testing::missingText(what).constData());                                                \
    } while (false)
