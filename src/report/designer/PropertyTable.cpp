// One table drives the inspector, so a new modelled property is one row here.
#include "report/designer/PropertyTable.h"

#include "report/designer/DesignerError.h"
#include "report/model/Band.h"
#include "report/model/DataSetComponent.h"
#include "report/model/MemoView.h"
#include "report/model/PictureView.h"
#include "report/model/Report.h"
#include "report/model/ReportPage.h"
#include "report/model/Units.h"
#include "report/model/View.h"

namespace vgn::report {
namespace {

using Type = PropertyRow::Type;

// Throws DesignerError when the text is not a number, with the row's wording and the text as it
// was entered. The writers below call this before they touch a property, so a refused value leaves
// the component as it was.
double toNumber(const QString& text, const QString& what)
{
    double v = 0;
    QString t = text.trimmed();
    if (!PropertyList::parseNumber(t, &v))
        throw DesignerError(QStringLiteral("%1 must be a number, not \"%2\"").arg(what, text));
    return v;
}

// Only "true", "1" and "yes" count as true, in any case and with blanks around them: " TRUE " is
// true. All other text, the empty string included, is false and raises no error, unlike toNumber.
bool toBool(const QString& text)
{
    const QString t = text.trimmed().toLower();
    return t == QLatin1String("true") || t == QLatin1String("1") || t == QLatin1String("yes");
}

// The two words must stay the same as the choices listed by the Bool rows, since a row's value is
// shown as one of its choices, and toBool must go on reading them back.
QString boolText(bool b) { return b ? QStringLiteral("True") : QStringLiteral("False"); }

// Rounds to hundredths of a millimetre for display only. The stored pixels keep their full
// precision until the row is written, and then they come from the text.
QString mmText(double px) { return QString::number(units::pxToMm(px), 'f', 2); }

// A length is stored in layout pixels but shown and entered in millimetres, so the read and the
// write convert in opposite directions. Page sizes do not go through here, as they are kept in
// millimetres already.
PropertyRow length(const QString& attr, const QString& label)
{
    // The functions hold copies of attr and label, because the row is used long after this call
    // has returned.
    return {attr, label, Type::Length, {}, {attr},
            [attr](const ReportComponent& c) { return mmText(c.properties().number(attr)); },
            [attr, label](ReportComponent& c, const QString& v) {
                c.properties().setNumber(attr, units::mmToPx(toNumber(v, label)));
            }};
}

// The default goes to both the read and the write. They must agree, or the inspector would show
// one value for an unset attribute while the write compares against another.
PropertyRow flag(const QString& attr, const QString& label, bool def)
{
    return {attr, label, Type::Bool, {QStringLiteral("True"), QStringLiteral("False")}, {attr},
            [attr, def](const ReportComponent& c) { return boolText(c.properties().boolean(attr, def)); },
            [attr, def](ReportComponent& c, const QString& v) { c.properties().setBoolean(attr, toBool(v), def); }};
}

// Free text, stored exactly as entered: it is neither trimmed nor checked, and its default is the
// empty string.
PropertyRow text(const QString& attr, const QString& label)
{
    return {attr, label, Type::Text, {}, {attr},
            [attr](const ReportComponent& c) { return c.property(attr); },
            [attr](ReportComponent& c, const QString& v) { c.properties().setString(attr, v, QString()); }};
}

// A row that takes only the listed values. The default should be one of them, since it is what the
// read gives when the attribute is not set.
PropertyRow choice(const QString& attr, const QString& label, const QStringList& values, const QString& def)
{
    return {attr, label, Type::Choice, values, {attr},
            [attr, def](const ReportComponent& c) { return c.property(attr, def); },
            [attr, values, def](ReportComponent& c, const QString& v) {
                // The match is exact, including case: "haleft" is refused where "haLeft" is
                // listed. The throw comes before the write, so the old value stays.
                if (!values.contains(v))
                    throw DesignerError(QStringLiteral("%1 takes one of %2").arg(attr, values.join(QStringLiteral(", "))));
                c.properties().setString(attr, v, def);
            }};
}

// A colour travels as a decimal integer in text form, both ways. Text that is not a number is
// refused by toNumber, and a fraction would be cut off by the conversion to qint64.
PropertyRow color(const QString& attr, const QString& label, qint64 def)
{
    return {attr, label, Type::Color, {}, {attr},
            [attr, def](const ReportComponent& c) { return QString::number(c.properties().integer(attr, def)); },
            [attr, label, def](ReportComponent& c, const QString& v) {
                c.properties().setInteger(attr, qint64(toNumber(v, label)), def);
            }};
}

// Builds a row over one part of a font. The parts cannot be written singly: a write reads the
// whole FontSpec, lets set change its part, and hands the whole back to the view.
PropertyRow fontRow(const QString& id, const QString& label, Type type,
                    std::function<QString(const FontSpec&)> get, std::function<void(FontSpec&, const QString&)> set)
{
    // Each font row names the complete set, ParentFont included, because setFont takes the whole
    // font and not just the part the row shows.
    static const QStringList fontAttrs{QStringLiteral("Font.Name"), QStringLiteral("Font.Height"),
                                       QStringLiteral("Font.Style"), QStringLiteral("Font.Color"),
                                       QStringLiteral("Font.Charset"), QStringLiteral("ParentFont")};
    PropertyRow row{id, label, type, {}, fontAttrs,
                    [get](const ReportComponent& c) {
                        // A component that is not a View reads as empty text here, and the write
                        // below does nothing for it.
                        auto* v = dynamic_cast<const View*>(&c);
                        return v ? get(v->font()) : QString();
                    },
                    [set](ReportComponent& c, const QString& value) {
                        if (auto* v = dynamic_cast<View*>(&c)) {
                            // The change is made on a copy. When set throws, as for an empty font
                            // name, setFont is not reached and the view keeps its old font.
                            FontSpec f = v->font();
                            set(f, value);
                            v->setFont(f);
                        }
                    }};
    // The type is a parameter here, so the two choices can be filled in only once it is known to
    // be a yes/no row.
    if (type == Type::Bool)
        row.choices = {QStringLiteral("True"), QStringLiteral("False")};
    return row;
}

// One bit of the font style as a yes/no row; the other bits are kept. With bit 2, a style of 5
// becomes 7 when set, and 7 goes back to 5 when cleared.
PropertyRow styleBit(const QString& id, const QString& label, int bit)
{
    return fontRow(id, label, Type::Bool, [bit](const FontSpec& f) { return boolText(f.style & bit); },
                   [bit](FontSpec& f, const QString& v) { f.style = toBool(v) ? (f.style | bit) : (f.style & ~bit); });
}

// The four sides of a frame share the single attribute Frame.Typ, one bit each, so each row
// changes its own bit and must leave the others alone.
PropertyRow frameSide(const QString& id, const QString& label, int bit)
{
    return {id, label, Type::Bool, {QStringLiteral("True"), QStringLiteral("False")}, {QStringLiteral("Frame.Typ")},
            [bit](const ReportComponent& c) { return boolText(c.properties().integer(u"Frame.Typ") & bit); },
            [bit](ReportComponent& c, const QString& v) {
                // The value is read afresh at each write and not kept from when the row was built;
                // otherwise setting the left side and then the top would lose the left.
                qint64 t = c.properties().integer(u"Frame.Typ");
                // The bit is widened before it is inverted, so the mask is 64 bits wide like the
                // value and clears nothing but this side.
                t = toBool(v) ? (t | bit) : (t & ~qint64(bit));
                c.properties().setInteger(QStringLiteral("Frame.Typ"), t, 0);
            }};
}

// The user names offered for a dataset: those in the report's list first, then those of dataset
// components among its objects. A name found in both places appears once.
QStringList dataSetNames(const Report& report)
{
    // The leading empty name is the choice for no dataset; the dataset writers below turn it into
    // two empty names.
    QStringList names{QString()};
    for (const ReportDataSetEntry& e : report.dataSets().entries())
        if (!names.contains(e.userName()))
            names << e.userName();
    for (const ReportComponent* c : report.allObjects())
        if (auto* q = dynamic_cast<const DataSetComponent*>(c); q && !names.contains(q->userName()))
            names << q->userName();
    return names;
}

// The component name of the dataset a user name stands for (the list entry's DataSet).
QString componentNameOf(const Report& report, const QString& userName)
{
    // The report's list is searched before the objects, so its entry wins when both know the name.
    // Case is ignored, and the first match is taken.
    for (const ReportDataSetEntry& e : report.dataSets().entries())
        if (e.userName().compare(userName, Qt::CaseInsensitive) == 0)
            return e.dataSet();
    for (const ReportComponent* c : report.allObjects())
        if (auto* q = dynamic_cast<const DataSetComponent*>(c); q && q->userName().compare(userName, Qt::CaseInsensitive) == 0)
            return q->name();
    // A name that nothing matches stands for itself, so a dataset the report does not know yet can
    // still be entered and is stored under the same text twice.
    return userName;
}

} // namespace

// The rows come in the order the inspector is meant to show them and depend on the component's
// class. Dataset choices are a snapshot taken now, so the rows must be built again when datasets
// change. Some rows keep a pointer to the report and must not outlive it. Apply a row only to a
// component of the kind it was built for, as some functions cast without checking.
std::vector<PropertyRow> PropertyTable::rowsFor(const ReportComponent& c, const Report& report)
{
    std::vector<PropertyRow> rows;
    // The null write marks the name as read-only here. Whoever writes through a row must test for
    // it first, as calling an empty function fails.
    rows.push_back({QStringLiteral("Name"), QStringLiteral("Name"), Type::Text, {}, {QStringLiteral("Name")},
                    [](const ReportComponent& x) { return x.name(); }, nullptr});
    if (auto* page = dynamic_cast<const ReportPage*>(&c)) {
        Q_UNUSED(page);
        // These attributes hold millimetres, so they are plain numbers with no conversion:
        // entering 210 stores 210. Using length() here would scale them wrongly.
        for (const char* a : {"PaperWidth", "PaperHeight", "LeftMargin", "TopMargin", "RightMargin", "BottomMargin"}) {
            const QString attr = QString::fromLatin1(a);
            rows.push_back({attr, attr + QStringLiteral(" (mm)"), Type::Number, {}, {attr},
                            [attr](const ReportComponent& x) { return QString::number(x.properties().number(attr), 'f', 2); },
                            [attr](ReportComponent& x, const QString& v) { x.properties().setNumber(attr, toNumber(v, attr)); }});
        }
        rows.push_back(choice(QStringLiteral("Orientation"), QStringLiteral("Orientation"),
                              {QStringLiteral("poPortrait"), QStringLiteral("poLandscape")}, QStringLiteral("poPortrait")));
        // A page ends here, so it gets none of the position, visibility or font rows below.
        return rows;
    }
    const bool isBand = dynamic_cast<const Band*>(&c) != nullptr;
    // Bands get neither Left nor Width, only Top and Height; the other components get all four.
    if (!isBand)
        rows.push_back(length(QStringLiteral("Left"), QStringLiteral("Left (mm)")));
    rows.push_back(length(QStringLiteral("Top"), QStringLiteral("Top (mm)")));
    if (!isBand)
        rows.push_back(length(QStringLiteral("Width"), QStringLiteral("Width (mm)")));
    rows.push_back(length(QStringLiteral("Height"), QStringLiteral("Height (mm)")));
    rows.push_back(flag(QStringLiteral("Visible"), QStringLiteral("Visible"), true));

    if (auto* band = dynamic_cast<const Band*>(&c)) {
        // Besides data bands, headers and footers can name a dataset too. The other kinds of band
        // get no such row.
        if (band->isDataBand() || band->kind() == BandKind::Header || band->kind() == BandKind::Footer) {
            PropertyRow ds{QStringLiteral("DataSetName"), QStringLiteral("DataSet"), Type::Choice, dataSetNames(report),
                           {QStringLiteral("DataSet"), QStringLiteral("DataSetName")},
                           [](const ReportComponent& x) { return x.property(u"DataSetName"); }, nullptr};
            const Report* r = &report;
            // The user name is resolved when the row is written, not when it is built, so it is
            // looked up in the report as it then stands.
            ds.write = [r](ReportComponent& x, const QString& v) {
                // The component name goes first and the user name second. An empty choice passes
                // two empty strings, which skips the lookup.
                if (auto* b = dynamic_cast<Band*>(&x))
                    b->setDataSet(v.isEmpty() ? QString() : componentNameOf(*r, v), v);
            };
            rows.push_back(ds);
        }
        if (band->isDataBand()) {
            rows.push_back({QStringLiteral("RowCount"), QStringLiteral("RowCount"), Type::Integer, {}, {QStringLiteral("RowCount")},
                            [](const ReportComponent& x) { return x.property(u"RowCount", QStringLiteral("0")); },
                            [](ReportComponent& x, const QString& v) {
                                // The number is parsed as a real and then cut to an integer, so
                                // 2.7 is stored as 2. Text that is not a number throws before
                                // anything is set.
                                x.properties().setInteger(QStringLiteral("RowCount"), qint64(toNumber(v, QStringLiteral("RowCount"))), 0);
                            }});
            rows.push_back(flag(QStringLiteral("PrintIfDetailEmpty"), QStringLiteral("PrintIfDetailEmpty"), false));
        }
        if (band->kind() == BandKind::GroupHeader)
            rows.push_back(text(QStringLiteral("Condition"), QStringLiteral("Condition")));
        // The default is false for a band, while a picture has an attribute of the same name whose
        // default is true; the two rows must not be merged.
        rows.push_back(flag(QStringLiteral("Stretched"), QStringLiteral("Stretched"), false));
        rows.push_back(flag(QStringLiteral("StartNewPage"), QStringLiteral("StartNewPage"), false));
        rows.push_back(flag(QStringLiteral("KeepChild"), QStringLiteral("KeepChild"), false));
        rows.push_back(text(QStringLiteral("Child"), QStringLiteral("Child band")));
        if (band->kind() == BandKind::Header || band->kind() == BandKind::GroupHeader ||
            band->kind() == BandKind::ColumnHeader)
            rows.push_back(flag(QStringLiteral("ReprintOnNewPage"), QStringLiteral("ReprintOnNewPage"), false));
        // Both flags default to true, so a page header or footer that sets neither reads as
        // printed on the first and the last page.
        if (band->kind() == BandKind::PageHeader || band->kind() == BandKind::PageFooter) {
            rows.push_back(flag(QStringLiteral("PrintOnFirstPage"), QStringLiteral("PrintOnFirstPage"), true));
            rows.push_back(flag(QStringLiteral("PrintOnLastPage"), QStringLiteral("PrintOnLastPage"), true));
        }
        // Bands are complete here. What follows is for the objects placed on them.
        return rows;
    }

    // A component that is neither page, band nor View, such as a dataset component, keeps just its
    // name, place, size and visibility. The unchecked casts to View further down rely on this
    // return.
    if (!dynamic_cast<const View*>(&c))
        return rows;
    // The name is trimmed before it is stored, and one made only of blanks is refused.
    rows.push_back(fontRow(QStringLiteral("Font.Name"), QStringLiteral("Font name"), Type::Text,
                           [](const FontSpec& f) { return f.name; },
                           [](FontSpec& f, const QString& v) {
                               if (v.trimmed().isEmpty())
                                   throw DesignerError(QStringLiteral("a font needs a name"));
                               f.name = v.trimmed();
                           }));
    // The size in points is a view of the font's stored height, not an attribute of its own: the
    // read converts height to points and the write converts back.
    rows.push_back(fontRow(QStringLiteral("Font.Size"), QStringLiteral("Font size (pt)"), Type::Number,
                           [](const FontSpec& f) { return QString::number(units::pointsFromFontHeight(f.height)); },
                           [](FontSpec& f, const QString& v) {
                               const double pt = toNumber(v, QStringLiteral("the font size"));
                               if (pt <= 0 || pt > 1000)
                                   throw DesignerError(QStringLiteral("a font size runs from 1 to 1000 points"));
                               f.height = units::fontHeightFromPoints(pt);
                           }));
    rows.push_back(styleBit(QStringLiteral("Font.Bold"), QStringLiteral("Bold"), FontBold));
    rows.push_back(styleBit(QStringLiteral("Font.Italic"), QStringLiteral("Italic"), FontItalic));
    rows.push_back(styleBit(QStringLiteral("Font.Underline"), QStringLiteral("Underline"), FontUnderline));
    rows.push_back(fontRow(QStringLiteral("Font.Color"), QStringLiteral("Font colour"), Type::Color,
                           [](const FontSpec& f) { return QString::number(f.color); },
                           [](FontSpec& f, const QString& v) { f.color = qint64(toNumber(v, QStringLiteral("the colour"))); }));
    // This attribute also stands in the list of each font row, so those rows and this one overlap
    // on it.
    rows.push_back(flag(QStringLiteral("ParentFont"), QStringLiteral("ParentFont"), true));
    rows.push_back(frameSide(QStringLiteral("Frame.Left"), QStringLiteral("Frame left"), FrameLeft));
    rows.push_back(frameSide(QStringLiteral("Frame.Right"), QStringLiteral("Frame right"), FrameRight));
    rows.push_back(frameSide(QStringLiteral("Frame.Top"), QStringLiteral("Frame top"), FrameTop));
    rows.push_back(frameSide(QStringLiteral("Frame.Bottom"), QStringLiteral("Frame bottom"), FrameBottom));
    // The default width of 1 is given on both sides, so an object without the attribute shows 1.
    rows.push_back({QStringLiteral("Frame.Width"), QStringLiteral("Frame width"), Type::Number, {}, {QStringLiteral("Frame.Width")},
                    [](const ReportComponent& x) { return QString::number(x.properties().number(u"Frame.Width", 1)); },
                    [](ReportComponent& x, const QString& v) {
                        x.properties().setNumber(QStringLiteral("Frame.Width"), toNumber(v, QStringLiteral("the frame width")), 1);
                    }});
    rows.push_back(color(QStringLiteral("Frame.Color"), QStringLiteral("Frame colour"), colors::black));
    // Two attributes can hold the fill colour, so the row goes through the view's own fillColor
    // and setFillColor instead of reading either attribute directly.
    rows.push_back({QStringLiteral("Fill.BackColor"), QStringLiteral("Fill colour"), Type::Color, {},
                    {QStringLiteral("Fill.BackColor"), QStringLiteral("Color")},
                    [](const ReportComponent& x) { return QString::number(static_cast<const View&>(x).fillColor()); },
                    [](ReportComponent& x, const QString& v) {
                        static_cast<View&>(x).setFillColor(qint64(toNumber(v, QStringLiteral("the fill colour"))));
                    }});
    // Both names of the dataset, as the format writes them: the component and the user name.
    const Report* r = &report;
    // Offers the same names as the row for bands, but writes the two attributes itself where a
    // band has setDataSet. The names are not checked against the choices on writing.
    PropertyRow ds{QStringLiteral("DataSetName"), QStringLiteral("DataSet"), Type::Choice, dataSetNames(report),
                   {QStringLiteral("DataSet"), QStringLiteral("DataSetName")},
                   [](const ReportComponent& x) { return x.property(u"DataSetName"); },
                   [r](ReportComponent& x, const QString& v) {
                       // With a list entry whose user name is Orders and whose DataSet is qOrders,
                       // choosing Orders stores qOrders here and Orders in DataSetName. The two
                       // must be written together, or the object would point at two datasets.
                       x.properties().setString(QStringLiteral("DataSet"), v.isEmpty() ? QString() : componentNameOf(*r, v),
                                                QString());
                       x.properties().setString(QStringLiteral("DataSetName"), v, QString());
                   }};
    rows.push_back(ds);
    // Free text: the field is not checked against the chosen dataset, and changing the dataset
    // leaves it as it is.
    rows.push_back(text(QStringLiteral("DataField"), QStringLiteral("DataField")));

    // The tests from here on are separate ifs, not a chain, so an object gets the rows of each
    // class it belongs to.
    if (dynamic_cast<const MemoView*>(&c)) {
        // The text may stand under either of two attribute names, so it is read and written
        // through the memo itself. The cast holds because this row is added only for a MemoView.
        rows.push_back({QStringLiteral("Text"), QStringLiteral("Text"), Type::Text, {},
                        {QStringLiteral("Text"), QStringLiteral("Memo.Text")},
                        [](const ReportComponent& x) { return static_cast<const MemoView&>(x).text(); },
                        [](ReportComponent& x, const QString& v) { static_cast<MemoView&>(x).setText(v); }});
        rows.push_back(choice(QStringLiteral("HAlign"), QStringLiteral("Horizontal alignment"),
                              {QStringLiteral("haLeft"), QStringLiteral("haRight"), QStringLiteral("haCenter"),
                               QStringLiteral("haBlock")},
                              QStringLiteral("haLeft")));
        rows.push_back(choice(QStringLiteral("VAlign"), QStringLiteral("Vertical alignment"),
                              {QStringLiteral("vaTop"), QStringLiteral("vaBottom"), QStringLiteral("vaCenter")},
                              QStringLiteral("vaTop")));
        rows.push_back(flag(QStringLiteral("WordWrap"), QStringLiteral("WordWrap"), true));
        rows.push_back(flag(QStringLiteral("AllowExpressions"), QStringLiteral("AllowExpressions"), true));
        // The kind and the format string below are independent rows: changing the kind does not
        // clear or check the string.
        rows.push_back(choice(QStringLiteral("DisplayFormat.Kind"), QStringLiteral("Display format kind"),
                              {QStringLiteral("fkText"), QStringLiteral("fkNumeric"), QStringLiteral("fkDateTime"),
                               QStringLiteral("fkBoolean")},
                              QStringLiteral("fkText")));
        rows.push_back(text(QStringLiteral("DisplayFormat.FormatStr"), QStringLiteral("Display format")));
        // StretchMode and ShiftMode both use values starting with sm, but their lists are
        // separate, and choice() refuses a value from the other list.
        rows.push_back(choice(QStringLiteral("StretchMode"), QStringLiteral("StretchMode"),
                              {QStringLiteral("smDontStretch"), QStringLiteral("smActualHeight"), QStringLiteral("smMaxHeight")},
                              QStringLiteral("smDontStretch")));
        rows.push_back(choice(QStringLiteral("ShiftMode"), QStringLiteral("ShiftMode"),
                              {QStringLiteral("smAlways"), QStringLiteral("smDontShift"), QStringLiteral("smWhenOverlapped")},
                              QStringLiteral("smAlways")));
    }
    if (dynamic_cast<const PictureView*>(&c)) {
        rows.push_back(flag(QStringLiteral("Center"), QStringLiteral("Centred"), false));
        rows.push_back(flag(QStringLiteral("KeepAspectRatio"), QStringLiteral("KeepAspectRatio"), true));
        // True by default, unlike the band attribute of the same name.
        rows.push_back(flag(QStringLiteral("Stretched"), QStringLiteral("Stretched"), true));
    }
    if (dynamic_cast<const CheckBoxView*>(&c)) {
        // Checked and Expression are written independently; setting one leaves the other in place.
        rows.push_back(flag(QStringLiteral("Checked"), QStringLiteral("Checked"), true));
        rows.push_back(text(QStringLiteral("Expression"), QStringLiteral("Expression")));
        rows.push_back(choice(QStringLiteral("CheckStyle"), QStringLiteral("CheckStyle"),
                              {QStringLiteral("csCross"), QStringLiteral("csCheck"), QStringLiteral("csLineCross"),
                               QStringLiteral("csPlus")},
                              QStringLiteral("csCross")));
    }
    if (dynamic_cast<const ShapeView*>(&c))
        rows.push_back(choice(QStringLiteral("Shape"), QStringLiteral("Shape"),
                              {QStringLiteral("skRectangle"), QStringLiteral("skRoundRectangle"), QStringLiteral("skEllipse"),
                               QStringLiteral("skTriangle"), QStringLiteral("skDiamond"), QStringLiteral("skDiagonal1"),
                               QStringLiteral("skDiagonal2")},
                              QStringLiteral("skRectangle")));
    if (dynamic_cast<const LineView*>(&c))
        rows.push_back(flag(QStringLiteral("Diagonal"), QStringLiteral("Diagonal"), false));
    return rows;
}

} // namespace vgn::report
