// An edit the designer refuses (a name already taken, a value that is not a number): the text
// to show; the layout is left as it was.
#pragma once

#include "base/Error.h"

namespace vgn::report {

class DesignerError : public Error
{
public:
    using Error::Error;
};

} // namespace vgn::report
