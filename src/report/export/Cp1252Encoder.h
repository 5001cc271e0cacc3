// Windows-1252 ("ANSI" on Western Windows) encoding, which Qt 6.4's QStringConverter lacks:
// Latin-1 plus the 27 characters Windows puts at 0x80-0x9F. Characters it cannot hold become '?'.
#pragma once

#include <QByteArray>
#include <QString>

namespace vgn::report {

class Cp1252Encoder
{
public:
    static QByteArray encode(QStringView text);
    static QString decode(const QByteArray& bytes);
    // Whether the character has a Windows-1252 byte.
    static bool canEncode(char32_t c);
};

} // namespace vgn::report
