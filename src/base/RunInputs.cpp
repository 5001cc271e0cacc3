/*
 * Keeps one process-wide list of the files a command reads and tells whether an output path, or
 * standard output, is one of them. Entries are recorded only while a Scope is open, and closing
 * the last Scope empties the list. One mutex guards both the list and the scope count.
 */
#include "base/RunInputs.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>

#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace vgn {

namespace {

struct Input
{
    QString given;
    QString absolutePath; // with its folder resolved, for files that do not exist yet
    dev_t device = 0;
    ino_t inode = 0;
    bool exists = false;
};

QMutex mutex;
int openScopes = 0; // guarded by mutex
std::vector<Input>& inputs()
{
    static std::vector<Input> list;
    return list;
}

Input identify(const QString& path)
{
    Input input;
    input.given = path;
    const QFileInfo info(path);
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    // Only the folder's links are resolved, not the last name: if /tmp/in links to /data,
    // /tmp/in/a.csv becomes /data/a.csv even before a.csv exists.
    input.absolutePath = QDir::cleanPath((folder.isEmpty() ? info.absolutePath() : folder) + QLatin1Char('/') + info.fileName());
    struct stat st {};
    // stat follows links, so a symbolic or hard link gets the same device and inode as the file it
    // leads to.
    if (::stat(QFile::encodeName(path).constData(), &st) == 0) {
        input.exists = true;
        input.device = st.st_dev;
        input.inode = st.st_ino;
    }
    return input;
}

bool same(const Input& a, const Input& b)
{
    if (a.exists && b.exists)
        return a.device == b.device && a.inode == b.inode;
    return a.absolutePath == b.absolutePath;
}

} // namespace

RunInputs::Scope::Scope()
{
    const QMutexLocker lock(&mutex);
    ++openScopes;
}

RunInputs::Scope::~Scope()
{
    const QMutexLocker lock(&mutex);
    if (--openScopes == 0)
        inputs().clear();
}

QString RunInputs::findStandardOutput()
{
    struct stat st {};
    // Only output redirected to a regular file can be an input; a terminal or pipe ends here.
    if (::fstat(STDOUT_FILENO, &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    const QMutexLocker lock(&mutex);
    for (const Input& known : inputs()) {
        const Input now = known.exists ? known : identify(known.given);
        if (now.exists && now.device == st.st_dev && now.inode == st.st_ino)
            return known.given;
    }
    return {};
}

void RunInputs::add(const QString& path)
{
    if (path.trimmed().isEmpty() || path == QLatin1String("-"))
        return;
    const Input input = identify(path);
    const QMutexLocker lock(&mutex);
    if (openScopes == 0)
        return;
    // An entry made before the file existed does not count as a duplicate, so the file is added
    // again with its inode.
    for (const Input& known : inputs())
        if (same(known, input) && known.exists == input.exists)
            return;
    inputs().push_back(input);
}

void RunInputs::addDatabase(const QString& path)
{
    for (const char* suffix : {"", "-journal", "-wal", "-shm"})
        add(path + QLatin1String(suffix));
}

QString RunInputs::find(const QString& path)
{
    if (path.trimmed().isEmpty() || path == QLatin1String("-"))
        return {};
    const Input output = identify(path);
    const QMutexLocker lock(&mutex);
    for (const Input& known : inputs()) {
        // A file that came into being since it was registered (a journal) is compared as it is now.
        const Input now = known.exists ? known : identify(known.given);
        // The path is compared as well because a file replaced by a rename has a new inode under
        // the same name.
        if (same(now, output) || now.absolutePath == output.absolutePath)
            return known.given;
    }
    return {};
}

} // namespace vgn
