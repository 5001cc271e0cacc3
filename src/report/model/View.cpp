// Common properties of report objects.
#include "report/model/View.h"

#include "report/model/Units.h"

namespace vgn::report {

// Gives report objects typed access to geometry, font, fill and data binding, all kept as named
// properties rather than in separate fields. Getters read the property list each time and fall
// back to a default when an entry is absent, so an object with no stored font still yields a
// usable FontSpec. Font heights convert between points and negative pixels here.
double FontSpec::points() const
{
    return std::abs(height) * 72.0 / 96.0;
}

// Rounding to whole pixels loses a little: 10 pt is 13.33 px, stored as -13, and points() then
// gives 9.75.
FontSpec FontSpec::fromPoints(const QString& name, double points, int style, qint64 color)
{
    FontSpec f;
    f.name = name;
    f.height = units::fontHeightFromPoints(points);
    f.style = style;
    f.color = color;
    return f;
}

View::View(const QString& className) : ReportComponent(className) {}

void View::setGeometry(double left, double top, double width, double height)
{
    properties_.setNumber(QStringLiteral("Left"), left);
    properties_.setNumber(QStringLiteral("Top"), top);
    properties_.setNumber(QStringLiteral("Width"), width);
    properties_.setNumber(QStringLiteral("Height"), height);
}

// Each missing property keeps the FontSpec default, such as Arial or -13. ParentFont is not
// consulted.
FontSpec View::font() const
{
    FontSpec f;
    f.name = properties_.value(u"Font.Name", f.name);
    f.height = int(properties_.number(u"Font.Height", f.height));
    f.style = int(properties_.integer(u"Font.Style", f.style));
    f.color = properties_.integer(u"Font.Color", f.color);
    f.charset = int(properties_.integer(u"Font.Charset", f.charset));
    return f;
}

void View::setFont(const FontSpec& f)
{
    properties_.setInteger(QStringLiteral("Font.Charset"), f.charset);
    properties_.setInteger(QStringLiteral("Font.Color"), f.color);
    properties_.setInteger(QStringLiteral("Font.Height"), f.height);
    properties_.setString(QStringLiteral("Font.Name"), f.name);
    properties_.setInteger(QStringLiteral("Font.Style"), f.style);
    properties_.setBoolean(QStringLiteral("ParentFont"), false);
}

// Fill.BackColor wins whenever it is present, even if it holds clNone; Color counts only in its
// absence.
qint64 View::fillColor() const
{
    if (properties_.contains(u"Fill.BackColor"))
        return properties_.integer(u"Fill.BackColor", colors::none);
    return properties_.integer(u"Color", colors::none);
}

void View::setFillColor(qint64 color)
{
    properties_.setInteger(QStringLiteral("Fill.BackColor"), color, colors::none);
}

void View::setDataField(const QString& dataSetName, const QString& field)
{
    properties_.setString(QStringLiteral("DataField"), field, QString());
    properties_.setString(QStringLiteral("DataSetName"), dataSetName, QString());
}

} // namespace vgn::report
