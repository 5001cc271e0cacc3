// Properties are the component's attributes: a known property reads with its type and default,
// an attribute the model does not know reads as its text, and writes keep the format's spelling.
#include "report/script/ScriptObjectModel.h"

#include "report/model/MemoView.h"
#include "report/model/PictureView.h"
#include "report/model/Report.h"
#include "report/model/Units.h"
#include "report/script/EngineControl.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <stdexcept>

namespace vgn::report {

namespace {

// Gives scripts access to report components by dotted property path, and to the running engine by
// name. A path passes through the special cases (text, compound parts, font size, pictures, links
// between components) before the table of known properties decides its attribute, type and
// default. Reading and writing share that table, so a value written under any letter case lands in
// the same attribute it is read from. Method calls build on the same reading and writing, or
// change the attributes directly. Nothing is cached between calls except the table of constants,
// and errors are thrown as exceptions.
enum class Type { Bool, Int, Float, String };

// One row of the property table; it ties a script name to an attribute, a conversion and a
// fallback.
struct Known
{
    // Full dotted path in the spelling that attributeName() hands on for storing, whatever case
    // the script used.
    const char* name;
    Type type;
    // Text used by read() when the attribute is absent. It goes through the same conversion as
    // stored text, so it must be valid for the row's type; write() does not consult it.
    const char* def;
};

// The search takes the first match without regard to case, so a second row for the same name would
// have no effect. An absent attribute reads as its row's default: a missing Color gives 536870911,
// the same number as the constant CLNONE, so the two compare as equal integers.
const Known knownProperties[] = {
    {"Visible", Type::Bool, "True"}, {"Enabled", Type::Bool, "True"}, {"Checked", Type::Bool, "True"},
    {"WordWrap", Type::Bool, "True"}, {"StartNewPage", Type::Bool, "False"}, {"Stretched", Type::Bool, "False"},
    {"AutoWidth", Type::Bool, "False"}, {"ParentFont", Type::Bool, "True"}, {"Diagonal", Type::Bool, "False"},
    {"Center", Type::Bool, "False"}, {"KeepAspectRatio", Type::Bool, "True"}, {"AllowExpressions", Type::Bool, "True"},
    {"ReprintOnNewPage", Type::Bool, "False"}, {"KeepTogether", Type::Bool, "False"}, {"HideZeros", Type::Bool, "False"},
    {"PrintOnPreviousPage", Type::Bool, "False"}, {"Active", Type::Bool, "False"},
    {"Left", Type::Float, "0"}, {"Top", Type::Float, "0"}, {"Width", Type::Float, "0"}, {"Height", Type::Float, "0"},
    {"Frame.Width", Type::Float, "1"}, {"GapX", Type::Float, "2"}, {"GapY", Type::Float, "1"},
    {"Font.Style", Type::Int, "0"}, {"Font.Color", Type::Int, "0"}, {"Font.Height", Type::Int, "-13"},
    {"Font.Charset", Type::Int, "1"}, {"Color", Type::Int, "536870911"}, {"Fill.BackColor", Type::Int, "536870911"},
    {"Frame.Typ", Type::Int, "0"}, {"Frame.Color", Type::Int, "0"}, {"RowCount", Type::Int, "0"},
    {"Tag", Type::Int, "0"}, {"CheckColor", Type::Int, "0"}, {"Rotation", Type::Int, "0"}, {"ItemIndex", Type::Int, "-1"},
    {"Font.Name", Type::String, "Arial"}, {"Condition", Type::String, ""}, {"DataSetName", Type::String, ""},
    {"DataField", Type::String, ""}, {"FileLink", Type::String, ""}, {"HAlign", Type::String, "haLeft"},
    {"VAlign", Type::String, "vaTop"}, {"StretchMode", Type::String, "smDontStretch"},
    {"ShiftMode", Type::String, "smAlways"}, {"Expression", Type::String, ""}, {"Caption", Type::String, ""},
    {"Name", Type::String, ""}, {"Filter", Type::String, ""}, {"CheckStyle", Type::String, "csCross"},
    {"Shape", Type::String, "skRectangle"}, {"Hint", Type::String, ""}, {"Style", Type::String, ""},
    {"DisplayFormat.FormatStr", Type::String, ""}, {"DisplayFormat.Kind", Type::String, "fkText"},
    {"KeyValue", Type::String, ""},
};

// Paths that stand for a part of a component and have no single value: read() answers with an
// object and write() refuses them. Memo and Lines are also text paths, and that test comes earlier
// in both methods.
const char* const compounds[] = {"Font", "Frame", "Fill", "Picture", "Memo", "Lines", "Highlight", "DisplayFormat",
                                 "FillGap", "Frame.LeftLine", "Frame.TopLine", "Frame.RightLine",
                                 "Frame.BottomLine", "Highlight.Font", "Hyperlink", "Items"};

// Case folds letter by letter, so names of other lengths never match: the length test first
// spares most comparisons (scripts name properties on every row).
bool sameName(QStringView path, QLatin1String name)
{
    return path.size() == name.size() && path.compare(name, Qt::CaseInsensitive) == 0;
}

// Returns null for a name outside the table. The two callers treat that differently: read() then
// needs the attribute to exist, while write() stores the value as text.
const Known* knownOf(QStringView path)
{
    for (const Known& k : knownProperties)
        if (sameName(path, QLatin1String(k.name)))
            return &k;
    return nullptr;
}

// The spellings that lead to the component's text. For a MemoView they go through text() and
// setText() rather than the attribute list.
bool isTextPath(QStringView p)
{
    return sameName(p, QLatin1String("Text")) || sameName(p, QLatin1String("Memo"))
           || sameName(p, QLatin1String("Lines")) || sameName(p, QLatin1String("Memo.Text"))
           || sameName(p, QLatin1String("Lines.Text"));
}

// The attribute a path stands for: the known spelling, or the component's own spelling.
QString attributeName(const ReportComponent& c, const QString& path)
{
    // This test must precede the table search, because Color is itself a known property and would
    // be returned as it stands. A component holding Fill.BackColor therefore has that attribute
    // read and changed by Color; one without it uses Color.
    if (path.compare(QLatin1String("Color"), Qt::CaseInsensitive) == 0 && c.properties().contains(u"Fill.BackColor"))
        return QStringLiteral("Fill.BackColor");
    if (const Known* k = knownOf(path))
        return QString::fromLatin1(k->name);
    // For a name outside the table the component's existing spelling wins. With no such attribute
    // the script's own spelling is kept, and a write then creates the attribute under it.
    const QString own = c.properties().spelling(path);
    return own.isEmpty() ? path : own;
}

// Throws a plain runtime_error, which carries text but no line or column, since no source position
// is known here.
[[noreturn]] void fail(const QString& text)
{
    throw std::runtime_error(text.toStdString());
}

// Judges by the file extension alone, without looking at the content: photo.JPG is lowered to jpg
// and gives TJPEGImage. An extension not listed, or none, gives TPngImage.
QString graphicClassFor(const QString& file)
{
    const QString ext = QFileInfo(file).suffix().toLower();
    if (ext == QLatin1String("png")) return QStringLiteral("TPngImage");
    if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg")) return QStringLiteral("TJPEGImage");
    if (ext == QLatin1String("bmp")) return QStringLiteral("TBitmap");
    return QStringLiteral("TPngImage");
}

} // namespace

bool ScriptObjectModel::isCompound(QStringView path)
{
    for (const char* c : compounds)
        if (sameName(path, QLatin1String(c)))
            return true;
    return false;
}

// The order of the tests matters: text paths come before compounds because Memo and Lines are
// both, and the calculated properties come before the table because an unknown name without a
// stored attribute ends in an error.
QVariant ScriptObjectModel::read(ReportComponent& c, const QString& path, const FormatSettings& fs)
{
    if (isTextPath(path)) {
        if (auto* memo = dynamic_cast<MemoView*>(&c))
            return memo->text();
        // For a component that is not a memo, Text, Memo.Text and Lines.Text give the Text
        // property, while plain Memo and Lines go on to the compound branch and become objects.
        if (path.compare(QLatin1String("Text"), Qt::CaseInsensitive) == 0 || !isCompound(path))
            return c.property(u"Text");
    }
    if (isCompound(path)) {
        // The object carries the component and the path, so a later access knows which part of
        // which component is meant.
        ScriptObject o;
        o.component = &c;
        o.path = path;
        return value::fromObject(o);
    }
    // Font.Size has no attribute of its own; it is worked out from Font.Height, with -13 standing
    // in when that is absent, the same default as in the table.
    if (path.compare(QLatin1String("Font.Size"), Qt::CaseInsensitive) == 0)
        return qint64(units::pointsFromFontHeight(int(c.properties().integer(u"Font.Height", -13))));
    if (auto* picture = dynamic_cast<PictureView*>(&c)) {
        // The picture's own size in pixels, as a graphic reports it.
        if (path.compare(QLatin1String("Picture.Width"), Qt::CaseInsensitive) == 0)
            return qint64(picture->pictureSize().width());
        if (path.compare(QLatin1String("Picture.Height"), Qt::CaseInsensitive) == 0)
            return qint64(picture->pictureSize().height());
    }
    // Parent comes from the component tree, but Child is stored as a name and looked up in the
    // report at each read. An empty name, or a component without a report, gives an object with no
    // component rather than an error.
    if (path.compare(QLatin1String("Child"), Qt::CaseInsensitive) == 0
        || path.compare(QLatin1String("Parent"), Qt::CaseInsensitive) == 0) {
        ScriptObject o;
        if (path.compare(QLatin1String("Parent"), Qt::CaseInsensitive) == 0) {
            o.component = c.parent();
        } else if (Report* r = c.report()) {
            const QString name = c.property(u"Child");
            o.component = name.isEmpty() ? nullptr : r->findObject(name);
        }
        return value::fromObject(o);
    }
    const QString attr = attributeName(c, path);
    // The search uses the resolved name, so a Color redirected to Fill.BackColor is converted by
    // that attribute's own row.
    const Known* k = knownOf(attr);
    const QString* raw = c.properties().find(attr);
    // An unknown name is an error only if the component has no such attribute; otherwise its raw
    // text is returned without conversion.
    if (!k) {
        if (!raw)
            fail(QStringLiteral("Unknown property '%1' of '%2'").arg(path, c.name()));
        return *raw;
    }
    const QString text = raw ? *raw : QString::fromLatin1(k->def);
    switch (k->type) {
    // Any text other than True, in whatever case, counts as false.
    case Type::Bool: return text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
    case Type::Int: {
        bool ok = false;
        const qint64 v = text.toLongLong(&ok);
        // Text that is not a whole number is returned unchanged instead of failing or turning into
        // 0, so the result may be a string although the row says Int.
        return ok ? QVariant(v) : QVariant(text);
    }
    case Type::Float: {
        double d = 0;
        return PropertyList::parseNumber(text, &d) ? QVariant(d) : QVariant(text);
    }
    case Type::String: break;
    }
    Q_UNUSED(fs);
    return text;
}

// Errors for compounds and for a wrong Child value are thrown before anything is changed. The
// value is converted to the property's type first, so the attribute holds text that read() can
// turn back.
void ScriptObjectModel::write(ReportComponent& c, const QString& path, const QVariant& v, const FormatSettings& fs)
{
    // Must come before the compound test, or assigning to Memo or Lines would be refused.
    if (isTextPath(path)) {
        if (auto* memo = dynamic_cast<MemoView*>(&c)) {
            memo->setText(value::toString(v, fs));
            return;
        }
        c.properties().set(QStringLiteral("Text"), value::toString(v, fs));
        return;
    }
    if (isCompound(path))
        fail(QStringLiteral("Cannot assign to '%1' of '%2'").arg(path, c.name()));
    // Only paths beginning with Font. count, so Highlight.Font.Color leaves ParentFont alone.
    const bool fontChange = path.startsWith(QLatin1String("Font."), Qt::CaseInsensitive);
    if (path.compare(QLatin1String("Font.Size"), Qt::CaseInsensitive) == 0) {
        // The size is stored as a height, the attribute from which read() calculates Font.Size, so
        // both properties stay in step.
        c.properties().setInteger(QStringLiteral("Font.Height"), units::fontHeightFromPoints(value::toDouble(v, fs)));
    } else if (path.compare(QLatin1String("Child"), Qt::CaseInsensitive) == 0) {
        // A null value and an object without a component both end with an empty object here, and
        // so remove the link. Any other value that is not an object is rejected before the
        // attribute is touched.
        const ScriptObject o = value::isObject(v) ? value::object(v) : ScriptObject();
        if (!value::isNull(v) && !value::isObject(v))
            fail(QStringLiteral("Child must be a band or nil"));
        if (o.component)
            c.properties().set(QStringLiteral("Child"), o.component->name());
        else
            c.properties().remove(u"Child");
    } else {
        const QString attr = attributeName(c, path);
        const Known* k = knownOf(attr);
        // A name outside the table is written as text, without the unknown-property error that
        // read() gives.
        const Type t = k ? k->type : Type::String;
        switch (t) {
        case Type::Bool: c.properties().setBoolean(attr, value::toBool(v, fs)); break;
        case Type::Int: c.properties().setInteger(attr, value::toInteger(v, fs)); break;
        case Type::Float: c.properties().setNumber(attr, value::toDouble(v, fs)); break;
        case Type::String:
            // A component assigned to a text property is stored by name, and an object without one
            // as empty text.
            if (value::isObject(v)) {
                const ScriptObject o = value::object(v);
                c.properties().set(attr, o.component ? o.component->name() : QString());
            } else {
                c.properties().set(attr, value::toString(v, fs));
            }
            break;
        }
    }
    // Changing an object's font makes it its own, as in the designer.
    if (fontChange && c.properties().contains(u"ParentFont"))
        c.properties().setBoolean(QStringLiteral("ParentFont"), false);
}

// Returns false if no method fits the name, path and number of arguments, with out left null;
// failures inside a matching method throw. The path is empty for a call on the component itself
// and names the part, such as Memo or Picture, otherwise. Methods handled here give no result, so
// out is null on success too.
bool ScriptObjectModel::call(ReportComponent& c, const QString& path, const QString& method,
                             const QVariantList& args, const FormatSettings& fs, QVariant* out)
{
    const QString m = method.toUpper();
    const QString p = path.toUpper();
    *out = QVariant();
    if (m == QLatin1String("CLEAR") && (p.isEmpty() || p == QLatin1String("MEMO") || p == QLatin1String("LINES"))) {
        write(c, QStringLiteral("Text"), QString(), fs);
        return true;
    }
    if (m == QLatin1String("ADD") && (p == QLatin1String("MEMO") || p == QLatin1String("LINES")) && args.size() == 1) {
        // Text is read under that name because Memo or Lines could give an object here. Adding B
        // to A stores A, a CR LF pair and B; adding to empty text stores B without a leading
        // break.
        const QString text = value::toString(read(c, QStringLiteral("Text"), fs), fs);
        write(c, QStringLiteral("Text"),
              text.isEmpty() ? value::toString(args[0], fs) : text + QStringLiteral("\r\n") + value::toString(args[0], fs), fs);
        return true;
    }
    if (m == QLatin1String("SETBOUNDS") && p.isEmpty() && args.size() == 4) {
        // The names stand in argument order: SetBounds(10, 20, 100, 50) sets Left 10, Top 20,
        // Width 100 and Height 50.
        const char* names[] = {"Left", "Top", "Width", "Height"};
        for (int i = 0; i < 4; ++i)
            c.properties().setNumber(QString::fromLatin1(names[i]), value::toDouble(args[i], fs));
        return true;
    }
    // Null for other components, which makes both picture methods below fall through to the false
    // result.
    auto* picture = dynamic_cast<PictureView*>(&c);
    if (picture && m == QLatin1String("LOADFROMFILE") && (p.isEmpty() || p == QLatin1String("PICTURE"))
        && args.size() == 1) {
        const QString file = value::toString(args[0], fs);
        QFile f(file);
        // Failing here, before setPicture(), leaves the present picture in place.
        if (!f.open(QIODevice::ReadOnly))
            fail(QStringLiteral("Cannot open file \"%1\"").arg(file));
        picture->setPicture(graphicClassFor(file), f.readAll());
        return true;
    }
    if (picture && m == QLatin1String("ASSIGN") && p == QLatin1String("PICTURE") && args.size() == 1) {
        // Copies the picture data of the source component. Nil, a value that is not an object or a
        // source without a picture clears the target instead.
        const ScriptObject src = value::isObject(args[0]) ? value::object(args[0]) : ScriptObject();
        if (src.component && !src.component->property(u"Picture.PropData").isEmpty())
            c.properties().set(QStringLiteral("Picture.PropData"), src.component->property(u"Picture.PropData"));
        else
            c.properties().remove(u"Picture.PropData");
        return true;
    }
    return false;
}

namespace {

// Turns a null engine into an error that names the member the script used, so callers can work
// with a reference.
EngineControl& engineOrFail(EngineControl* engine, const QString& name)
{
    if (!engine)
        fail(QStringLiteral("Engine.%1 can only be used while the report's pages are prepared, not here").arg(name));
    return *engine;
}

} // namespace

QVariant ScriptObjectModel::engineRead(EngineControl* engine, const QString& name)
{
    const QString key = name.toUpper();
    // Answered before the engine is required: without one, FinalPass is true, while the other
    // names fail.
    if (key == QLatin1String("FINALPASS"))
        return engine ? engine->finalPass() : true;
    EngineControl& e = engineOrFail(engine, name);
    if (key == QLatin1String("CURY")) return e.curY();
    if (key == QLatin1String("FREESPACE")) return e.freeSpace();
    if (key == QLatin1String("PAGENO")) return qint64(e.pageNo());
    if (key == QLatin1String("TOTALPAGES")) return qint64(e.totalPages());
    if (key == QLatin1String("PAGEHEIGHT")) return e.pageHeight();
    if (key == QLatin1String("PAGEWIDTH")) return e.pageWidth();
    // Reading this name has an effect: it starts a new page and yields a null value.
    if (key == QLatin1String("NEWPAGE")) { e.newPage(); return {}; } // called without parentheses
    fail(QStringLiteral("Engine.%1 is not supported by this report engine (known: CurY, FreeSpace, PageNo, "
                        "TotalPages, FinalPass, PageHeight, PageWidth, ShowBand, NewPage)").arg(name));
}

// The name is checked before the engine, so assigning to PageNo reports that it cannot be assigned
// even when no engine is running.
void ScriptObjectModel::engineWrite(EngineControl* engine, const QString& name, const QVariant& v,
                                    const FormatSettings& fs)
{
    const QString key = name.toUpper();
    if (key == QLatin1String("CURY")) {
        engineOrFail(engine, name).setCurY(value::toDouble(v, fs));
        return;
    }
    fail(QStringLiteral("Engine.%1 cannot be assigned (only Engine.CurY can)").arg(name));
}

// The band callback turns the script's argument into a component; an empty callback or a null
// result is reported as a missing band. The argument count is checked first, then the engine, then
// the band.
QVariant ScriptObjectModel::engineCall(EngineControl* engine, const QString& name, const QVariantList& args,
                                       const std::function<ReportComponent*(const QVariant&)>& band)
{
    const QString key = name.toUpper();
    if (key == QLatin1String("SHOWBAND")) {
        if (args.size() != 1)
            fail(QStringLiteral("Engine.ShowBand takes one band"));
        EngineControl& e = engineOrFail(engine, name);
        ReportComponent* c = band ? band(args[0]) : nullptr;
        if (!c)
            fail(QStringLiteral("Engine.ShowBand: no band %1 in the report").arg(value::toString(args[0], FormatSettings())));
        e.showBand(*c);
        return {};
    }
    if (key == QLatin1String("NEWPAGE") && args.isEmpty()) {
        engineOrFail(engine, name).newPage();
        return {};
    }
    // Empty parentheses are accepted on a property, so Engine.PageNo() reads the same value as
    // Engine.PageNo.
    if (args.isEmpty())
        return engineRead(engine, name);
    fail(QStringLiteral("Engine.%1 is not a method this report engine supports (known: ShowBand, NewPage)").arg(name));
}

// The key must already be in upper case, since the table is keyed that way and the lookup is
// exact; clRed is not found, CLRED is. On false, out keeps its former value.
bool ScriptObjectModel::constant(const QString& key, QVariant* out)
{
    // Built once, on the first call, and only read afterwards.
    static const QHash<QString, QVariant> table = [] {
        QHash<QString, QVariant> t;
        // Plain colours keep red in the lowest byte, then green, then blue: CLBLUE is 255 * 65536
        // = 16711680. The font style and frame side values are single bits that can be added, so
        // FSBOLD + FSITALIC is 3 and FTLEFT + FTBOTTOM is 9.
        const std::pair<const char*, qint64> ints[] = {
            {"CLBLACK", 0}, {"CLMAROON", 128}, {"CLGREEN", 32768}, {"CLOLIVE", 32896}, {"CLNAVY", 8388608},
            {"CLPURPLE", 8388736}, {"CLTEAL", 8421376}, {"CLGRAY", 8421504}, {"CLSILVER", 12632256},
            {"CLRED", 255}, {"CLLIME", 65280}, {"CLYELLOW", 65535}, {"CLBLUE", 16711680}, {"CLFUCHSIA", 16711935},
            {"CLAQUA", 16776960}, {"CLWHITE", 16777215}, {"CLNONE", 536870911}, {"CLWINDOWTEXT", -16777208},
            {"CLWINDOW", -16777211}, {"CLBTNFACE", -16777201}, {"CLDEFAULT", 536870912},
            {"FSBOLD", 1}, {"FSITALIC", 2}, {"FSUNDERLINE", 4}, {"FSSTRIKEOUT", 8},
            {"FTLEFT", 1}, {"FTRIGHT", 2}, {"FTTOP", 4}, {"FTBOTTOM", 8}, {"MRNONE", 0}, {"MROK", 1},
            {"MRCANCEL", 2}};
        for (const auto& [k, v] : ints)
            t.insert(QString::fromLatin1(k), v);
        // These constants stand for their own names as text: HALEFT gives haLeft, the spelling
        // used for the defaults in the property table, so a script can compare or assign them as
        // strings.
        for (const char* e : {"haLeft", "haRight", "haCenter", "haBlock", "vaTop", "vaBottom", "vaCenter",
                              "smDontStretch", "smActualHeight", "smMaxHeight", "smAlways", "smDontShift",
                              "smWhenOverlapped", "csCross", "csCheck", "csLineCross", "csPlus", "csTick",
                              "skRectangle", "skRoundRectangle", "skEllipse", "skTriangle", "skDiamond",
                              "fsSolid", "fsDash", "fsDot", "fsDashDot", "fsDashDotDot", "fsDouble",
                              "fkText", "fkNumeric", "fkDateTime", "fkBoolean", "poPortrait", "poLandscape"})
            t.insert(QString::fromLatin1(e).toUpper(), QString::fromLatin1(e));
        return t;
    }();
    const auto it = table.constFind(key);
    if (it == table.constEnd())
        return false;
    *out = *it;
    return true;
}

} // namespace vgn::report
