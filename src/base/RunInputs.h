// The files this process reads as a run's inputs: layouts (with the parents they inherit),
// CSV data and the database with its journal files. An output must never be one of them:
// writing it would replace what the run is still reading, or the database under its own
// connection. OutputPath asks here; InputFile registers what it reads, the commands register
// the database and the inputs they name before their output is checked.
#pragma once

#include <QString>

namespace vgn {

class RunInputs
{
public:
    // The inputs of one command: recorded from its start, forgotten at its end.
    class Scope
    {
    public:
        Scope();
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
    };

    // Records `path` (nothing for "-" or an empty path, or outside a Scope). A file that exists is matched by
    // device and inode, so another name for it (a link, "./", "..") is found too; one that
    // does not exist yet by its absolute path.
    static void add(const QString& path);
    // An SQLite database file with the journal, write-ahead log and shared memory beside it.
    static void addDatabase(const QString& path);
    // The input `path` is (as it was given), or an empty string when it is none.
    static QString find(const QString& path);
    // The same for the file standard output is (a shell's "> file" or ">> file"); empty when
    // it is no regular file or none of the inputs.
    static QString findStandardOutput();
};

} // namespace vgn
