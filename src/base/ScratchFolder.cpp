#include "base/ScratchFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <csignal>
#include <memory>
#include <mutex>
#include <thread>

#include <unistd.h>

namespace vgn {

namespace {

constexpr int kWatchedSignals[] = {SIGINT, SIGTERM, SIGHUP};

std::unique_ptr<QTemporaryDir>& folder()
{
    static std::unique_ptr<QTemporaryDir> dir; // removed by its destructor at a normal exit
    return dir;
}

// The handler only writes the signal's number to a pipe (all it may safely do); a thread of
// its own reads it, removes the folder and then lets the signal take its default course.
int signalPipe[2] = {-1, -1};

extern "C" void passSignalOn(int signal)
{
    const int saved = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &number, 1);
    errno = saved;
}

void removeThenDie()
{
    unsigned char number = 0;
    while (::read(signalPipe[0], &number, 1) != 1) {
    }
    // The process runs on meanwhile and may make one more file there: a few tries.
    for (int attempt = 0; attempt < 3 && folder() && QFileInfo::exists(folder()->path()); ++attempt)
        QDir(folder()->path()).removeRecursively();
    std::signal(number, SIG_DFL);
    ::raise(number);
}

void watchSignals()
{
    if (::pipe(signalPipe) != 0)
        return;
    std::thread(removeThenDie).detach();
    for (const int signal : kWatchedSignals) {
        // A program that handles (or ignores) the signal itself keeps its own way.
        struct sigaction previous {};
        if (::sigaction(signal, nullptr, &previous) != 0 || previous.sa_handler != SIG_DFL)
            continue;
        struct sigaction action {};
        action.sa_handler = passSignalOn;
        sigemptyset(&action.sa_mask);
        ::sigaction(signal, &action, nullptr);
    }
}

} // namespace

QString ScratchFolder::path()
{
    static std::once_flag made;
    std::call_once(made, [] {
        auto dir = std::make_unique<QTemporaryDir>(QDir::temp().filePath(
            QStringLiteral("vgnpplad-%1-XXXXXX").arg(QCoreApplication::applicationPid())));
        if (!dir->isValid())
            return;
        folder() = std::move(dir);
        watchSignals();
    });
    return folder() ? folder()->path() : QString();
}

QString ScratchFolder::templateFor(const QString& name)
{
    const QString parent = path();
    return (parent.isEmpty() ? QDir::tempPath() : parent) + QLatin1Char('/') + name + QStringLiteral("-XXXXXX");
}

} // namespace vgn
