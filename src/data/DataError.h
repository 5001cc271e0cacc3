// Errors of the data components: a refusal whose text is shown to the user, or a
// misuse by calling code, whose text names the class and the method.
#pragma once

#include <QString>
#include <stdexcept>

namespace vgn::data {

class DataError : public std::runtime_error
{
public:
    explicit DataError(const QString& text) : std::runtime_error(text.toStdString()), text_(text) {}
    QString text() const { return text_; }

private:
    QString text_;
};

} // namespace vgn::data
