// What the designer asks of the application around it: the file chooser and messages (the
// application's dialog door; the defaults show Qt's dialogs), the fields of datasets it cannot
// read itself, the variables the application answers, the datasets a preview runs on, and a
// hook called once the window shows (scripted sessions and tests drive it from there).
#pragma once

#include "report/check/DesignCheck.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace vgn::report {

class DesignerWindow;
class ReportPreparer;

struct DesignerDialogs
{
    // The chosen file, or empty when the user cancels. filter as Qt's file dialogs take it.
    std::function<QString(const QString& caption, const QString& filter, bool save)> chooseFile;
    std::function<void(const QString& text)> showError;
    std::function<void(const QString& text)> showMessage;
    DesignCheck::FieldSource fieldNames;
    QStringList applicationVariables;
    std::function<void(ReportPreparer& preparer)> bindPreview;
    std::function<void(DesignerWindow& window)> onShown;
};

} // namespace vgn::report
