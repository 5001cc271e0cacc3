#include "report/preview/NameOnlyFileIconProvider.h"

#include <QFileInfo>
#include <QMimeDatabase>

namespace vgn::report {
namespace {

QMimeType typeByName(const QFileInfo& info)
{
    return QMimeDatabase().mimeTypeForFile(info, QMimeDatabase::MatchExtension);
}

} // namespace

QIcon NameOnlyFileIconProvider::icon(const QFileInfo& info) const
{
    // Folders are safe with the base provider (nothing inside them is read); anything else, a
    // file or a pipe or a device, gets no further than its name, as the platform theme's icon
    // lookup may read it too.
    if (info.isDir())
        return QFileIconProvider::icon(info);
    const QIcon plain = QFileIconProvider::icon(IconType::File);
    if (!info.isFile())
        return plain;
    const QMimeType mime = typeByName(info);
    return QIcon::fromTheme(mime.iconName(), QIcon::fromTheme(mime.genericIconName(), plain));
}

QString NameOnlyFileIconProvider::type(const QFileInfo& info) const
{
    if (!info.isFile())
        return QFileIconProvider::type(info);
    const QMimeType mime = typeByName(info);
    return mime.comment().isEmpty() ? mime.name() : mime.comment();
}

} // namespace vgn::report
