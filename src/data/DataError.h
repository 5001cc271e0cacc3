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

// A change the server has written for good, after which the list (or what the change's
// events read) could not be brought up to date: the person must not take it for lost.
class NotRefreshedError : public DataError
{
public:
    explicit NotRefreshedError(const QString& cause)
        : DataError(QStringLiteral("Los cambios quedaron grabados, pero la lista no se pudo actualizar"), cause)
    {
    }
};

} // namespace vgn::data
