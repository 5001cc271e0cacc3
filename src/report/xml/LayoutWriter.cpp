// Layout writing into one byte buffer: escaping as the format does (numeric references only),
// the root collections as elements, or left inside the root PropData when read from there and
// unchanged, so old files keep their form.
#include "report/xml/LayoutWriter.h"

#include "report/model/PropData.h"
#include "report/model/Report.h"

#include <QSaveFile>
#include <algorithm>
#include <array>
#include <stdexcept>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vgn::report {

namespace {

// Writes the non-ASCII unit at `p` (with its low surrogate when it starts a pair) as UTF-8 at
// `d`; a lone surrogate becomes U+FFFD. Returns where the bytes end and moves `p` past the unit.
char* putNonAsciiUtf8(char* d, const char16_t*& p, const char16_t* end)
{
    char32_t c = *p++;
    if (c >= 0xD800 && c <= 0xDBFF && p < end && *p >= 0xDC00 && *p <= 0xDFFF)
        c = 0x10000 + ((c - 0xD800) << 10) + (*p++ - 0xDC00);
    else if (c >= 0xD800 && c <= 0xDFFF)
        c = 0xFFFD;
    if (c < 0x800) {
        *d++ = char(0xC0 | (c >> 6));
    } else if (c < 0x10000) {
        *d++ = char(0xE0 | (c >> 12));
        *d++ = char(0x80 | ((c >> 6) & 0x3F));
    } else {
        *d++ = char(0xF0 | (c >> 18));
        *d++ = char(0x80 | ((c >> 12) & 0x3F));
        *d++ = char(0x80 | ((c >> 6) & 0x3F));
    }
    *d++ = char(0x80 | (c & 0x3F));
    return d;
}

// UTF-16 to UTF-8 straight into the output, without a temporary per piece.
void appendUtf8(QByteArray& out, QStringView s)
{
    const qsizetype start = out.size();
    out.resize(start + s.size() * 3);
    char* d = out.data() + start;
    const char16_t* p = s.utf16();
    const char16_t* end = p + s.size();
    while (p < end) {
        if (*p < 0x80)
            *d++ = char(*p++);
        else
            d = putNonAsciiUtf8(d, p, end);
    }
    out.resize(d - out.data());
}

// What each ASCII character needs in an attribute value: nothing, a numeric reference,
// dropping (other control characters cannot stand in XML 1.0) or the layout's separator.
enum class AsciiNeed : char { Plain, Reference, Drop, Separator };

constexpr std::array<AsciiNeed, 128> asciiNeeds()
{
    std::array<AsciiNeed, 128> t{};
    for (int c = 0; c < 0x20; ++c)
        t[size_t(c)] = AsciiNeed::Drop;
    for (char c : {'&', '"', '<', '>', '\r', '\n', '\t'})
        t[size_t(c)] = AsciiNeed::Reference;
    t['.'] = AsciiNeed::Separator;
    return t;
}

constexpr std::array<AsciiNeed, 128> asciiNeed = asciiNeeds();

const char* referenceFor(char16_t c)
{
    switch (c) {
    case '&': return "&#38;";
    case '"': return "&#34;";
    case '<': return "&#60;";
    case '>': return "&#62;";
    case '\r': return "&#13;";
    case '\n': return "&#10;";
    default: return "&#9;";
    }
}

constexpr qsizetype kPlainBlock = 16;

// Copies the blocks of 16 characters from `p` on that need nothing (printable ASCII other
// than the referenced ones, and '.' when the layout's separator replaces it) as one byte
// each, and returns where the first other block starts. Pictures are long hex texts: their
// characters are checked and narrowed 16 at a time.
const char16_t* copyPlainBlocks(const char16_t* p, const char16_t* end, char* d, bool dotChanges)
{
#if defined(__SSE2__)
    const __m128i below = _mm_set1_epi16(0x1F), above = _mm_set1_epi16(0x7F);
    const __m128i quote = _mm_set1_epi16('"'), amp = _mm_set1_epi16('&'), lt = _mm_set1_epi16('<'),
                  gt = _mm_set1_epi16('>'), dot = _mm_set1_epi16(dotChanges ? '.' : '"');
    // Signed comparisons: units from 0x8000 up are negative and fall below the range too.
    const auto plain = [&](__m128i v) {
        const __m128i inRange = _mm_and_si128(_mm_cmpgt_epi16(v, below), _mm_cmplt_epi16(v, above));
        const __m128i special =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(v, quote), _mm_cmpeq_epi16(v, amp)),
                         _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(v, lt), _mm_cmpeq_epi16(v, gt)),
                                      _mm_cmpeq_epi16(v, dot)));
        return _mm_andnot_si128(special, inRange);
    };
    while (end - p >= kPlainBlock) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8));
        if (_mm_movemask_epi8(_mm_and_si128(plain(a), plain(b))) != 0xFFFF)
            break;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_packus_epi16(a, b));
        p += kPlainBlock;
        d += kPlainBlock;
    }
