// What scripts see of layout components: properties by path (Memo1.Font.Color), case-insensitive,
// with the format's defaults and types, the aliases Memo/Lines for a memo's text and Font.Size
// for Font.Height, and the few methods layouts call on objects (Clear, LoadFromFile, Assign ...).
#pragma once

#include "report/script/ScriptValue.h"

#include <functional>

namespace vgn::report {

class EngineControl;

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
    // The Engine object: CurY, FreeSpace, PageNo, TotalPages, FinalPass, PageHeight, PageWidth
    // read; CurY written; ShowBand(band), NewPage and NewColumn called. `engine` is null outside
    // preparation. Throws std::runtime_error naming Engine.<name> for what the engine does not
    // have or cannot do here; the interpreter adds the script line.
    static QVariant engineRead(EngineControl* engine, const QString& name);
    static void engineWrite(EngineControl* engine, const QString& name, const QVariant& v, const FormatSettings& fs);
    // `band` resolves ShowBand's argument (a band object or its name) to a component.
    static QVariant engineCall(EngineControl* engine, const QString& name, const QVariantList& args,
                               const std::function<ReportComponent*(const QVariant&)>& band);
    // Colour and enumeration constants (clRed, fsBold, haCenter ...), upper-case key.
    static bool constant(const QString& key, QVariant* out);
};

} // namespace vgn::report
