// The table of the 0x80-0x9F range; 0x81, 0x8D, 0x8F, 0x90 and 0x9D are unassigned.
#include "report/export/Cp1252Encoder.h"

#include <QList>

namespace vgn::report {

namespace {

// Maps characters to Windows-1252 bytes and back with one 32-entry table, indexed by the byte
// minus 0x80, in which 0 marks a byte without a character. byteFor() does the lookup for
// canEncode() and encode(), while decode() reads the table directly.
constexpr char16_t high[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

int byteFor(char32_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return int(c);
    // A match at index 22 gives byte 0x80 + 22 = 0x96.
    for (int i = 0; i < 32; ++i)
        if (high[i] && high[i] == c)
            return 0x80 + i;
    return -1;
}

} // namespace

bool Cp1252Encoder::canEncode(char32_t c)
{
    return byteFor(c) >= 0;
}

QByteArray Cp1252Encoder::encode(QStringView text)
{
    QByteArray out;
    out.reserve(text.size());
    // UCS-4 makes a surrogate pair one character, so it becomes one '?', not two.
    for (char32_t c : text.toUcs4()) {
        const int b = byteFor(c);
        out += char(b >= 0 ? b : '?');
    }
    return out;
}

QString Cp1252Encoder::decode(const QByteArray& bytes)
{
    QString out;
    out.reserve(bytes.size());
    for (char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        // Bytes outside this range equal their code points.
        if (b >= 0x80 && b < 0xA0)
            out += high[b - 0x80] ? QChar(high[b - 0x80]) : QChar(0xFFFD);
        else
            out += QChar(b);
    }
    return out;
}

} // namespace vgn::report
