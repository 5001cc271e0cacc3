#include "report/model/CsvDataSet.h"

#include "base/InputFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <algorithm>

namespace vgn::report {

namespace {

enum class ColumnKind { Unknown, Integer, Float, Date, Text };

ColumnKind kindOfValue(const QString& v)
{
    static const QRegularExpression integer(QStringLiteral("^[+-]?\\d{1,18}$"));
    static const QRegularExpression real(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    static const QRegularExpression date(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2}([T ]\\d{2}:\\d{2}(:\\d{2}(\\.\\d{1,3})?)?)?$"));
    // Codes written with digits (a leading zero, more digits than a number keeps exactly) stay
    // text: reading them as numbers would change them.
    const qsizetype digits = std::count_if(v.begin(), v.end(), [](QChar c) { return c.isDigit(); });
    const bool leadingZero = v.size() > 1 && v[0] == QLatin1Char('0') && v[1].isDigit();
    if (integer.match(v).hasMatch())
        return leadingZero ? ColumnKind::Text : ColumnKind::Integer;
    if (real.match(v).hasMatch())
        return leadingZero || digits > 15 ? ColumnKind::Text : ColumnKind::Float;
    if (date.match(v).hasMatch() && QDateTime::fromString(QString(v).replace(QLatin1Char(' '), QLatin1Char('T')), Qt::ISODateWithMs).isValid())
        return ColumnKind::Date;
    if (date.match(v).hasMatch() && v.size() == 10 && QDate::fromString(v, Qt::ISODate).isValid())
        return ColumnKind::Date;
    return ColumnKind::Text;
}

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

// Splits the text into records of fields (RFC 4180: quotes double inside quoted fields, which
// may hold separators and line breaks). `lines` receives each record's first line number.
QList<QStringList> parse(const QString& text, QChar separator, const QString& origin, QList<int>* lines)
{
    QList<QStringList> records;
    QStringList record;
    QString field;
    bool quoted = false, fieldStarted = false;
    int line = 1, recordLine = 1;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar ch = text[i];
        if (quoted) {
            if (ch == QLatin1Char('"')) {
                if (i + 1 < n && text[i + 1] == QLatin1Char('"')) {
                    field += ch;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                if (ch == QLatin1Char('\n'))
                    ++line;
                field += ch;
            }
            continue;
        }
        if (ch == QLatin1Char('"') && !fieldStarted) {
            quoted = true;
            fieldStarted = true;
        } else if (ch == separator) {
            record << field;
            field.clear();
            fieldStarted = false;
        } else if (ch == QLatin1Char('\r')) {
            continue;
        } else if (ch == QLatin1Char('\n')) {
            record << field;
            if (!(record.size() == 1 && record[0].isEmpty())) {
                records << record;
                lines->append(recordLine);
            }
            record.clear();
            field.clear();
            fieldStarted = false;
            recordLine = ++line;
        } else {
            field += ch;
            fieldStarted = true;
        }
    }
    if (quoted)
        throw CsvError(QStringLiteral("%1, line %2: a quoted field is not closed").arg(origin).arg(recordLine));
    if (fieldStarted || !record.isEmpty()) {
        record << field;
        records << record;
        lines->append(recordLine);
    }
    return records;
}

} // namespace

std::unique_ptr<CsvDataSet> CsvDataSet::fromFile(const QString& path, const QString& name, const QString& userName)
{
    if (!InputFile::isStandardInput(path) && !QFileInfo::exists(path))
        throw CsvError(QStringLiteral("no CSV file at %1").arg(path));
    QByteArray bytes;
    try {
        bytes = InputFile::read(path);
    } catch (const Error& e) {
        throw CsvError(e.text());
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(bytes);
    if (utf8.hasError())
        throw CsvError(QStringLiteral("%1 is not UTF-8 text").arg(path));
    return fromText(text, name, userName, path);
}

std::unique_ptr<CsvDataSet> CsvDataSet::fromText(const QString& source, const QString& name, const QString& userName,
                                                 const QString& origin)
{
    QString text = source;
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    const QString firstLine = text.section(QLatin1Char('\n'), 0, 0);
    const QChar separator = !firstLine.contains(QLatin1Char(',')) && firstLine.contains(QLatin1Char(';'))
                                ? QLatin1Char(';')
                                : QLatin1Char(',');
    QList<int> lines;
    const QList<QStringList> records = parse(text, separator, origin, &lines);
    if (records.isEmpty())
        throw CsvError(QStringLiteral("%1 has no header row of field names").arg(origin));
    QStringList fields;
    for (const QString& f : records[0])
        fields << f.trimmed();
    for (int i = 0; i < fields.size(); ++i) {
        if (fields[i].isEmpty())
            throw CsvError(QStringLiteral("%1: column %2 of the header has no field name").arg(origin).arg(i + 1));
        for (int j = 0; j < i; ++j)
            if (fields[j].compare(fields[i], Qt::CaseInsensitive) == 0)
                throw CsvError(QStringLiteral("%1: the header names the field %2 twice").arg(origin, fields[i]));
    }
    std::vector<ColumnKind> kinds(size_t(fields.size()), ColumnKind::Unknown);
    for (qsizetype r = 1; r < records.size(); ++r) {
        if (records[r].size() > fields.size())
            throw CsvError(QStringLiteral("%1, line %2: %3 fields where the header has %4")
                               .arg(origin).arg(lines[r]).arg(records[r].size()).arg(fields.size()));
        for (qsizetype c = 0; c < records[r].size(); ++c)
            if (!records[r][c].isEmpty())
                kinds[size_t(c)] = merge(kinds[size_t(c)], kindOfValue(records[r][c]));
    }
    std::unique_ptr<CsvDataSet> ds(new CsvDataSet(name, userName, fields));
    for (qsizetype r = 1; r < records.size(); ++r) {
        QVariantList row;
        for (qsizetype c = 0; c < fields.size(); ++c)
            row << typed(records[r].value(c), kinds[size_t(c)]);
        ds->rows_.append(row);
    }
    ds->showAll();
    return ds;
}

void CsvDataSet::showAll()
{
    visible_.clear();
    for (qsizetype i = 0; i < rows_.size(); ++i)
        visible_.append(i);
    pos_ = 0;
}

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

void CsvDataSet::refresh(const Evaluate& evaluate)
{
    if (linkColumn_ < 0)
        return;
    const QVariant key = evaluate(linkExpression_);
    visible_.clear();
    if (key.isNull())
        return;
    bool keyIsNumber = false;
    const double keyNumber = key.toString().toDouble(&keyIsNumber);
    for (qsizetype i = 0; i < rows_.size(); ++i) {
        const QVariant& v = rows_[i].value(linkColumn_);
        if (v.isNull())
            continue;
        bool isNumber = false;
        const double number = v.toString().toDouble(&isNumber);
        // 7 and 7.0 are the same key; texts compare as written.
        if (isNumber && keyIsNumber ? number == keyNumber : v.toString() == key.toString())
            visible_.append(i);
    }
    pos_ = 0;
}

QVariant CsvDataSet::value(const QString& field) const
{
    int i = -1;
    for (int k = 0; k < fields_.size(); ++k)
        if (fields_[k].compare(field, Qt::CaseInsensitive) == 0) {
            i = k;
            break;
        }
    if (i < 0)
        throw CsvError(QStringLiteral("Field '%1' not found in dataset '%2'").arg(field, userName()));
    if (visible_.isEmpty())
        return QVariant();
    return rows_[visible_[std::min(pos_, visible_.size() - 1)]].value(i);
}

} // namespace vgn::report
