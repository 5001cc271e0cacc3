// Fuzzes the layout reader: any bytes either load or give a LayoutError; what loads must write
// and read back to the same model.
#include "report/model/Report.h"
#include "report/xml/LayoutError.h"
#include "report/xml/LayoutReader.h"
#include "report/xml/LayoutWriter.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    vgn::report::Report report;
    vgn::report::LayoutReader reader;
    try {
        reader.read(bytes, report);
    } catch (const vgn::report::LayoutError&) {
        return 0;
    }
    const QByteArray written = vgn::report::LayoutWriter().write(report);
    vgn::report::Report back;
    try {
        reader.read(written, back);
    } catch (const vgn::report::LayoutError&) {
        std::abort(); // what we write must load
    }
    if (!back.sameAs(report))
        std::abort();
    return 0;
}