#else
    Q_UNUSED(end);
    Q_UNUSED(d);
    Q_UNUSED(dotChanges);
#endif
    return p;
}

// Escapes and converts in one pass: plain ASCII, which is nearly every character of a layout
// (pictures are hex text), is copied a character at a time into room reserved up front.
void appendEscaped(QByteArray& out, const QString& value, bool numeric, QChar separator)
{
    const char16_t* p = reinterpret_cast<const char16_t*>(value.utf16());
    const char16_t* end = p + value.size();
    const char dot = numeric && separator != QLatin1Char('.') ? char(separator.unicode()) : '.';
    while (p < end) {
        const qsizetype start = out.size();
        // A reference is at most 5 bytes and a UTF-16 unit at most 3 of UTF-8: room for the
        // next chunk of up to 4096 units whatever they hold.
        const qsizetype chunk = std::min<qsizetype>(end - p, 4096);
        out.resize(start + chunk * 5);
        char* d = out.data() + start;
        const char16_t* chunkEnd = p + chunk;
        while (p < chunkEnd) {
            const char16_t* const plainEnd = copyPlainBlocks(p, chunkEnd, d, dot != '.');
            d += plainEnd - p;
            p = plainEnd;
            // The characters after the plain blocks one at a time, up to a block's worth,
            // before the blocks are tried again.
            const char16_t* const oneByOneEnd = chunkEnd - p > kPlainBlock ? p + kPlainBlock : chunkEnd;
            while (p < oneByOneEnd) {
                const char16_t c = *p;
                if (c < 0x80) {
                    ++p;
                    switch (asciiNeed[c]) {
                    case AsciiNeed::Plain: *d++ = char(c); break;
                    case AsciiNeed::Separator: *d++ = dot; break;
                    case AsciiNeed::Drop: break;
                    case AsciiNeed::Reference: {
                        const char* ref = referenceFor(c);
                        while (*ref)
                            *d++ = *ref++;
                        break;
                    }
                    }
                    continue;
                }
                // Anything else as UTF-8 (a pair past the chunk's end still fits: 5 bytes a unit
                // were reserved and a pair takes 4).
                d = putNonAsciiUtf8(d, p, end);
            }
        }
        out.resize(d - out.data());
    }
}

void appendAttributes(QByteArray& out, const PropertyList& props, QChar separator)
{
    for (const Property& p : props.items()) {
        out.append(' ');
        appendUtf8(out, p.name);
        out.append("=\"");
        appendEscaped(out, p.value, p.numeric, separator);
        out.append('"');
    }
}

void indent(QByteArray& out, int depth)
{
    out.append(qsizetype(depth * 2), ' ');
}

void appendItems(QByteArray& out, const char* tag, const std::vector<const PropertyList*>& items, QChar sep,
                 bool inlined)
{
    if (!inlined)
        indent(out, 1);
    out.append('<').append(tag).append(inlined ? ">" : ">\n");
    for (const PropertyList* item : items) {
        if (!inlined)
            indent(out, 2);
        out.append("<item");
        appendAttributes(out, *item, sep);
        out.append(inlined ? "/>" : "/>\n");
    }
    if (!inlined)
        indent(out, 1);
    out.append("</").append(tag).append(inlined ? ">" : ">\n");
}

