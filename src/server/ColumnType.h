// Column types as the module sees them, shared by the schema, the providers' result
// metadata and the client fields.
#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

namespace vgn::server {

enum class ColumnType {
    SmallInt, // signed 16-bit
    Integer,  // signed 32-bit
    LargeInt, // signed 64-bit (counts)
    Float,    // 64-bit floating point
    String,   // text of at most `size` characters
    FixedChar,// fixed-length text, may arrive padded with blanks
    Memo,     // long text
    Blob,     // bytes
    DateTime  // date and time of day
};

QString columnTypeName(ColumnType type);

// A date-time as the drivers deliver it: a date-time, or ISO text (SQLite). Null when
// the text is no date-time.
QDateTime toDateTime(const QVariant& value);
// The text shapes the drivers write date-times in, "yyyy-MM-ddTHH:mm:ss[.zzz]" (any
// character between date and time), read without QDateTime's parser; false for any other.
bool parseDriverDateTime(QStringView text, QDate& date, int& msecsOfDay);

} // namespace vgn::server
