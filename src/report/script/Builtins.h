// The engine's built-in functions for scripts and expressions (string, number and date
// functions of PascalScript's usual library), by upper-case name, and Delphi's FormatFloat and
// FormatDateTime patterns, which display formats use too.
#pragma once

#include "report/script/ScriptValue.h"

namespace vgn::report {

class Builtins
{
public:
    // Computes the function into out; false when no built-in has that name. Wrong arguments
    // throw std::runtime_error with the text to show.
    static bool call(const QString& key, const QVariantList& args, const FormatSettings& fs, const QDateTime& now,
                     QVariant* out);
    static bool exists(const QString& key);
    static QString formatFloat(const QString& pattern, double value, const FormatSettings& fs);
    static QString formatDateTime(const QString& pattern, const QDateTime& value, const FormatSettings& fs);
};

} // namespace vgn::report
