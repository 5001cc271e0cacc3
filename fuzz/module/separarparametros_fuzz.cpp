// Fuzzes the launch filter parser with arbitrary UTF-16 text (two bytes per character):
// it must return or refuse the text with its error, never crash or hang, and what it
// returns must be consistent (no AND entry left, the clause one of the AND entries).
#include "module/core/SepararParametros.h"

#include <QString>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(data), qsizetype(size / 2));
    try {
        const vgn::module::LaunchParams parsed = vgn::module::splitLaunchText(text);
        for (const QString& p : parsed.params)
            if (p.toUpper().startsWith(QLatin1String("AND")) || p.size() > text.size())
                std::abort();
        if (!parsed.clause.isEmpty() && !parsed.clause.toUpper().startsWith(QLatin1String("AND")))
            std::abort();
    } catch (const vgn::module::LaunchParamsError&) {
        if (text.size() <= vgn::module::kMaxLaunchTextLength)
            std::abort();
    }
    return 0;
}
