// Another program's view of a SQLite database, for the tests: whether some process holds the
// locks that an open connection in write-ahead-log mode keeps for its whole life (a shared
// lock on the database file and one on its shared-memory file), then one value read through a
// read-write connection of its own, closed again as any other program's would be.
//
//   sqlite_peer_probe DATABASE STATEMENT    prints "db=held|free shm=held|free" and the value
#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Whether another process holds a lock that a write lock on [start, start + length) would
// meet. The descriptor is closed before SQLite opens the file, so this probe never drops
// locks of its own connection.
bool lockHeld(const QByteArray& path, off_t start, off_t length)
{
    const int fd = ::open(path.constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct flock probe = {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = start;
    probe.l_len = length;
    const bool held = ::fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
    ::close(fd);
    return held;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: sqlite_peer_probe DATABASE STATEMENT\n");
        return 2;
    }
    const QByteArray path = args[1].toLocal8Bit();
    // SQLite's unix locking: the shared range of the database file starts two bytes past the
    // pending byte (1 GiB); the shared-memory file's "dead man switch" byte is at 128.
    const bool dbHeld = lockHeld(path, 0x40000002, 510);
    const bool shmHeld = lockHeld(path + "-shm", 128, 1);
    std::printf("db=%s shm=%s\n", dbHeld ? "held" : "free", shmHeld ? "held" : "free");

    QString value;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("peer"));
        db.setDatabaseName(args[1]);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
        if (!db.open()) {
            std::fprintf(stderr, "%s\n", qPrintable(db.lastError().text()));
            return 1;
        }
        QSqlQuery query(db);
        if (!query.exec(args[2]) || !query.next()) {
            std::fprintf(stderr, "%s\n", qPrintable(query.lastError().text()));
            return 1;
        }
        value = query.value(0).toString();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("peer"));
    std::printf("%s\n", qPrintable(value));
    return 0;
}
