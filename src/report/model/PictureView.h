// The picture (TfrxPictureView): from a dataset field or embedded in Picture.PropData as a graphic
// class name followed by the image bytes; centred and proportional scaling switches.
#pragma once

#include "report/model/View.h"

#include <QByteArray>
#include <QSize>

namespace vgn::report {

class PictureView : public View
{
public:
    explicit PictureView(const QString& className = QStringLiteral("TfrxPictureView"));

    bool isCentered() const { return properties_.boolean(u"Center", false); }
    void setCentered(bool on) { properties_.setBoolean(QStringLiteral("Center"), on, false); }
    bool keepAspectRatio() const { return properties_.boolean(u"KeepAspectRatio", true); }
    void setKeepAspectRatio(bool on) { properties_.setBoolean(QStringLiteral("KeepAspectRatio"), on, true); }
    bool isStretched() const { return properties_.boolean(u"Stretched", true); }
    QString fileLink() const { return properties_.value(u"FileLink"); }

    // The embedded graphic's class (TPNGObject, TBitmap, TJPEGImage ...) and its image file bytes;
    // empty when there is none. Throws PropDataError on a damaged blob.
    QString pictureClass() const;
    QByteArray pictureBytes() const;
    // The embedded picture's size in its own pixels; empty without a readable picture.
    QSize pictureSize() const;
    // Embeds image file bytes under a graphic class name; an empty array removes the picture.
    void setPicture(const QString& graphicClass, const QByteArray& imageBytes);
};

// The check box (TfrxCheckBoxView): checked state, check style (csCross, csCheck ...), its colour.
class CheckBoxView : public View
{
public:
    explicit CheckBoxView(const QString& className = QStringLiteral("TfrxCheckBoxView"));
    // No layout file showed the engine's defaults, so these three are always written out.
    bool isChecked() const { return properties_.boolean(u"Checked", true); }
    void setChecked(bool on) { properties_.setBoolean(QStringLiteral("Checked"), on); }
    QString checkStyle() const { return properties_.value(u"CheckStyle", QStringLiteral("csCross")); }
    void setCheckStyle(const QString& style) { properties_.setString(QStringLiteral("CheckStyle"), style); }
    qint64 checkColor() const { return properties_.integer(u"CheckColor", colors::black); }
    void setCheckColor(qint64 c) { properties_.setInteger(QStringLiteral("CheckColor"), c); }
    QString expression() const { return properties_.value(u"Expression"); }
};

// The line (TfrxLineView): drawn along its frame side, or corner to corner when Diagonal.
class LineView : public View
{
public:
    explicit LineView(const QString& className = QStringLiteral("TfrxLineView")) : View(className) {}
    bool isDiagonal() const { return properties_.boolean(u"Diagonal", false); }
};

// The shape (TfrxShapeView): skRectangle, skRoundRectangle, skEllipse, skTriangle, skDiamond ...
class ShapeView : public View
{
public:
    explicit ShapeView(const QString& className = QStringLiteral("TfrxShapeView")) : View(className) {}
    QString shape() const { return properties_.value(u"Shape", QStringLiteral("skRectangle")); }
    void setShape(const QString& s) { properties_.setString(QStringLiteral("Shape"), s, QStringLiteral("skRectangle")); }
};

} // namespace vgn::report
