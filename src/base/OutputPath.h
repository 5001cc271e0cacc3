// Where a command or an export writes what it made. "-" is standard output. A path that
// exists must be a regular file (or a link to one): a device, a FIFO, a folder or a link
// to any of them is refused before anything is written. A file is written whole or not
// at all: through a temporary file in the same folder, renamed over the target once
// complete, so a failure leaves the old file as it was. A file the command reads (RunInputs)
// is never an output: refused when the path is checked and again before it is written.
#pragma once

#include <QByteArray>
#include <QString>

namespace vgn {

class OutputPath
{
public:
    // Throws vgn::Error when the path cannot be an output.
    explicit OutputPath(const QString& path);

    bool isStandardOutput() const { return standardOutput_; }
    // The file actually written (a link's target); empty for standard output.
    const QString& target() const { return target_; }
    const QString& given() const { return given_; }

    // Writes all of `bytes`; throws vgn::Error naming the path when it cannot.
    void write(const QByteArray& bytes) const;

    // Throws vgn::Error unless `path` may be written as an output.
    static void check(const QString& path) { OutputPath{path}; }
    static void writeFile(const QString& path, const QByteArray& bytes) { OutputPath(path).write(bytes); }

private:
    static void refuseInput(const QString& path);

    QString given_;
    QString target_;
    bool standardOutput_ = false;
};

} // namespace vgn
