// The error of reading a layout: the text to show, with the line and column where reading
// stopped (0 when the problem is not tied to a place, such as an empty file).
#pragma once

#include "base/Error.h"

namespace vgn::report {

class LayoutError : public Error
{
public:
    LayoutError(const QString& text, qint64 line = 0, qint64 column = 0)
        : Error(text, QString(), compose(text, line, column)), line_(line), column_(column)
    {
    }
    qint64 line() const { return line_; }
    qint64 column() const { return column_; }

private:
    static QString compose(const QString& text, qint64 line, qint64 column)
    {
        if (line <= 0)
            return QStringLiteral("Layout: %1").arg(text);
        return QStringLiteral("Layout, line %1, column %2: %3").arg(line).arg(column).arg(text);
    }
    qint64 line_;
    qint64 column_;
};

} // namespace vgn::report
