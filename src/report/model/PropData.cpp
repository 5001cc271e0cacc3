// Decoding and encoding of Delphi filer streams, bounded so that hostile blobs fail cleanly.
#include "report/model/PropData.h"

#include <QStringDecoder>
#include <array>
#include <cstring>

namespace vgn::report {

namespace {

// readValue() calls itself for lists and collections, so this limit bounds the stack that a nested
// blob can use.
constexpr int maxDepth = 64;

// Forward-only reader over a byte array. Reads check the remaining length before they advance and
// throw PropDataError when it is too short. It holds a reference, so the array must outlive the
// cursor.
class Cursor
{
public:
    explicit Cursor(const QByteArray& b) : b_(b) {}
    bool atEnd() const { return pos_ >= b_.size(); }
    qsizetype pos() const { return pos_; }
    quint8 byte()
    {
        need(1);
        return quint8(b_[pos_++]);
    }
    // The length is 64 bits wide so that an unsigned 32-bit length from the stream cannot turn
    // negative on the way in. The check has to come before mid(), which would silently return
    // fewer bytes at the end of the data.
    QByteArray bytes(qint64 n)
    {
        if (n < 0)
            throw PropDataError("PropData: negative length");
        need(n);
        QByteArray out = b_.mid(pos_, qsizetype(n));
        pos_ += qsizetype(n);
        return out;
    }
    // The low byte comes first: 2C 01 00 00 gives 0x12C, which is 300.
    quint32 u32()
    {
        const QByteArray b = bytes(4);
        return quint32(quint8(b[0])) | quint32(quint8(b[1])) << 8 | quint32(quint8(b[2])) << 16
               | quint32(quint8(b[3])) << 24;
    }
    // Reads a signed integer of n bytes, low byte first, for n from 1 to 8. The loop runs from the
    // last byte down, so the highest byte is shifted in first.
    qint64 le(int n)
    {
        const QByteArray b = bytes(n);
        quint64 v = 0;
        for (int i = n - 1; i >= 0; --i)
            v = v << 8 | quint8(b[i]);
        // Extends the sign to 64 bits: the single byte FE has its top bit set and becomes -2,
        // while 7E stays 126. Eight bytes need no extension, and the test for n also avoids a
        // shift by 64, which is undefined.
        if (n < 8 && (v >> (n * 8 - 1)) & 1)
            v |= ~quint64(0) << (n * 8);
        return qint64(v);
    }
    QByteArray shortString() { return bytes(byte()); }

private:
    void need(qint64 n) const
    {
        // Compares with what is left instead of adding n to the position, so a huge length cannot
        // overflow the sum.
        if (n > b_.size() - pos_)
            throw PropDataError("PropData: stream ends inside a value");
    }
    const QByteArray& b_;
    qsizetype pos_ = 0;
};

// Bytes that are valid UTF-8 are taken as such; anything else is read as Latin-1, which has a
// character for every byte and cannot fail. A lone E9 is not valid UTF-8 and becomes "é".
QString ansi(const QByteArray& b)
{
    // Stateless makes a sequence cut off at the end count as an error instead of being held for a
    // next call. hasError() has a meaning only after the conversion on the next line has run.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString s = utf8(b);
    if (!utf8.hasError())
        return s;
    return QString::fromLatin1(b);
}

void skipValue(Cursor& c, int depth);

// Reads the payload of a value whose type byte the caller has already consumed, and leaves the
// cursor just behind it. An unknown type must throw: its length is not known, so nothing after it
// could be located.
PropValue readValue(Cursor& c, quint8 type, int depth)
{
    if (depth > maxDepth)
        throw PropDataError("PropData: nesting too deep");
    PropValue v;
    switch (type) {
    case 0x00: return v;
    case 0x01:
        v.type = PropValue::Type::List;
        // A zero type byte closes the list, so 01 02 05 00 is a list holding the integer 5.
        for (quint8 t = c.byte(); t != 0; t = c.byte())
            v.items.push_back(readValue(c, t, depth + 1));
        return v;
    case 0x02: v.type = PropValue::Type::Integer; v.integer = c.le(1); return v;
    case 0x03: v.type = PropValue::Type::Integer; v.integer = c.le(2); return v;
    case 0x04: v.type = PropValue::Type::Integer; v.integer = c.le(4); return v;
    case 0x13: v.type = PropValue::Type::Integer; v.integer = c.le(8); return v;
    case 0x05: {
        // 80-bit extended: kept as its nearest double.
        const QByteArray b = c.bytes(10);
        // The lower eight bytes are the mantissa with its leading 1 bit stored; the upper two hold
        // the sign and a 15-bit exponent biased by 16383. For 1.0 the mantissa is 2^63 and the
        // exponent 16383, so ldexp scales by 2^-63 and gives 1.
        quint64 mant = 0;
        for (int i = 7; i >= 0; --i)
            mant = mant << 8 | quint8(b[i]);
        const int exp = (quint8(b[9]) & 0x7F) << 8 | quint8(b[8]);
        const bool neg = quint8(b[9]) & 0x80;
        v.type = PropValue::Type::Float;
        v.real = mant == 0 ? 0.0 : std::ldexp(double(mant), exp - 16383 - 63) * (neg ? -1 : 1);
        return v;
    }
    case 0x0F: {
        const qint64 bits = c.le(4);
        float f;
        // The cast drops the sign extension le() added, which leaves the four original bytes to be
        // copied as a float.
        const quint32 u = quint32(bits);
        std::memcpy(&f, &u, 4);
        v.type = PropValue::Type::Float;
        v.real = f;
        return v;
    }
    case 0x10: case 0x11: {
        const qint64 bits = c.le(8);
        v.type = PropValue::Type::Float;
        if (type == 0x10) {
            // Fixed-point number in ten-thousandths: 12345 is 1.2345. The other type, 0x11, holds
            // the bits of a double as they are.
            v.real = double(bits) / 10000.0;
        } else {
            std::memcpy(&v.real, &bits, 8);
        }
        return v;
    }
    case 0x06: v.type = PropValue::Type::String; v.text = ansi(c.shortString()); return v;
    case 0x07: v.type = PropValue::Type::Ident; v.text = QString::fromLatin1(c.shortString()); return v;
    case 0x08: v.type = PropValue::Type::Boolean; v.integer = 0; return v;
    case 0x09: v.type = PropValue::Type::Boolean; v.integer = 1; return v;
    case 0x0A: v.type = PropValue::Type::Binary; v.binary = c.bytes(c.u32()); return v;
    case 0x0B:
        v.type = PropValue::Type::Set;
        // An empty name, a single 00 byte, ends the set.
        for (QByteArray n = c.shortString(); !n.isEmpty(); n = c.shortString())
            v.names.push_back(QString::fromLatin1(n));
        return v;
    case 0x0C: v.type = PropValue::Type::String; v.text = ansi(c.bytes(c.u32())); return v;
    case 0x0D: return v;
    case 0x0E:
        v.type = PropValue::Type::Collection;
        for (quint8 t = c.byte(); t != 0; t = c.byte()) {
            // The order number is read only to step over it; the byte after it must then be the 01
            // that opens the item.
            if (t == 0x02 || t == 0x03 || t == 0x04) { // optional item order
                c.le(t == 0x02 ? 1 : t == 0x03 ? 2 : 4);
                t = c.byte();
            }
            if (t != 0x01)
                throw PropDataError("PropData: malformed collection item");
            PropValue item;
            item.type = PropValue::Type::List;
            // Names and values are appended in pairs, so names[i] belongs to items[i];
            // attributeItems() relies on this. An empty name closes the item.
            for (QByteArray n = c.shortString(); !n.isEmpty(); n = c.shortString()) {
                item.names.push_back(QString::fromLatin1(n));
                item.items.push_back(readValue(c, c.byte(), depth + 1));
            }
            v.items.push_back(std::move(item));
        }
        return v;
    case 0x12: {
        const quint32 n = c.u32();
        // The length counts UTF-16 units, not bytes: 3 means 6 bytes. The doubling is done in 64
        // bits so it cannot wrap.
        if (n > 0x3FFFFFFF)
            throw PropDataError("PropData: string too long");
        const QByteArray b = c.bytes(qint64(n) * 2);
        v.type = PropValue::Type::String;
        v.text = QString(reinterpret_cast<const QChar*>(b.constData()), qsizetype(n));
        return v;
    }
    case 0x14: v.type = PropValue::Type::String; v.text = QString::fromUtf8(c.bytes(c.u32())); return v;
    default:
        throw PropDataError(QStringLiteral("PropData: unknown value type %1").arg(type).toStdString());
    }
}

// Parses the value in full and discards it, since a value's length is known only once it has been
// read. Its effect is the cursor's new position, so damage inside a skipped value throws here too.
void skipValue(Cursor& c, int depth)
{
    readValue(c, c.byte(), depth);
}

// Up to 255 bytes go out with a one-byte length, longer strings with a four-byte one: 300 bytes
// start 0C 2C 01 00 00. readValue() gives a String for both forms.
void putLString(QByteArray& out, const QByteArray& bytes)
{
    if (bytes.size() < 256) { // vaString, as current files write short items
        out.append(char(0x06));
        out.append(char(bytes.size()));
        out.append(bytes);
        return;
    }
    out.append(char(0x0C));
    const quint32 n = quint32(bytes.size());
    for (int i = 0; i < 4; ++i)
        out.append(char((n >> (8 * i)) & 0xFF));
    out.append(bytes);
}

// Replaces character references in a single pass. The result is not scanned again, so "&amp;lt;"
// becomes "&lt;" and not "<". A reference that is not recognised stays in the text as written.
QString unescape(QStringView v)
{
    QString out;
    out.reserve(v.size());
    for (qsizetype i = 0; i < v.size(); ++i) {
        if (v[i] == QLatin1Char('&')) {
            const qsizetype semi = v.indexOf(QLatin1Char(';'), i);
            // Also false when there is no semicolon, where indexOf gives -1, and for the empty
            // "&;".
            if (semi > i + 1) {
                const QStringView ent = v.mid(i + 1, semi - i - 1);
                bool ok = false;
                uint code = 0;
                if (ent.startsWith(QLatin1Char('#')))
                    code = ent.size() > 1 && (ent[1] == QLatin1Char('x') || ent[1] == QLatin1Char('X'))
                               ? ent.mid(2).toUInt(&ok, 16)
                               : ent.mid(1).toUInt(&ok, 10);
                else if (ent == u"quot") { code = '"'; ok = true; }
                else if (ent == u"amp") { code = '&'; ok = true; }
                else if (ent == u"lt") { code = '<'; ok = true; }
                else if (ent == u"gt") { code = '>'; ok = true; }
                else if (ent == u"apos") { code = '\''; ok = true; }
                // Zero and values above the Unicode range are refused. The ampersand is then
                // copied like any other character and the scan goes on right behind it.
                if (ok && code > 0 && code <= 0x10FFFF) {
                    out += QString::fromUcs4(reinterpret_cast<const char32_t*>(&code), 1);
                    // Stops on the semicolon, which the loop's own increment then steps over.
                    i = semi;
                    continue;
                }
            }
        }
        out += v[i];
    }
    return out;
}

} // namespace

namespace {
// Digit values for the ASCII range; -1 for anything that is not a hex digit.
constexpr std::array<signed char, 128> hexDigitTable()
{
    std::array<signed char, 128> t{};
    // Zero is a valid digit value, so every slot has to be set to -1 before the real digits are
    // filled in.
    for (auto& v : t)
        v = -1;
    for (int c = '0'; c <= '9'; ++c)
        t[c] = static_cast<signed char>(c - '0');
    for (int c = 'A'; c <= 'F'; ++c)
        t[c] = static_cast<signed char>(c - 'A' + 10);
    for (int c = 'a'; c <= 'f'; ++c)
        t[c] = static_cast<signed char>(c - 'a' + 10);
    return t;
}
constexpr std::array<signed char, 128> kHexDigit = hexDigitTable();
} // namespace

// Pictures arrive as long hex strings (hundreds of kilobytes): decoded into a buffer
// sized once, through a table.
QByteArray PropData::fromHex(QStringView hex)
{
    if (hex.size() % 2 != 0)
        throw PropDataError("PropData: odd number of hex digits");
    QByteArray out(hex.size() / 2, Qt::Uninitialized);
    char* dst = out.data();
    const char16_t* src = hex.utf16();
    for (qsizetype i = 0; i < hex.size(); i += 2) {
        const char16_t a = src[i], b = src[i + 1];
        const int hi = a < 128 ? kHexDigit[a] : -1;
        const int lo = b < 128 ? kHexDigit[b] : -1;
        // -1 has all bits set, so the OR is negative as soon as either digit is bad. For "4F" the
        // halves are 4 and 15, giving the byte 0x4F.
        if ((hi | lo) < 0)
            throw PropDataError("PropData: not a hex digit");
        *dst++ = char(hi << 4 | lo);
    }
    return out;
}

QString PropData::toHex(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toHex().toUpper());
}

