// What the embedded report designer starts new reports and objects with (the data module's
// frxDesigner). It lives below the widgets so headless data modules can own it; the dialog
// door's widget side hands it on to the designer.
#pragma once

#include <QColor>
#include <QString>

namespace vgn::suite {

struct DesignerOptions
{
    QString scriptLanguage = QStringLiteral("PascalScript");
    QString fontName = QStringLiteral("Arial");
    int fontSize = 10;                    // points
    QColor fontColor = QColor(0, 0, 0);   // the window-text colour
    double leftMargin = 10, topMargin = 10, rightMargin = 10, bottomMargin = 10; // millimetres
    int paperSize = 9;                    // DMPAPER code, 9 = A4
    double paperWidth = 210, paperHeight = 297; // millimetres
    bool portrait = true;
    QColor gradientStart;                 // invalid: the palette's window colour
    QColor gradientEnd = QColor(218, 214, 182);
    QString templateExtension = QStringLiteral("fr3");
    int restrictions = 0;                 // none
    bool rightToLeft = false;
    bool memoParentFont = false;          // new memos keep their own font
};

} // namespace vgn::suite
