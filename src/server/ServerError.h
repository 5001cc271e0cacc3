// The one error type of the application server: the text to show, and the driver's
// own text kept as detail when a database refused something.
#pragma once

#include <QString>
#include <stdexcept>

namespace vgn::server {

class ServerError : public std::runtime_error
{
public:
    explicit ServerError(const QString& text, const QString& detail = QString())
        : std::runtime_error(compose(text, detail).toStdString()), text_(text), detail_(detail)
    {
    }
    QString text() const { return text_; }
    QString detail() const { return detail_; }

private:
    static QString compose(const QString& text, const QString& detail)
    {
        return detail.isEmpty() ? text : text + QStringLiteral(": ") + detail;
    }
    QString text_;
    QString detail_;
};

} // namespace vgn::server
