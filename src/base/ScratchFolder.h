// Where this process keeps its temporary files: one folder of its own in the system's
// temporary folder, which every temporary folder of an export is made in. It goes when the
// process ends: at a normal exit (and each temporary folder already at the end of its scope,
// also when an exception unwinds), and when SIGINT, SIGTERM or SIGHUP ends it, the signal's
// own effect following once the folder is gone. A SIGKILL cannot be seen by the process: the
// folder it leaves is removed by the next process that makes its own.
#pragma once

#include <QString>

namespace vgn {

class ScratchFolder
{
public:
    // The process's folder, made on first use (with the signal watch set up then); empty
    // when the system's temporary folder cannot take one.
    static QString path();
    // A template for QTemporaryDir or QTemporaryFile inside it: "<path>/<name>-XXXXXX".
    static QString templateFor(const QString& name);
};

} // namespace vgn
