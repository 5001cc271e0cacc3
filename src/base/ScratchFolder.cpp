#include "base/ScratchFolder.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <csignal>
#include <memory>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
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

// Held while the folder is made, so a signal that comes meanwhile waits for it and removes it.
std::mutex& creation()
{
    static std::mutex mutex;
    return mutex;
}

void removeThenDie()
{
    unsigned char number = 0;
    while (::read(signalPipe[0], &number, 1) != 1) {
    }
    const std::lock_guard lock(creation());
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

// A process holds a lock on the file ".owner" in its folder for as long as it lives; the
// system lets go of it however the process ends, SIGKILL included.
constexpr char kOwnerFile[] = ".owner";

bool holdOwnership(const QString& dir)
{
    const int fd = ::open(QFile::encodeName(dir + QLatin1Char('/') + QLatin1String(kOwnerFile)).constData(),
                          O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    return fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0; // kept open until the process ends
}

// Folders left by processes of this user that ended without their clean-up (a SIGKILL, a
// power cut): their owner lock is free. A folder without the file is being made (for a moment)
// or was left by a process killed in that moment, once it is older than any making takes.
void removeAbandonedFolders()
{
    const QDir temp = QDir::temp();
    for (const QFileInfo& dir : temp.entryInfoList({QStringLiteral("vgnpplad-*-*")}, QDir::Dirs | QDir::NoSymLinks)) {
        if (dir.ownerId() != ::getuid() || dir.fileName().startsWith(QLatin1String("vgnpplad-runtime-")))
            continue;
        const int fd = ::open(QFile::encodeName(dir.filePath() + QLatin1Char('/') + QLatin1String(kOwnerFile)).constData(),
                              O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) {
            if (errno == ENOENT && dir.lastModified().secsTo(QDateTime::currentDateTime()) > 600
                && QDir(dir.filePath()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
                QDir().rmdir(dir.filePath());
            continue;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            QDir(dir.filePath()).removeRecursively();
        ::close(fd);
    }
}

} // namespace

QString ScratchFolder::path()
{
    const std::lock_guard lock(creation());
    static bool tried = false;
    if (!tried) {
        tried = true;
        watchSignals(); // first: no moment has the folder without the watch
        auto dir = std::make_unique<QTemporaryDir>(QDir::temp().filePath(
            QStringLiteral("vgnpplad-%1-XXXXXX").arg(QCoreApplication::applicationPid())));
        if (dir->isValid() && holdOwnership(dir->path())) {
            folder() = std::move(dir);
            removeAbandonedFolders();
        }
    }
    return folder() ? folder()->path() : QString();
}

QString ScratchFolder::templateFor(const QString& name)
{
    const QString parent = path();
    return (parent.isEmpty() ? QDir::tempPath() : parent) + QLatin1Char('/') + name + QStringLiteral("-XXXXXX");
}

} // namespace vgn
