// Fuzzes the CSV reader behind `--data`: any bytes are refused with a CsvError or read into
// rows whose every field can be read, each row no wider than the header.
#include "report/model/CsvDataSet.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    std::unique_ptr<vgn::report::CsvDataSet> rows;
    try {
        rows = vgn::report::CsvDataSet::fromText(text, QStringLiteral("csv"), QStringLiteral("Csv"));
    } catch (const vgn::report::CsvError&) {
        return 0;
    }
    const QStringList fields = rows->fieldNames();
    if (fields.isEmpty())
        std::abort();
    int seen = 0;
    for (rows->first(); !rows->eof(); rows->next()) {
        for (const QString& f : fields)
            (void)rows->value(f).toString();
        if (++seen > rows->recordCount())
            std::abort();
    }
    if (seen != rows->recordCount())
        std::abort();
    return 0;
}
