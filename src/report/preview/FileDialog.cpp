#include "report/preview/FileDialog.h"

#include "report/preview/NameOnlyFileIconProvider.h"

#include "base/Error.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <sys/stat.h>

namespace vgn::report {
namespace {

// Whether one of this process's open descriptors refers to the file at `path`. Only stat()
// is used, on the file and through /proc/self/fd, so the check itself opens nothing.
bool heldOpenByThisProcess(const QString& path)
{
    struct stat chosen = {};
    if (::stat(QFile::encodeName(path).constData(), &chosen) != 0 || !S_ISREG(chosen.st_mode))
        return false;
    const QString descriptors = QStringLiteral("/proc/self/fd");
    for (const QString& fd : QDir(descriptors).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        struct stat open = {};
        if (::stat(QFile::encodeName(descriptors + QLatin1Char('/') + fd).constData(), &open) == 0 &&
            open.st_dev == chosen.st_dev && open.st_ino == chosen.st_ino)
            return true;
    }
    return false;
}

} // namespace

QString chooseFileName(QWidget* parent, const QString& caption, const QString& filter, FileDialogMode mode,
                       const QString& start)
{
    // Declared before the dialog, so it outlives the dialog's model.
    NameOnlyFileIconProvider icons;
    QFileDialog dialog(parent, caption);
    dialog.setObjectName(QStringLiteral("FileDialog"));
    // The desktop's native dialogs (GTK's, say) run inside this process and read files
    // themselves to guess their types and draw thumbnails.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setIconProvider(&icons);
    dialog.setAcceptMode(mode == FileDialogMode::Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(mode == FileDialogMode::Save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setNameFilter(filter);
    if (!start.isEmpty()) {
        const QFileInfo where(start);
        if (where.isDir())
            dialog.setDirectory(start);
        else
            dialog.selectFile(start);
    }
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    const QString chosen = dialog.selectedFiles().value(0);
    if (heldOpenByThisProcess(chosen))
        throw Error(QStringLiteral("El archivo %1 está en uso por este programa (es su base de datos o uno de "
                                   "sus archivos); elija otro archivo.")
                        .arg(QDir::toNativeSeparators(chosen)));
    return chosen;
}

} // namespace vgn::report
