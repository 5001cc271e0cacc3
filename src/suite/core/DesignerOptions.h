// What the embedded report designer starts new reports and objects with (the data module's
// frxDesigner). It lives below the widgets so headless data modules can own it; the dialog
// door's widget side hands it on to the designer.
#pragma once

#include "report/export/MailExporter.h"
#include "report/model/View.h"

#include <QColor>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QWidget;

namespace vgn::report {
class ReportPreparer;
}

namespace vgn::suite {

struct DesignerOptions
{
    QString scriptLanguage = QStringLiteral("PascalScript");
    QString fontName = QStringLiteral("Arial");
    int fontSize = 10;                    // points
    qint64 fontColor = report::colors::windowText; // a layout colour (system colours allowed)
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

    // The variables the application answers while a report runs, offered in the data tree.
    QStringList applicationVariables;
    // Binds the application's data to the designer's preview run of the report being designed.
    std::function<void(report::ReportPreparer&)> bindPreview;
    // The fields of a dataset the designer cannot read itself (an embedded query: the
    // application runs it); nullopt when they are not known.
    std::function<std::optional<QStringList>(const QString& dataSetUserName)> fieldNames;
    // The mail server the preview's e-mail action sends through (the application's settings; it
    // may throw when none is set); without it the preview offers no e-mail.
    std::function<report::SmtpSettings()> mailServer;
    // Called once the designer window shows (a scripted session drives the real window from here).
    std::function<void(QWidget& window)> onShown;
};

} // namespace vgn::suite
