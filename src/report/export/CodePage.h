// Text to and from a named code page through ICU's converters ("windows-1252" for the ANSI
// code page of Western Windows, "IBM850" for dot-matrix printers, "UTF-8" ...). A character the
// code page lacks becomes '?'; an unknown code page name is an ExportError.
#pragma once

#include <QByteArray>
#include <QString>

namespace vgn::report {

class CodePage
{
public:
    static QByteArray encode(QStringView text, const QString& codePage);
    static QString decode(const QByteArray& bytes, const QString& codePage);
    // Whether ICU knows the name (or one of its aliases).
    static bool isKnown(const QString& codePage);
};

} // namespace vgn::report