// Splits the stream without interpreting the values: the cursor skips each one and the bytes it
// passed over become raw, type byte included, which is the form decode() expects. The end of the
// data closes the list as well as an empty name does.
std::vector<PropDataEntry> PropData::entries(const QByteArray& bytes)
{
    std::vector<PropDataEntry> out;
    Cursor c(bytes);
    while (!c.atEnd()) {
        PropDataEntry e;
        e.name = c.shortString();
        if (e.name.isEmpty()) // a closing 00
            break;
        const qsizetype start = c.pos();
        skipValue(c, 0);
        e.raw = bytes.mid(start, c.pos() - start);
        out.push_back(std::move(e));
    }
    return out;
}

QByteArray PropData::encode(const std::vector<PropDataEntry>& entries)
{
    QByteArray out;
    for (const PropDataEntry& e : entries) {
        // The length has one byte, so a name may have at most 255 bytes. It must not be empty
        // either, because entries() takes an empty name as the end.
        out.append(char(e.name.size()));
        out.append(e.name);
        out.append(e.raw);
    }
    return out;
}

// Reads one value from the start of raw and ignores what follows it. Empty input throws, as there
// is no type byte to read.
PropValue PropData::decode(const QByteArray& raw)
{
    Cursor c(raw);
    return readValue(c, c.byte(), 0);
}

