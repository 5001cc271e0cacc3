// The error of parsing or running an expression or script: the text to show with the line and
// column (1-based, within the script or expression text) where it happened.
#pragma once

#include <QString>
#include <stdexcept>

namespace vgn::report {

class ScriptError : public std::runtime_error
{
public:
    ScriptError(const QString& text, int line, int column)
        : std::runtime_error(QStringLiteral("Script, line %1, column %2: %3").arg(line).arg(column).arg(text).toStdString()),
          text_(text), line_(line), column_(column)
    {
    }
    QString text() const { return text_; }
    int line() const { return line_; }
    int column() const { return column_; }

private:
    QString text_;
    int line_;
    int column_;
};

} // namespace vgn::report
