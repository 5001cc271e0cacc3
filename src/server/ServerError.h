// The error of the application server: the text to show, and the driver's own text kept as
// detail when a database refused something.
#pragma once

#include "base/Error.h"

namespace vgn::server {

class ServerError : public Error
{
public:
    using Error::Error;
};

} // namespace vgn::server
