// Rows of a CSV file bound to a layout's dataset, for proofing a layout without its
// application: UTF-8, a header row of field names, commas (or semicolons when the header has
// no comma), double quotes around fields that hold them. A column whose every value is a
// number reads as numbers, one whose every value is an ISO date or date-time as dates; an
// empty field is Null and does not decide the column's kind. Digits with a leading zero or
// more than a number keeps exactly (bar code lines, account numbers) stay text.
#pragma once

#include "report/model/ReportDataSet.h"

#include "base/Error.h"

#include <memory>

namespace vgn::report {

class CsvError : public Error
{
public:
    using Error::Error;
};

class CsvDataSet : public MemoryDataSet
{
public:
    // Throws CsvError naming the file and line for a missing or unreadable file, an empty one,
    // a row with more fields than the header, an unclosed quote or bytes that are not UTF-8.
    static std::unique_ptr<CsvDataSet> fromFile(const QString& path, const QString& name, const QString& userName);
    static std::unique_ptr<CsvDataSet> fromText(const QString& text, const QString& name, const QString& userName,
                                                const QString& origin = QStringLiteral("CSV text"));

private:
    CsvDataSet(const QString& name, const QString& userName, const QStringList& fields)
        : MemoryDataSet(name, userName, fields)
    {
    }
};

} // namespace vgn::report
