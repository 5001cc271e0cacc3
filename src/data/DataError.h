// Errors of the data components: a refusal whose text is shown to the user, or a
// misuse by calling code, whose text names the class and the method.
#pragma once

#include "base/Error.h"

namespace vgn::data {

class DataError : public Error
{
public:
    using Error::Error;
};

} // namespace vgn::data
