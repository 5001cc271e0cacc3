// A zip package built in memory with libzip, for the Office Open XML exports: parts are added
// by name and the finished archive comes back as bytes, which the exporter writes in one piece;
// a finished archive is read back part by part to check what it holds.
#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

namespace vgn::report {

class ZipPackage
{
public:
    // Parts keep the order they were added in ([Content_Types].xml first, as Office writes it).
    void add(const QString& name, const QByteArray& bytes);
    // Throws ExportError with libzip's text when the archive cannot be built.
    QByteArray finish() const;
    // The parts of a zip archive in memory, by name in archive order; throws ExportError with
    // libzip's text when the bytes are no archive or a part cannot be read.
    static std::vector<std::pair<QString, QByteArray>> read(const QByteArray& archive);

private:
    std::vector<std::pair<QString, QByteArray>> parts_;
};

} // namespace vgn::report