// Writes an outer list with one inner list per item, each holding a single attribute string. No
// items gives just 01 00.
QByteArray PropData::encodeAttributeList(const std::vector<PropertyList>& items)
{
    QByteArray out;
    out.append(char(0x01));
    for (const PropertyList& item : items) {
        out.append(char(0x01));
        putLString(out, attributeString(item).toUtf8());
        out.append(char(0x00));
    }
    out.append(char(0x00));
    return out;
}

// Accepts three item shapes: named values of a collection, a list of attribute strings, and a bare
// attribute string. Each item yields one list, even an empty one for another shape, so positions
// match those in value.items.
std::vector<PropertyList> PropData::attributeItems(const PropValue& value)
{
    std::vector<PropertyList> out;
    for (const PropValue& item : value.items) {
        PropertyList attrs;
        if (value.type == PropValue::Type::Collection) {
            for (size_t i = 0; i < item.items.size() && i < item.names.size(); ++i) {
                const PropValue& v = item.items[i];
                QString text = v.text;
                // Integers and booleans leave v.text empty, so their text is made here; True and
                // False are the words PropertyList::boolean() understands.
                if (v.type == PropValue::Type::Integer)
                    text = QString::number(v.integer);
                else if (v.type == PropValue::Type::Boolean)
                    text = v.integer ? QStringLiteral("True") : QStringLiteral("False");
                attrs.set(item.names[i], text);
            }
        } else if (item.type == PropValue::Type::List) {
            for (const PropValue& s : item.items)
                if (s.type == PropValue::Type::String) {
                    // An item may spread its attributes over several strings. They are merged, and
                    // a name that comes again takes the later value.
                    const PropertyList parsed = parseAttributeString(s.text);
                    for (const Property& p : parsed.items())
                        attrs.set(p.name, p.value);
                }
        } else if (item.type == PropValue::Type::String) {
            attrs = parseAttributeString(item.text);
        }
        out.push_back(std::move(attrs));
    }
    return out;
}

