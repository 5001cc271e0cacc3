// The error raised by the amount writer (UMontoEscrito): a value it cannot write in
// words, a cents format it cannot apply, a character it cannot spell. what() is the
// text to show.
#pragma once

#include <QString>
#include <stdexcept>

namespace vgn::module {

class MontoError : public std::runtime_error
{
public:
    explicit MontoError(const QString& text) : std::runtime_error(text.toStdString()) {}
};

} // namespace vgn::module
