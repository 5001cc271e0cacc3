/*
 * Keeps a CSV text as raw UTF-8 bytes plus an index of field offsets, and decodes a field each
 * time it is asked for. Loading from a path or a string ends in fromBytes, which walks the
 * records, stores where each field starts and settles one kind per column from its values. Reads
 * go from value() through the current position, and through the list of matching rows once a
 * refresh has followed a link, to field(), which decodes and converts. The loading walk and
 * decodeField apply the same quoting rules and must change together, or fields would end in
 * different places.
 */
#include "report/model/CsvDataSet.h"

#include "base/InputFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <algorithm>
#include <limits>
#include <optional>

namespace vgn::report {

namespace {

// Unknown is a column's state until its first non-empty value. The kinds are stored as quint8 and
// cast back in field().
enum class ColumnKind { Unknown, Integer, Float, Date, Text };

// Judges one non-empty value; spaces are not trimmed, so " 5" is Text. Integers stop at 18 digits,
// which a qint64 always holds; a 19-digit one falls through to the real pattern and becomes Text
// by its digit count.
ColumnKind kindOfValue(const QString& v)
{
    static const QRegularExpression integer(QStringLiteral("^[+-]?\\d{1,18}$"));
    static const QRegularExpression real(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    static const QRegularExpression date(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2}([T ]\\d{2}:\\d{2}(:\\d{2}(\\.\\d{1,3})?)?)?$"));
    // Codes written with digits (a leading zero, more digits than a number keeps exactly) stay
    // text: reading them as numbers would change them.
    const qsizetype digits = std::count_if(v.begin(), v.end(), [](QChar c) { return c.isDigit(); });
    // "007" has a leading zero and stays text, while "0" is an Integer and "0.5" a Float, since no
    // digit follows their zero.
    const bool leadingZero = v.size() > 1 && v[0] == QLatin1Char('0') && v[1].isDigit();
    if (integer.match(v).hasMatch())
        return leadingZero ? ColumnKind::Text : ColumnKind::Integer;
    if (real.match(v).hasMatch())
        return leadingZero || digits > 15 ? ColumnKind::Text : ColumnKind::Float;
    // The pattern checks just the shape; parsing checks the calendar, so 2024-02-30 ends as Text.
    if (date.match(v).hasMatch() && QDateTime::fromString(QString(v).replace(QLatin1Char(' '), QLatin1Char('T')), Qt::ISODateWithMs).isValid())
        return ColumnKind::Date;
    if (date.match(v).hasMatch() && v.size() == 10 && QDate::fromString(v, Qt::ISODate).isValid())
        return ColumnKind::Date;
    return ColumnKind::Text;
}

// Text absorbs everything, and Integer with Float is the one mixed pair that stays numeric: 7 and
// 7.5 make a Float column, 7 and a date a Text one. The result does not depend on row order.
ColumnKind merge(ColumnKind a, ColumnKind b)
{
    if (a == ColumnKind::Unknown)
        return b;
    if (a == b)
        return a;
    if ((a == ColumnKind::Integer && b == ColumnKind::Float) || (a == ColumnKind::Float && b == ColumnKind::Integer))
        return ColumnKind::Float;
    return ColumnKind::Text;
}

// Empty text is null for every kind, so an empty field never reads as 0 or as an empty string.
QVariant typed(const QString& v, ColumnKind kind)
{
    if (v.isEmpty())
        return QVariant();
    switch (kind) {
    case ColumnKind::Integer: return v.toLongLong();
    case ColumnKind::Float: return v.toDouble();
    case ColumnKind::Date: {
        if (v.size() == 10)
            return QDateTime(QDate::fromString(v, Qt::ISODate), QTime(0, 0));
        return QDateTime::fromString(QString(v).replace(QLatin1Char(' '), QLatin1Char('T')), Qt::ISODateWithMs);
    }
    default: return v;
    }
}

// A field's text from its first byte up to the separator or line break that ends it (RFC 4180:
// quotes double inside quoted fields, which may hold separators and line breaks; a CR outside
// quotes is dropped).
QString decodeField(const QByteArray& bytes, qsizetype i, char separator)
{
    const char* b = bytes.constData();
    const qsizetype n = bytes.size();
    // Most fields need no unquoting: this look-ahead decodes them straight from the buffer. A
    // quote or CR sends the field to the slower loop, which starts again from i.
    qsizetype end = i;
    bool plain = true;
    while (end < n && b[end] != separator && b[end] != '\n') {
        if (b[end] == '"' || b[end] == '\r') {
            plain = false;
            break;
        }
        ++end;
    }
    if (plain)
        return QString::fromUtf8(b + i, end - i);
    QByteArray field;
    bool quoted = false, started = false;
    for (; i < n; ++i) {
        const char ch = b[i];
        if (quoted) {
            if (ch == '"') {
                if (i + 1 < n && b[i + 1] == '"') {
                    field += ch;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += ch;
            }
            continue;
        }
        // A quote opens quoting only as the field's first character; later ones are literal, so
        // a"b keeps its quote.
        if (ch == '"' && !started) {
            quoted = true;
            started = true;
        } else if (ch == separator || ch == '\n') {
            break;
        } else if (ch != '\r') {
            field += ch;
            started = true;
        }
    }
    return QString::fromUtf8(field);
}

// Names must differ beyond case because value() and linkTo() look them up ignoring case: Id and ID
// would be the same field.
void checkHeader(const QStringList& fields, const QString& origin)
{
    for (int i = 0; i < fields.size(); ++i) {
        if (fields[i].isEmpty())
            throw CsvError(QStringLiteral("%1: column %2 of the header has no field name").arg(origin).arg(i + 1));
        for (int j = 0; j < i; ++j)
            if (fields[j].compare(fields[i], Qt::CaseInsensitive) == 0)
                throw CsvError(QStringLiteral("%1: the header names the field %2 twice").arg(origin, fields[i]));
    }
}

// UTF-8 checked a piece at a time, so the text is never held decoded as a whole.
bool isUtf8(const QByteArray& bytes)
{
    // The decoder keeps its state between pieces, so a character cut by a piece's edge is not an
    // error.
    QStringDecoder utf8(QStringDecoder::Utf8);
    constexpr qsizetype piece = 1 << 20;
    for (qsizetype i = 0; i < bytes.size(); i += piece)
        const QString decoded = utf8.decode(QByteArrayView(bytes).sliced(i, std::min(piece, bytes.size() - i)));
    return !utf8.hasError();
}

qsizetype skipByteOrderMark(const QByteArray& bytes, qsizetype at)
{
    return bytes.mid(at, 3) == QByteArrayLiteral("\xEF\xBB\xBF") ? at + 3 : at;
}

} // namespace

std::unique_ptr<CsvDataSet> CsvDataSet::fromFile(const QString& path, const QString& name, const QString& userName)
{
    // Standard input has no file to look for, so it skips the existence check.
    if (!InputFile::isStandardInput(path) && !QFileInfo::exists(path))
        throw CsvError(QStringLiteral("no CSV file at %1").arg(path));
    QByteArray bytes;
    try {
        bytes = InputFile::read(path);
    } catch (const Error& e) {
        throw CsvError(e.text());
    }
    if (!isUtf8(bytes))
        throw CsvError(QStringLiteral("%1 is not UTF-8 text").arg(path));
    // The decoder would drop a byte-order mark, and the text reader one more.
    const qsizetype start = skipByteOrderMark(bytes, skipByteOrderMark(bytes, 0));
    return fromBytes(std::move(bytes), start, name, userName, path);
}

std::unique_ptr<CsvDataSet> CsvDataSet::fromText(const QString& source, const QString& name, const QString& userName,
                                                 const QString& origin)
{
    const qsizetype start = source.startsWith(QChar(0xFEFF)) ? 1 : 0;
    return fromBytes(QStringView(source).mid(start).toUtf8(), 0, name, userName, origin);
}

// Works through "a,b\n1,2\n3\n" like this: the header's starts are dropped, the rows leave starts
// 4, 6, 8 in fieldStarts_, and rowFirstField_ becomes 0, 2, 3. Row r owns the starts from entry r
// up to entry r + 1, so the second row has one field.
std::unique_ptr<CsvDataSet> CsvDataSet::fromBytes(QByteArray bytes, qsizetype start, const QString& name,
                                                  const QString& userName, const QString& origin)
{
    // Offsets are 32-bit: four bytes a field keeps the rows at a fraction of the file.
    if (bytes.size() >= qsizetype(std::numeric_limits<quint32>::max()))
        throw CsvError(QStringLiteral("%1 is larger than the 4 GiB a CSV file may be").arg(origin));
    std::unique_ptr<CsvDataSet> ds(new CsvDataSet(name, userName));
    ds->bytes_ = std::move(bytes);
    const QByteArray& text = ds->bytes_;
    const char* b = text.constData();
    const qsizetype n = text.size();
    const qsizetype firstBreak = text.indexOf('\n', start);
    const QByteArrayView firstLine = QByteArrayView(text).sliced(start, (firstBreak < 0 ? n : firstBreak) - start);
    // A semicolon is chosen only when the first line has one and no comma: "id;name" splits at
    // semicolons, "id;name,x" at the comma.
    const char separator = !firstLine.contains(',') && firstLine.contains(';') ? ';' : ',';
    ds->separator_ = separator;

    // Room for every field up front: one more than the separators and line breaks.
    const qsizetype marks = std::count_if(b + start, b + n, [separator](char c) { return c == separator || c == '\n'; });
    ds->fieldStarts_.reserve(size_t(marks) + 2);
    std::vector<quint32>& starts = ds->fieldStarts_;
    std::vector<quint32>& firstField = ds->rowFirstField_;
    std::vector<ColumnKind> kinds;
    bool header = true;
    int line = 1, recordLine = 1;
    size_t recordFirst = 0;   // in starts
    bool quoted = false, fieldStarted = false, fieldEmpty = true;
    // Told once the whole text is read, after a quote left open and the header's names.
    std::optional<CsvError> wideRow;
    // A record ends: the header names the fields, a row is checked against them and its
    // values decide the columns' kinds; a line of nothing is no record.
    const auto endRecord = [&](bool atEnd) {
        const size_t count = starts.size() - recordFirst;
        const bool blank = atEnd ? !fieldStarted && count == 1 : count == 1 && fieldEmpty;
        if (blank) {
            // The start pushed for the blank line is taken back, or the next row would begin with
            // a field that is not its own.
            starts.resize(recordFirst);
            return;
        }
        if (header) {
            for (size_t k = recordFirst; k < starts.size(); ++k)
                ds->fields_ << decodeField(text, starts[k], separator).trimmed();
            // Dropping the header's starts makes the first data row begin at index 0.
            starts.resize(recordFirst);
            kinds.assign(size_t(ds->fields_.size()), ColumnKind::Unknown);
            header = false;
            return;
        }
        // Only the first wide row is told, but no wide row is typed: its extra fields have no
        // column to give a kind to.
        if (count > size_t(ds->fields_.size())) {
            if (!wideRow)
                wideRow = CsvError(QStringLiteral("%1, line %2: %3 fields where the header has %4")
                                       .arg(origin).arg(recordLine).arg(count).arg(ds->fields_.size()));
            // The row's starts stay behind without an entry in firstField; that does no harm,
            // because the kept error ends the load.
            return;
        }
        // A row may be shorter than the header; the columns it lacks keep their kind.
        for (size_t k = 0; k < count; ++k) {
            const QString v = decodeField(text, starts[recordFirst + k], separator);
            if (!v.isEmpty())
                kinds[k] = merge(kinds[k], kindOfValue(v));
        }
        firstField.push_back(quint32(recordFirst));
        recordFirst = starts.size();
    };
    starts.push_back(quint32(start));
    // Comparing single bytes is enough: in UTF-8, no byte of a multi-byte character equals a
    // separator, quote or line break.
    for (qsizetype i = start; i < n; ++i) {
        const char ch = b[i];
        if (quoted) {
            if (ch == '"') {
                if (i + 1 < n && b[i + 1] == '"') {
                    fieldEmpty = false;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                if (ch == '\n')
                    ++line;
                fieldEmpty = false;
            }
            continue;
        }
        if (ch == '"' && !fieldStarted) {
            quoted = true;
            fieldStarted = true;
        } else if (ch == separator) {
            starts.push_back(quint32(i + 1));
            fieldStarted = false;
            fieldEmpty = true;
        } else if (ch == '\r') {
            // A CR does not start a field, so a line of CR LF alone still counts as blank.
            continue;
        } else if (ch == '\n') {
            endRecord(false);
            recordFirst = starts.size();
            starts.push_back(quint32(i + 1));
            fieldStarted = false;
            fieldEmpty = true;
            recordLine = ++line;
        } else {
            fieldStarted = true;
            fieldEmpty = false;
        }
    }
    // An open quote swallows the rest of the text, so the error gives the line where its record
    // began.
    if (quoted)
        throw CsvError(QStringLiteral("%1, line %2: a quoted field is not closed").arg(origin).arg(recordLine));
    // Ends a last record that has no line break; after a final break it finds one empty start and
    // removes it.
    endRecord(true);
    if (header)
        throw CsvError(QStringLiteral("%1 has no header row of field names").arg(origin));
    checkHeader(ds->fields_, origin);
    if (wideRow)
        throw *wideRow;
    // Closing entry: field() reads the entry after a row's own to find its end, for the last row
    // too.
    firstField.push_back(quint32(starts.size()));
    // The reservation also counted separators and breaks inside quotes, the header's and blank
    // lines'; the surplus is given back.
    starts.shrink_to_fit();
    firstField.shrink_to_fit();
    for (ColumnKind k : kinds)
        ds->kinds_.push_back(quint8(k));
    return ds;
}

// The row must be below the row count and the column within the header. A column beyond the end of
// a short row gives null.
QVariant CsvDataSet::field(qsizetype row, int column) const
{
    const quint32 first = rowFirstField_[size_t(row)];
    if (first + quint32(column) >= rowFirstField_[size_t(row) + 1])
        return QVariant();
    return typed(decodeField(bytes_, fieldStarts_[first + quint32(column)], separator_), ColumnKind(kinds_[size_t(column)]));
}

// Sets the link without selecting rows; refresh() does that. An unknown column throws and leaves
// the rows unlinked, even if a link was set before.
void CsvDataSet::linkTo(const QString& column, const QString& expression)
{
    linkColumn_ = -1;
    for (int i = 0; i < fields_.size(); ++i)
        if (fields_[i].compare(column, Qt::CaseInsensitive) == 0)
            linkColumn_ = i;
    if (linkColumn_ < 0)
        throw CsvError(QStringLiteral("the CSV rows of %1 have no column %2 to follow their master by").arg(userName(), column));
    linkExpression_ = expression;
}

// Selects the rows whose link column matches the master's current key, by reading that column in
// every row on each call. Without a link it does nothing, not even move the position.
void CsvDataSet::refresh(const Evaluate& evaluate)
{
    if (linkColumn_ < 0)
        return;
    // Evaluated before any state changes, so if it throws, the earlier selection stands.
    const QVariant key = evaluate(linkExpression_);
    showingAll_ = false;
    shown_.clear();
    pos_ = 0;
    // A null key leaves the selection empty rather than showing all rows.
    if (key.isNull())
        return;
    bool keyIsNumber = false;
    const double keyNumber = key.toString().toDouble(&keyIsNumber);
    for (qsizetype i = 0; i < rowCount(); ++i) {
        const QVariant v = field(i, linkColumn_);
        if (v.isNull())
            continue;
        // Numbers are compared only when both sides parse as one; otherwise the match is exact,
        // case included.
        bool isNumber = false;
        const double number = v.toString().toDouble(&isNumber);
        // 7 and 7.0 are the same key; texts compare as written.
        if (isNumber && keyIsNumber ? number == keyNumber : v.toString() == key.toString())
            shown_.push_back(quint32(i));
    }
}

// The name is checked before the rows, so an unknown field throws even when no row is shown.
QVariant CsvDataSet::value(const QString& name) const
{
    int i = -1;
    for (int k = 0; k < fields_.size(); ++k)
        if (fields_[k].compare(name, Qt::CaseInsensitive) == 0) {
            i = k;
            break;
        }
    if (i < 0)
        throw CsvError(QStringLiteral("Field '%1' not found in dataset '%2'").arg(name, userName()));
    const qsizetype shown = shownCount();
    if (shown == 0)
        return QVariant();
    // A position past the end reads the last shown row: with three shown, position 3 gives index
    // 2. That index is the row itself when all are shown, otherwise a place in shown_.
    const qsizetype at = std::min(pos_, shown - 1);
    return field(showingAll_ ? at : qsizetype(shown_[size_t(at)]), i);
}

} // namespace vgn::report