// depth < 0 writes inline, without line breaks or indentation: inside an element that has text
// content, where added whitespace would become part of that text.
void appendComponent(QByteArray& out, const ReportComponent& c, int depth, QChar sep)
{
    const bool inlined = depth < 0;
    if (!inlined)
        indent(out, depth);
    out.append('<');
    const QByteArray tag = c.className().toUtf8();
    out.append(tag);
    appendAttributes(out, c.properties(), sep);
    if (c.children().empty() && c.elementText().isEmpty()) {
        out.append(inlined ? "/>" : "/>\n");
        return;
    }
    out.append('>');
    if (!c.elementText().isEmpty() || inlined) {
        appendEscaped(out, c.elementText(), false, sep);
        for (const auto& child : c.children())
            appendComponent(out, *child, -1, sep);
    } else {
        out.append('\n');
        for (const auto& child : c.children())
            appendComponent(out, *child, depth + 1, sep);
        indent(out, depth);
    }
    out.append("</").append(tag).append(inlined ? ">" : ">\n");
}

// About the bytes a component's attributes, text and children take when written, so that
// the output is reserved once (the rare text beyond ASCII, which takes more, grows it).
qsizetype writtenSize(const ReportComponent& c, int depth)
{
    qsizetype n = 2 * c.className().size() + 2 * depth + 8 + c.elementText().size();
    for (const Property& p : c.properties().items())
        n += p.name.size() + p.value.size() + 4;
    for (const auto& child : c.children())
        n += writtenSize(*child, depth + 1);
    return n;
}

} // namespace

QByteArray LayoutWriter::write(const Report& report) const
{
    const QChar sep = report.decimalSeparator();
    QByteArray out;
    out.reserve(writtenSize(report, 0) + 4096);
    out.append("<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\n");

    const Report::LegacyCollections& legacy = report.legacyCollections();
    const bool keepLegacy = legacy.inPropData && legacy.dataSets.sameEntries(report.dataSets())
                            && legacy.variables.sameAs(report.variables());
    PropertyList rootProps = report.properties();
    if (legacy.inPropData && !keepLegacy) {
        // The lists changed: they move to elements, and the root PropData keeps its other entries.
        std::vector<PropDataEntry> kept;
        for (PropDataEntry& e : PropData::entries(PropData::fromHex(rootProps.value(u"PropData"))))
            if (e.name != "Datasets" && e.name != "Variables")
                kept.push_back(std::move(e));
        if (kept.empty())
            rootProps.remove(u"PropData");
        else
            rootProps.set(QStringLiteral("PropData"), PropData::toHex(PropData::encode(kept)));
    }

    out.append('<');
    const QByteArray rootTag = report.className().toUtf8();
    out.append(rootTag);
    appendAttributes(out, rootProps, sep);
    // A root with text content is written without added whitespace, which would join its text.
    const bool rootText = !report.elementText().isEmpty();
    out.append(rootText ? ">" : ">\n");
    if (!keepLegacy) {
        if (report.dataSets().size() > 0) {
            std::vector<const PropertyList*> items;
            for (const ReportDataSetEntry& e : report.dataSets().entries())
                items.push_back(&e.attributes);
            appendItems(out, "Datasets", items, sep, rootText);
        }
        if (report.variables().size() > 0) {
            std::vector<const PropertyList*> items;
            for (const ReportVariable& v : report.variables().items())
                items.push_back(&v.attributes);
            appendItems(out, "Variables", items, sep, rootText);
        }
    }
    if (rootText)
        appendEscaped(out, report.elementText(), false, sep);
    for (const auto& child : report.children())
        appendComponent(out, *child, rootText ? -1 : 1, sep);
    out.append("</").append(rootTag).append(">\n");
    return out;
}

void LayoutWriter::write(const Report& report, QIODevice& device) const
{
    const QByteArray bytes = write(report);
    if (device.write(bytes) != bytes.size())
        throw std::runtime_error(
            QStringLiteral("Layout: cannot write the layout: %1").arg(device.errorString()).toStdString());
}

void LayoutWriter::writeFile(const Report& report, const QString& path) const
{
    const QByteArray bytes = write(report);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error(
            QStringLiteral("Layout: cannot create %1: %2").arg(path, file.errorString()).toStdString());
    // Flushed first: QSaveFile's commit does not see a buffer that fails to reach the disk.
    if (file.write(bytes) != bytes.size() || !file.flush() || !file.commit())
        throw std::runtime_error(
            QStringLiteral("Layout: cannot write %1: %2").arg(path, file.errorString()).toStdString());
}

} // namespace vgn::report
