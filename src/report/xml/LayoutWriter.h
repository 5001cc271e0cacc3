// Writes a Report as a .fr3 layout: UTF-8, two-space indentation, attributes in their order,
// numeric character references for line breaks, quotes and angle brackets, floats with the
// layout's decimal separator, and no default values (typed setters remove them).
#pragma once

#include <QByteArray>
#include <QString>

class QIODevice;

namespace vgn::report {

class Report;

class LayoutWriter
{
public:
    QByteArray write(const Report& report) const;
    // Throws std::runtime_error when the device does not take all bytes.
    void write(const Report& report, QIODevice& device) const;
    // Writes through a temporary file renamed over the target, so no partial file is left.
    void writeFile(const Report& report, const QString& path) const;
};

} // namespace vgn::report
