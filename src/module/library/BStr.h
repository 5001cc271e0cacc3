// The module's OLE-style wide string: a length-prefixed UTF-16 text whose pointer points
// at the first character, with a terminating zero after the last. Hosts allocate and free
// them through the exported functions, so both sides use the same allocator.
#pragma once

#include <QString>
#include <cstdint>

#if defined(__GNUC__)
#define VGN_EXPORT __attribute__((visibility("default")))
#else
#define VGN_EXPORT
#endif

using BSTR = char16_t*;

extern "C" {
// A new string holding `length` characters of `text` (text may be null: zeros). Null on
// exhausted memory.
VGN_EXPORT BSTR VgnBStrAllocLen(const char16_t* text, uint32_t length);
// A new string holding the zero-terminated `text` (null gives an empty string).
VGN_EXPORT BSTR VgnBStrAlloc(const char16_t* text);
// Frees a string made by the functions above; null is accepted.
VGN_EXPORT void VgnBStrFree(BSTR text);
// The number of characters (the length prefix); 0 for null.
VGN_EXPORT uint32_t VgnBStrLen(BSTR text);
}

namespace vgn::module {

// A BSTR's text; null reads as empty. Embedded zeros are kept.
QString fromBStr(BSTR text);
// A new BSTR with `text`; the caller owns it.
BSTR toBStr(const QString& text);
// A zero-terminated UTF-16 text, read during the call only; null reads as empty.
QString fromWide(const char16_t* text);

} // namespace vgn::module
