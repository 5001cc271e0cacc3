// The error of an export: the text to show (what could not be written and why). An export that
// fails leaves no file behind: every exporter writes through a temporary file.
#pragma once

#include "base/Error.h"

namespace vgn::report {

class ExportError : public Error
{
public:
    using Error::Error;
};

} // namespace vgn::report
