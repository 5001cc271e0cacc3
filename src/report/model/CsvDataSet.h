// Rows of a CSV file bound to a layout's dataset, for proofing a layout without its
// application: UTF-8, a header row of field names, commas (or semicolons when the header has
// no comma), double quotes around fields that hold them. A column whose every value is a
// number reads as numbers, one whose every value is an ISO date or date-time as dates; an
// empty field is Null and does not decide the column's kind. Digits with a leading zero or
// more than a number keeps exactly (bar code lines, account numbers) stay text. The file's bytes
// are held once, each row as the offsets of its fields; a field is read out of them when asked.
#pragma once

#include "report/model/ReportDataSet.h"

#include "base/Error.h"

#include <QByteArray>
#include <memory>
#include <vector>

namespace vgn::report {

class CsvError : public Error
{
public:
    using Error::Error;
};

class CsvDataSet : public ReportDataSet
{
public:
    // Throws CsvError naming the file and line for a missing or unreadable file, an empty one,
    // a row with more fields than the header, an unclosed quote or bytes that are not UTF-8.
    static std::unique_ptr<CsvDataSet> fromFile(const QString& path, const QString& name, const QString& userName);
    static std::unique_ptr<CsvDataSet> fromText(const QString& text, const QString& name, const QString& userName,
                                                const QString& origin = QStringLiteral("CSV text"));

    // Rows of a detail: before its band prints, only the rows whose `column` equals the value of
    // `expression` (a master's field) are shown, as the query it stands for would return.
    void linkTo(const QString& column, const QString& expression);
    void refresh(const Evaluate& evaluate) override;

    QStringList fieldNames() const override { return fields_; }
    void first() override { pos_ = 0; }
    void next() override
    {
        if (pos_ < shownCount())
            ++pos_;
    }
    bool eof() const override { return pos_ >= shownCount(); }
    // Past the last row the fields keep it, as a dataset's cursor does.
    QVariant value(const QString& field) const override;
    int recordCount() const override { return int(shownCount()); }

private:
    CsvDataSet(const QString& name, const QString& userName) : ReportDataSet(name, userName) {}
    static std::unique_ptr<CsvDataSet> fromBytes(QByteArray bytes, qsizetype start, const QString& name,
                                                 const QString& userName, const QString& origin);
    qsizetype rowCount() const { return qsizetype(rowFirstField_.size()) - 1; }
    qsizetype shownCount() const { return showingAll_ ? rowCount() : qsizetype(shown_.size()); }
    // The field of a row as typed for its column; Null when the row has fewer fields.
    QVariant field(qsizetype row, int column) const;

    QStringList fields_;
    QByteArray bytes_;                   // UTF-8
    char separator_ = ',';
    std::vector<quint32> fieldStarts_;   // of every row's fields, row after row
    std::vector<quint32> rowFirstField_; // per row its first entry in fieldStarts_, and one past the last row
    std::vector<quint8> kinds_;          // per column
    bool showingAll_ = true;
    std::vector<quint32> shown_;         // the rows shown when a master picks them
    qsizetype pos_ = 0;
    int linkColumn_ = -1;
    QString linkExpression_;
};

} // namespace vgn::report
