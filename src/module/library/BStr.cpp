// Length-prefixed UTF-16 strings: a 32-bit byte count, then the characters, then a zero
// character. The pointer handed out points past the count, as OLE's strings do.
#include "module/library/BStr.h"

#include <cstdlib>
#include <cstring>

namespace {

// Byte distance from the start of the allocated block to the first character; allocation, length
// lookup and release all depend on the same value.
constexpr size_t kPrefix = sizeof(uint32_t);

uint32_t* header(BSTR text) { return reinterpret_cast<uint32_t*>(reinterpret_cast<char*>(text) - kPrefix); }

} // namespace

extern "C" {

BSTR VgnBStrAllocLen(const char16_t* text, uint32_t length)
{
    // Keeps prefix, text and terminator within a 32-bit byte count: 2147483644 characters pass,
    // one more returns null before anything is allocated.
    if (length > (UINT32_MAX - kPrefix - sizeof(char16_t)) / sizeof(char16_t))
        return nullptr;
    const size_t bytes = size_t(length) * sizeof(char16_t);
    char* block = static_cast<char*>(std::malloc(kPrefix + bytes + sizeof(char16_t)));
    if (!block)
        return nullptr;
    // The stored count leaves out prefix and terminator: "ab" stores 4 in a 10-byte block.
    const uint32_t count = static_cast<uint32_t>(bytes);
    std::memcpy(block, &count, kPrefix);
    auto* chars = reinterpret_cast<char16_t*>(block + kPrefix);
    if (text)
        std::memcpy(chars, text, bytes);
    else
        std::memset(chars, 0, bytes);
    chars[length] = u'\0';
    return chars;
}

BSTR VgnBStrAlloc(const char16_t* text)
{
    uint32_t length = 0;
    if (text)
        while (text[length] != u'\0')
            ++length;
    // Null text arrives here with length 0, so it yields an allocated empty string.
    return VgnBStrAllocLen(text, length);
}

void VgnBStrFree(BSTR text)
{
    // free needs the block's start, which lies before the character pointer.
    if (text)
        std::free(header(text));
}

uint32_t VgnBStrLen(BSTR text)
{
    if (!text)
        return 0;
    uint32_t bytes;
    std::memcpy(&bytes, header(text), kPrefix);
    // Counts UTF-16 units, so a surrogate pair counts as two.
    return bytes / sizeof(char16_t);
}

} // extern "C"

namespace vgn::module {

QString fromBStr(BSTR text)
{
    if (!text)
        return QString();
    return QString::fromUtf16(text, VgnBStrLen(text));
}

BSTR toBStr(const QString& text)
{
    // Taking the length from size() carries embedded zeros across; an empty QString still
    // allocates a block the caller must free.
    return VgnBStrAllocLen(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<uint32_t>(text.size()));
}

QString fromWide(const char16_t* text)
{
    // Reads up to the first zero, as there is no prefix to consult.
    return text ? QString::fromUtf16(text) : QString();
}

} // namespace vgn::module
