// The error raised by the amount writer (UMontoEscrito): a value it cannot write in
// words, a cents format it cannot apply, a character it cannot spell. what() is the
// text to show.
#pragma once

#include "base/Error.h"

namespace vgn::module {

class MontoError : public Error
{
public:
    using Error::Error;
};

} // namespace vgn::module
