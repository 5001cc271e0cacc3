// The error of parsing or running an expression or script: the text to show with the line and
// column (1-based, within the script or expression text) where it happened.
#pragma once

#include "base/Error.h"

namespace vgn::report {

class ScriptError : public Error
{
public:
    ScriptError(const QString& text, int line, int column)
        : Error(text, QString(), QStringLiteral("Script, line %1, column %2: %3").arg(line).arg(column).arg(text)),
          line_(line), column_(column)
    {
    }
    int line() const { return line_; }
    int column() const { return column_; }

private:
    int line_;
    int column_;
};

} // namespace vgn::report
