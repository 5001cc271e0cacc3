// What scripts see of layout components: properties by path (Memo1.Font.Color), case-insensitive,
// with the format's defaults and types, the aliases Memo/Lines for a memo's text and Font.Size
// for Font.Height, and the few methods layouts call on objects (Clear, LoadFromFile, Assign ...).
#pragma once

#include "report/script/ScriptValue.h"

namespace vgn::report {

class ScriptObjectModel
{
public:
    // A sub-object path (Font, Frame, Picture, Memo ...) that is navigated further, not read.
    static bool isCompound(QStringView path);
    // Reads a property; compound paths give a ScriptObject. Throws for an unknown property.
    static QVariant read(ReportComponent& c, const QString& path, const FormatSettings& fs);
    static void write(ReportComponent& c, const QString& path, const QVariant& v, const FormatSettings& fs);
    // Runs a method; false when the model has no such method (the host may have it).
    static bool call(ReportComponent& c, const QString& path, const QString& method, const QVariantList& args,
                     const FormatSettings& fs, QVariant* out);
    // Colour and enumeration constants (clRed, fsBold, haCenter ...), upper-case key.
    static bool constant(const QString& key, QVariant* out);
};

} // namespace vgn::report
