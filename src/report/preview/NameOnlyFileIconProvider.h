// Icons and type names for a folder listing, worked out from file names alone. Qt's own
// provider sniffs a file's first bytes when its name does not settle its type, and every
// open and close of a file in this process drops the process's POSIX record locks on it:
// listing the folder of an open SQLite database would release SQLite's locks.
#pragma once

#include <QFileIconProvider>

namespace vgn::report {

class NameOnlyFileIconProvider : public QFileIconProvider
{
public:
    using QFileIconProvider::icon;
    // The theme's icon for the type the name suggests; the style's plain file icon otherwise.
    // Never opens the file.
    QIcon icon(const QFileInfo& info) const override;
    // The description of the type the name suggests ("PNG image"); never opens the file.
    QString type(const QFileInfo& info) const override;
};

} // namespace vgn::report
