// The file dialog every part of the module shows: Qt's own widget dialog, never the desktop's
// in-process one, with a folder listing that reads names and never file contents (see
// NameOnlyFileIconProvider), so a dialog opened in the folder of the open database leaves the
// database's locks alone.
#pragma once

#include <QString>

class QWidget;

namespace vgn::report {

enum class FileDialogMode { Open, Save };

// A modal file dialog over `parent`, starting in `start` (a folder or a file; the working
// folder when empty). Returns the chosen path, empty when the person cancels. Open asks for
// an existing file; Save for any name. Throws vgn::Error when the chosen file is one this
// process holds open (its database or one of SQLite's files beside it): reading or writing it
// here would drop the process's locks on it or overwrite it under the connection.
QString chooseFileName(QWidget* parent, const QString& caption, const QString& filter, FileDialogMode mode,
                       const QString& start = QString());

} // namespace vgn::report
