// Errors of page preparation: the text to show names the band, the row and the dataset where
// preparation stopped. A cancelled preparation is its own kind, so callers can stay quiet on it.
#pragma once

#include "base/Error.h"

namespace vgn::report {

class PreparationError : public Error
{
public:
    using Error::Error;
};

class PreparationCancelled : public PreparationError
{
public:
    PreparationCancelled() : PreparationError(QStringLiteral("Report preparation cancelled")) {}
};

} // namespace vgn::report
