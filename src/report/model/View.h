// The base of the report objects (memo, picture, check box, line, shape and every other view):
// geometry in pixels at 96 dpi relative to the owning band, font, frame, fill and visibility.
#pragma once

#include "report/model/ReportComponent.h"

namespace vgn::report {

// Delphi TColor values as the format stores them ($00BBGGRR; negative values are system colours).
namespace colors {
inline constexpr qint64 black = 0;
inline constexpr qint64 white = 16777215;
inline constexpr qint64 silver = 12632256;
inline constexpr qint64 none = 536870911;          // clNone
inline constexpr qint64 windowText = -16777208;    // clWindowText
inline constexpr qint64 window = -16777211;        // clWindow
inline constexpr qint64 buttonFace = -16777201;    // clBtnFace
} // namespace colors

// Frame.Typ bits and Font.Style bits.
enum FrameSide : int { FrameLeft = 1, FrameRight = 2, FrameTop = 4, FrameBottom = 8, FrameAll = 15 };
enum FontStyleFlag : int { FontBold = 1, FontItalic = 2, FontUnderline = 4, FontStrikeOut = 8 };

struct FontSpec
{
    QString name = QStringLiteral("Arial");
    int height = -13; // minus the pixel height at 96 dpi
    int style = 0;    // FontStyleFlag bits
    qint64 color = colors::black;
    int charset = 1;
    double points() const;
    static FontSpec fromPoints(const QString& name, double points, int style = 0, qint64 color = colors::black);
    bool operator==(const FontSpec&) const = default;
};

class View : public ReportComponent
{
public:
    explicit View(const QString& className);

    double left() const { return properties_.number(u"Left"); }
    double top() const { return properties_.number(u"Top"); }
    double width() const { return properties_.number(u"Width"); }
    double height() const { return properties_.number(u"Height"); }
    void setGeometry(double left, double top, double width, double height);
    bool isVisible() const { return properties_.boolean(u"Visible", true); }
    void setVisible(bool on) { properties_.setBoolean(QStringLiteral("Visible"), on, true); }

    bool parentFont() const { return properties_.boolean(u"ParentFont", true); }
    FontSpec font() const;
    // Writes the whole Font.* set and ParentFont="False", as the format does for own fonts.
    void setFont(const FontSpec& font);

    int frameSides() const { return int(properties_.integer(u"Frame.Typ", 0)); }
    void setFrameSides(int sides) { properties_.setInteger(QStringLiteral("Frame.Typ"), sides); }
    qint64 frameColor() const { return properties_.integer(u"Frame.Color", colors::black); }
    double frameWidth() const { return properties_.number(u"Frame.Width", 1); }
    // Background: Fill.BackColor in newer files, Color in older ones; clNone when there is none.
    qint64 fillColor() const;
    void setFillColor(qint64 color);

    // The field shown by a data-bound object, by dataset user name.
    QString dataSetName() const { return properties_.value(u"DataSetName"); }
    QString dataField() const { return properties_.value(u"DataField"); }
    void setDataField(const QString& dataSetName, const QString& field);
};

} // namespace vgn::report
