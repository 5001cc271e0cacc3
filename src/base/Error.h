// The one error base of the project: the text to show to the user and, apart from it, the
// detail a support person needs (a driver's message, a file name, a position). Each layer
// has its own thin kinds so callers can tell a refused post from a broken layout; all of
// them are caught as vgn::Error where only the text matters.
#pragma once

#include <QString>
#include <stdexcept>

namespace vgn {

class Error : public std::runtime_error
{
public:
    explicit Error(const QString& text, const QString& detail = QString());

    QString text() const { return text_; }
    QString detail() const { return detail_; }

protected:
    // For kinds whose what() is composed differently (with a position, say).
    Error(const QString& text, const QString& detail, const QString& whatText);

private:
    QString text_;
    QString detail_;
};

// The text and detail joined the way logs and one-line messages show them.
QString composeErrorText(const QString& text, const QString& detail);

} // namespace vgn
