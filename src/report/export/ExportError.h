// The error of an export: the text to show (what could not be written and why). An export that
// fails leaves no file behind: every exporter writes through a temporary file.
#pragma once

#include <QString>
#include <stdexcept>

namespace vgn::report {

class ExportError : public std::runtime_error
{
public:
    explicit ExportError(const QString& text) : std::runtime_error(text.toStdString()) {}
};

} // namespace vgn::report
