#include "report/preview/FileDialog.h"

#include "report/preview/NameOnlyFileIconProvider.h"

#include <QFileDialog>
#include <QFileInfo>

namespace vgn::report {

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
    return dialog.selectedFiles().value(0);
}

} // namespace vgn::report
