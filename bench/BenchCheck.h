// A ratio compares two runs only when both did the same work: each benchmark checks its two
// sides' results before it prints one. A check that fails throws; `benchMain` prints the
// reason and exits 1 without a ratio, after the destructors of what the body made have run
// (a PostgreSQL database made for the run is dropped).
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>

namespace bench {

struct NotTheSameWork : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

inline std::string text(const QString& s)
{
    return s.toStdString();
}
inline std::string text(const QByteArray& s)
{
    return s.toStdString();
}
inline std::string text(const char* s)
{
    return s;
}
inline std::string text(const std::string& s)
{
    return s;
}
template <typename T> std::string text(const T& value)
{
    return std::to_string(value);
}

// Fails unless `condition` holds; `what` says what was expected.
inline void require(bool condition, const std::string& what)
{
    if (!condition)
        throw NotTheSameWork(what);
}

// Fails unless two figures of one kind (pages, rows, a checksum) agree: one side's and the
// other's, or one side's and what the input makes.
template <typename T> void requireSame(const std::string& what, const T& got, const T& expected)
{
    if (!(got == expected))
        throw NotTheSameWork(what + " differ: " + text(got) + " against " + text(expected));
}

// Runs a benchmark's body; a failed check or any other error ends the run with exit code 1.
template <typename Body> int benchMain(const char* name, Body&& body)
{
    try {
        return body();
    } catch (const NotTheSameWork& e) {
        std::fflush(stdout);
        std::fprintf(stderr, "%s: not the same work, no ratio: %s\n", name, e.what());
    } catch (const std::exception& e) {
        std::fflush(stdout);
        std::fprintf(stderr, "%s: %s\n", name, e.what());
    }
    return 1;
}

} // namespace bench