// Reads name="value" pairs and stops at the first piece that does not fit, keeping the pairs
// before it: A="1" B C="2" yields only A. It does not throw.
PropertyList PropData::parseAttributeString(QStringView text)
{
    PropertyList out;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        while (i < n && text[i].isSpace())
            ++i;
        const qsizetype nameStart = i;
        while (i < n && text[i] != QLatin1Char('=') && !text[i].isSpace())
            ++i;
        const QString name = text.mid(nameStart, i - nameStart).toString();
        while (i < n && text[i].isSpace())
            ++i;
        // Trailing spaces end up here too, with an empty name, and finish the loop normally.
        if (name.isEmpty() || i >= n || text[i] != QLatin1Char('='))
            break;
        ++i;
        while (i < n && text[i].isSpace())
            ++i;
        if (i >= n || text[i] != QLatin1Char('"'))
            break;
        const qsizetype valueStart = ++i;
        while (i < n && text[i] != QLatin1Char('"'))
            ++i;
        // The value is cut out at the plain quote first and unescaped afterwards, so an escaped
        // quote inside it does not end it early. Without a closing quote the value runs to the end
        // of the text.
        out.set(name, unescape(text.mid(valueStart, i - valueStart)));
        ++i;
    }
    return out;
}

QString PropData::attributeString(const PropertyList& attributes)
{
    QString out;
    for (const Property& p : attributes.items()) {
        QString v = p.value;
        // The ampersand must be replaced first. Done later, it would escape the references made by
        // the other steps, turning &#34; into &#38;#34;, which reads back as the text &#34;
        // instead of a quote.
        v.replace(QLatin1Char('&'), QLatin1String("&#38;"));
        v.replace(QLatin1Char('"'), QLatin1String("&#34;"));
        v.replace(QLatin1Char('<'), QLatin1String("&#60;"));
        v.replace(QLatin1Char('>'), QLatin1String("&#62;"));
        v.replace(QLatin1String("\r"), QLatin1String("&#13;"));
        v.replace(QLatin1String("\n"), QLatin1String("&#10;"));
        out += QLatin1Char(' ') + p.name + QLatin1String("=\"") + v + QLatin1Char('"');
    }
    return out;
}

} // namespace vgn::report
