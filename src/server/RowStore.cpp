/*
 * Keeps result rows as one compact heap block each and turns single cells back into variants on
 * request. A row is filled between beginRow and endRow: the add methods append a tag, an end
 * offset and the bytes to shared scratch vectors, and finishRow copies these into the block.
 * Driver values are brought to the column's type on the way in, while rows set or inserted whole
 * keep the exact types they come with. Values without a compact form go to others_, and the cell
 * holds their index. Reading finds a cell through the offsets and decodes it by its tag.
 */
#include "server/RowStore.h"

#include <QDateTime>

#include <cstdlib>
#include <cstring>
#include <new>

namespace vgn::server {

// A row's buffer: the number of cells (32 bits), a tag per cell, padding to four bytes,
// the end of every cell's bytes (32 bits each), then the cells' bytes. Cells keep an even
// length, so texts stay aligned for QChar.
enum class RowStore::Tag : std::uint8_t {
    Null,
    // The integer tags differ only in the type handed back: putInt64 stores eight bytes for each
    // of them.
    Int16,
    Int32,
    Int64,
    Double,
    // Stored as 16 bits, because a single byte would break the even length of cells.
    Bool,
    Text,
    Bytes,
    BytesPadded, // bytes of odd length, one byte of padding after them
    LocalDateTime, // Julian day * 86,400,000 + milliseconds of the day, local time
    Other, // index into others_
};

namespace {

constexpr qint64 kMsecsPerDay = 86400000;

// Rounds up to a multiple of four: 7 becomes 8, 8 stays 8.
size_t alignedFour(size_t n) { return (n + 3) & ~size_t(3); }

// Brings a driver value to the column's type: SQLite hands back integers as 64-bit,
// date-times as text.
void normalise(QVariant& v, ColumnType type)
{
    // Typed nulls lose their type here, so encodeExact stores them as plain Null cells without an
    // entry in others_.
    if (v.isNull()) {
        v = QVariant();
        return;
    }
    const int id = v.typeId();
    switch (type) {
    case ColumnType::SmallInt:
    case ColumnType::Integer:
        // 64-bit integers from SQLite stay as they are: every reader converts on access.
        if (id != QMetaType::LongLong && id != QMetaType::Int && id != QMetaType::Short)
            v = QVariant(v.toInt());
        return;
    case ColumnType::Float:
        if (id != QMetaType::Double)
            v = QVariant(v.toDouble());
        return;
    case ColumnType::LargeInt:
        if (id != QMetaType::LongLong)
            v = QVariant(v.toLongLong());
        return;
    case ColumnType::DateTime:
        // ISO text (SQLite) becomes a date-time once, here, where it has the shape the
        // drivers write; other values stay as delivered.
        return;
    case ColumnType::Blob:
        if (id != QMetaType::QByteArray)
            v = QVariant(v.toByteArray());
        return;
    case ColumnType::String:
    case ColumnType::FixedChar:
    case ColumnType::Memo:
        if (id != QMetaType::QString)
            v = QVariant(v.toString());
        return;
    }
}

std::uint32_t readU32(const unsigned char* p)
{
    std::uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Copied instead of read through a cast pointer: cells are aligned to two bytes only, so a number
// after a one-character text starts at offset 2.
qint64 readI64(const unsigned char* p)
{
    qint64 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

} // namespace

// The blocks come from malloc in finishRow, so they must go back through free, not delete.
void RowStore::FreeBuffer::operator()(unsigned char* p) const { std::free(p); }

RowStore::RowStore(std::vector<ColumnType> types, std::vector<bool> guessed)
    : types_(std::move(types)), guessed_(std::move(guessed))
{
    // A shorter list of guesses is filled up with false, so columns it does not mention keep their
    // declared type.
    guessed_.resize(types_.size(), false);
    for (bool g : guessed_)
        anyGuessed_ = anyGuessed_ || g;
}

void RowStore::clear()
{
    // Rows and others_ are emptied together, since Other cells hold indexes into others_. The
    // column types stay, including those already settled.
    rows_.clear();
    others_.clear();
}

void RowStore::release()
{
    clear();
    // A small row table keeps its memory for the next filling; only one with room for more than
    // 1024 rows is asked to shrink.
    if (rows_.capacity() > 1024)
        rows_.shrink_to_fit();
    others_.shrink_to_fit();
}

// --- Filling -----------------------------------------------------------------------------

void RowStore::beginRow()
{
    // The scratch vectors are emptied but keep their memory, so later rows seldom allocate here.
    // The size of tags_ is also the index of the column being filled.
    tags_.clear();
    ends_.clear();
    payload_.clear();
}

ColumnType RowStore::currentType()
{
    const size_t column = tags_.size();
    // Cells beyond the known columns are treated as text.
    return column < types_.size() ? types_[column] : ColumnType::String;
}

// Columns the schema does not know take their type from the first value the driver
// delivers (SQLite reports none for computed columns).
void RowStore::settleGuess(int metaTypeId)
{
    // Must run before the cell's tag is pushed, because the number of tags names the column.
    const size_t column = tags_.size();
    if (!anyGuessed_ || column >= guessed_.size() || !guessed_[column])
        return;
    switch (metaTypeId) {
    case QMetaType::LongLong:
    // A 32-bit first value also settles on LargeInt, so that larger values in later rows still
    // fit.
    case QMetaType::Int: types_[column] = ColumnType::LargeInt; break;
    case QMetaType::Double: types_[column] = ColumnType::Float; break;
    case QMetaType::QByteArray: types_[column] = ColumnType::Blob; break;
    case QMetaType::QDateTime: types_[column] = ColumnType::DateTime; break;
    default: break;
    }
    // Cleared even when the type was left as it was, as for text: the first non-null value
    // decides, and later ones cannot change the column.
    guessed_[column] = false;
}

// Callers must pass an even number of bytes or add the padding themselves, as addBytes does. The
// end offsets count from the start of the row's payload and have 32 bits, which limits the payload
// of one row to under 4 GiB.
void RowStore::put(Tag tag, const void* data, size_t bytes)
{
    tags_.push_back(static_cast<std::uint8_t>(tag));
    // An empty cell adds no bytes and repeats the previous end; data may then be null.
    if (bytes) {
        const size_t start = payload_.size();
        payload_.resize(start + bytes);
        std::memcpy(payload_.data() + start, data, bytes);
    }
    ends_.push_back(static_cast<std::uint32_t>(payload_.size()));
}

void RowStore::putInt64(Tag tag, qint64 v) { put(tag, &v, sizeof v); }

// Does not settle a guessed type, so a column that starts with nulls still waits for its first
// real value.
void RowStore::addNull() { put(Tag::Null, nullptr, 0); }

void RowStore::addInteger(qint64 value)
{
    settleGuess(QMetaType::LongLong);
    switch (currentType()) {
    case ColumnType::SmallInt:
    case ColumnType::Integer:
    case ColumnType::LargeInt:
    case ColumnType::DateTime: putInt64(Tag::Int64, value); return;
    // Other column types go through the conversion in addValue: 5 becomes 5.0 in a Float column
    // and the text "5" in a String one.
    default: addValue(QVariant(value));
    }
}

void RowStore::addInt32(int value)
{
    settleGuess(QMetaType::Int);
    switch (currentType()) {
    case ColumnType::SmallInt:
    case ColumnType::Integer:
    case ColumnType::DateTime: putInt64(Tag::Int32, value); return;
    // Widened so that a LargeInt column reads back as 64-bit whichever integer size the driver
    // delivered.
    case ColumnType::LargeInt: putInt64(Tag::Int64, value); return;
    default: addValue(QVariant(value));
    }
}

void RowStore::addDouble(double value)
{
    settleGuess(QMetaType::Double);
    const ColumnType type = currentType();
    if (type == ColumnType::Float || type == ColumnType::DateTime)
        put(Tag::Double, &value, sizeof value);
    else
        addValue(QVariant(value));
}

void RowStore::addText(QStringView text)
{
    settleGuess(QMetaType::QString);
    switch (currentType()) {
    case ColumnType::String:
    case ColumnType::FixedChar:
    case ColumnType::Memo: put(Tag::Text, text.utf16(), static_cast<size_t>(text.size()) * 2); return;
    case ColumnType::DateTime: {
        QDate date;
        int msecs = 0;
        // Parsing once at filling time spares the readers; text the parser does not accept is kept
        // unchanged as text.
        if (parseDriverDateTime(text, date, msecs))
            putInt64(Tag::LocalDateTime, date.toJulianDay() * kMsecsPerDay + msecs);
        else
            put(Tag::Text, text.utf16(), static_cast<size_t>(text.size()) * 2);
        return;
    }
    default: addValue(QVariant(text.toString()));
    }
}

void RowStore::addAscii(const char* text, qsizetype length)
{
    const ColumnType type = currentType();
    // Only text columns can take the widened characters directly; for others addText does the
    // parsing or conversion.
    if (type != ColumnType::String && type != ColumnType::FixedChar && type != ColumnType::Memo) {
        addText(QString::fromLatin1(text, length));
        return;
    }
    // Text never changes a guessed type, so the type read above still holds; the call only marks
    // the guess as settled.
    settleGuess(QMetaType::QString);
    const size_t start = payload_.size();
    payload_.resize(start + static_cast<size_t>(length) * 2);
    // Cells keep an even length, so the text starts aligned for char16_t.
    auto* out = reinterpret_cast<char16_t*>(payload_.data() + start);
    // The cast to unsigned char prevents sign extension: byte 0xE9 becomes U+00E9, not U+FFE9.
    for (qsizetype i = 0; i < length; ++i)
        out[i] = static_cast<unsigned char>(text[i]);
    tags_.push_back(static_cast<std::uint8_t>(Tag::Text));
    ends_.push_back(static_cast<std::uint32_t>(payload_.size()));
}

// Returns the length in UTF-16 units, not bytes: "año" arrives as four bytes and returns 3. Pure
// ASCII skips the decoding and the temporary QString.
qsizetype RowStore::addUtf8(const char* text, qsizetype length)
{
    bool ascii = true;
    for (qsizetype i = 0; i < length && ascii; ++i)
        ascii = static_cast<unsigned char>(text[i]) < 0x80;
    if (ascii) {
        addAscii(text, length);
        return length;
    }
    const QString wide = QString::fromUtf8(text, length);
    addText(wide);
    return wide.size();
}

void RowStore::addBytes(QByteArrayView bytes)
{
    settleGuess(QMetaType::QByteArray);
    if (currentType() != ColumnType::Blob) {
        addValue(QVariant(bytes.toByteArray()));
        return;
    }
    const size_t n = static_cast<size_t>(bytes.size());
    put(n % 2 ? Tag::BytesPadded : Tag::Bytes, bytes.data(), n);
    if (n % 2) {
        payload_.push_back(0);
        // The end moves past the padding so that the next cell starts even: three bytes occupy
        // four, and the BytesPadded tag tells value() to drop the last.
        ends_.back() = static_cast<std::uint32_t>(payload_.size());
    }
}

void RowStore::addLocalDateTime(int year, int month, int day, int msecsOfDay)
{
    settleGuess(QMetaType::QDateTime);
    const QDate date(year, month, day);
    const QTime time = QTime::fromMSecsSinceStartOfDay(msecsOfDay);
    // The date and the time of day are packed without any time zone conversion. An impossible date
    // or time, or a column of another type, takes the general way through addValue.
    if (currentType() == ColumnType::DateTime && date.isValid() && time.isValid())
        putInt64(Tag::LocalDateTime, date.toJulianDay() * kMsecsPerDay + msecsOfDay);
    else
        addValue(QVariant(QDateTime(date, time)));
}

void RowStore::addValue(QVariant value)
{
    // The guess is settled before the type is read, so the value is converted to the type it has
    // just decided itself.
    if (!value.isNull())
        settleGuess(value.typeId());
    const ColumnType type = currentType();
    normalise(value, type);
    // normalise leaves date-time text alone, and addText parses it. This does not loop, since
    // addText writes the cell itself for DateTime columns.
    if (type == ColumnType::DateTime && value.typeId() == QMetaType::QString) {
        addText(*static_cast<const QString*>(value.constData()));
        return;
    }
    encodeExact(value);
}

// Stores a value without conversion, so that value() gives back the same type. What has no compact
// form, such as a typed null or a date-time not in local time, breaks out of the switch or skips
// it and ends in others_.
void RowStore::encodeExact(const QVariant& v)
{
    if (!v.isValid()) {
        put(Tag::Null, nullptr, 0);
        return;
    }
    if (!v.isNull()) {
        switch (v.typeId()) {
        case QMetaType::Short: putInt64(Tag::Int16, v.value<short>()); return;
        case QMetaType::Int: putInt64(Tag::Int32, v.toInt()); return;
        case QMetaType::LongLong: putInt64(Tag::Int64, v.toLongLong()); return;
        case QMetaType::Double: {
            const double d = v.toDouble();
            put(Tag::Double, &d, sizeof d);
            return;
        }
        case QMetaType::Bool: {
            const std::uint16_t b = v.toBool() ? 1 : 0;
            put(Tag::Bool, &b, sizeof b);
            return;
        }
        case QMetaType::QString: {
            const auto* s = static_cast<const QString*>(v.constData());
            // A null QString is not the same as an empty one; others_ keeps the difference, which
            // a Text cell of length zero would lose.
            if (s->isNull())
                break;
            put(Tag::Text, s->utf16(), static_cast<size_t>(s->size()) * 2);
            return;
        }
        case QMetaType::QByteArray: {
            const auto* b = static_cast<const QByteArray*>(v.constData());
            if (b->isNull())
                break;
            const size_t n = static_cast<size_t>(b->size());
            put(n % 2 ? Tag::BytesPadded : Tag::Bytes, b->constData(), n);
            if (n % 2) {
                payload_.push_back(0);
                ends_.back() = static_cast<std::uint32_t>(payload_.size());
            }
            return;
        }
        case QMetaType::QDateTime: {
            const auto* dt = static_cast<const QDateTime*>(v.constData());
            // The packed form has no room for a time zone, so UTC and offset date-times are kept
            // whole in others_.
            if (!dt->isValid() || dt->timeSpec() != Qt::LocalTime)
                break;
            putInt64(Tag::LocalDateTime, dt->date().toJulianDay() * kMsecsPerDay + dt->time().msecsSinceStartOfDay());
            return;
        }
        default: break;
        }
    }
    // Entries are only added until clear(), even when their row is removed or replaced, so the
    // indexes held by other rows stay right.
    const auto index = static_cast<std::uint32_t>(others_.size());
    others_.push_back(v);
    put(Tag::Other, &index, sizeof index);
}

RowStore::Buffer RowStore::finishRow()
{
    // For a null, a 64-bit integer and the text "ab", n is 3: the tags end at byte 7, the ends
    // start at 8 and the payload at 20. The ends are 0, 8 and 12, and the block takes 32 bytes.
    const size_t n = tags_.size();
    const size_t endsAt = alignedFour(4 + n);
    const size_t payloadAt = endsAt + 4 * n;
    const size_t total = payloadAt + payload_.size();
    auto* p = static_cast<unsigned char*>(std::malloc(total));
    if (!p)
        throw std::bad_alloc();
    const auto count = static_cast<std::uint32_t>(n);
    std::memcpy(p, &count, 4);
    std::memcpy(p + 4, tags_.data(), n);
    std::memset(p + 4 + n, 0, endsAt - 4 - n);
    std::memcpy(p + endsAt, ends_.data(), 4 * n);
    if (!payload_.empty())
        std::memcpy(p + payloadAt, payload_.data(), payload_.size());
    return Buffer(p);
}

void RowStore::endRow()
{
    // A row with fewer cells than columns is filled up with nulls.
    while (tags_.size() < types_.size())
        addNull();
    rows_.push_back(finishRow());
}

void RowStore::appendDriverRow(RowValues&& values)
{
    beginRow();
    for (QVariant& v : values)
        addValue(std::move(v));
    endRow();
}

// Uses the same scratch vectors as the add methods, so it must not be called between beginRow and
// endRow. Short rows are not filled up; value() and isNull() report the absent cells as null.
RowStore::Buffer RowStore::encodeRow(const RowValues& values)
{
    beginRow();
    for (const QVariant& v : values)
        encodeExact(v);
    return finishRow();
}

void RowStore::insertRow(qsizetype at, const RowValues& values)
{
    // Encoded before rows_ is touched, so a failed allocation here leaves the rows as they were.
    // The position may run from 0 to the number of rows, where it appends; it is not checked.
    Buffer b = encodeRow(values);
    rows_.insert(rows_.begin() + at, std::move(b));
}

void RowStore::setRow(qsizetype at, const RowValues& values)
{
    // The assignment frees the old block. The position must be that of an existing row.
    rows_[static_cast<size_t>(at)] = encodeRow(values);
}

void RowStore::removeRow(qsizetype at) { rows_.erase(rows_.begin() + at); }

// --- Reading -----------------------------------------------------------------------------

namespace {
// A view into a row's block, valid only until that row is replaced or removed; the tag is set only
// when cellOf returns true.
struct Cell
{
    RowStore::Tag tag;
    const unsigned char* data = nullptr;
    size_t size = 0;
};
} // namespace

static bool cellOf(const unsigned char* p, int column, Cell& cell)
{
    const std::uint32_t n = readU32(p);
    if (column < 0 || static_cast<std::uint32_t>(column) >= n)
        return false;
    const size_t endsAt = alignedFour(4 + n);
    const unsigned char* payload = p + endsAt + 4 * size_t(n);
    // A cell starts where the previous one ends: with ends 0, 8 and 12, column 2 covers bytes 8 to
    // 12.
    const std::uint32_t start = column == 0 ? 0 : readU32(p + endsAt + 4 * size_t(column - 1));
    const std::uint32_t end = readU32(p + endsAt + 4 * size_t(column));
    cell.tag = static_cast<RowStore::Tag>(p[4 + column]);
    cell.data = payload + start;
    cell.size = end - start;
    return true;
}

QVariant RowStore::value(qsizetype row, int column) const
{
    Cell cell;
    // A row or column out of range gives the same invalid variant as a null cell.
    if (row < 0 || row >= size() || !cellOf(rows_[static_cast<size_t>(row)].get(), column, cell))
        return QVariant();
    switch (cell.tag) {
    case Tag::Null: return QVariant();
    case Tag::Int16: return QVariant::fromValue(static_cast<short>(readI64(cell.data)));
    case Tag::Int32: return QVariant(static_cast<int>(readI64(cell.data)));
    case Tag::Int64: return QVariant(readI64(cell.data));
    case Tag::Double: {
        double d;
        std::memcpy(&d, cell.data, sizeof d);
        return QVariant(d);
    }
    // Testing both bytes gives the right answer in either byte order.
    case Tag::Bool: return QVariant(cell.data[0] != 0 || cell.data[1] != 0);
    case Tag::Text:
        // The data pointer is not null even for a cell of length zero, so an empty text comes back
        // empty and not null.
        return QVariant(QString(reinterpret_cast<const QChar*>(cell.data), static_cast<qsizetype>(cell.size / 2)));
    case Tag::Bytes:
        return QVariant(QByteArray(reinterpret_cast<const char*>(cell.data), static_cast<qsizetype>(cell.size)));
    case Tag::BytesPadded:
        return QVariant(QByteArray(reinterpret_cast<const char*>(cell.data), static_cast<qsizetype>(cell.size) - 1));
    case Tag::LocalDateTime: {
        const qint64 packed = readI64(cell.data);
        // Reverses the packing: 210866806800000 divides into Julian day 2440588, which is
        // 1970-01-01, and a remainder of 3600000 ms, which is 01:00.
        return QVariant(QDateTime(QDate::fromJulianDay(packed / kMsecsPerDay),
                                  QTime::fromMSecsSinceStartOfDay(static_cast<int>(packed % kMsecsPerDay))));
    }
    case Tag::Other: return others_[readU32(cell.data)];
    }
    return QVariant();
}

bool RowStore::isNull(qsizetype row, int column) const
{
    Cell cell;
    if (row < 0 || row >= size() || !cellOf(rows_[static_cast<size_t>(row)].get(), column, cell))
        return true;
    if (cell.tag == Tag::Null)
        return true;
    // others_ can hold typed nulls, so the tag alone does not decide here.
    if (cell.tag == Tag::Other)
        return others_[readU32(cell.data)].isNull();
    return false;
}

RowValues RowStore::row(qsizetype row) const
{
    RowValues out;
    if (row < 0 || row >= size())
        return out;
    // The count comes from the row's own block, not from the column list, because rows set or
    // inserted whole may have a different length.
    const int n = static_cast<int>(readU32(rows_[static_cast<size_t>(row)].get()));
    out.reserve(n);
    for (int c = 0; c < n; ++c)
        out.append(value(row, c));
    return out;
}

} // namespace vgn::server
