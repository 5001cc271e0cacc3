// The format table and the safe target file.
#include "report/export/Exporter.h"

#include "report/export/CsvExporter.h"
#include "report/export/DocxExporter.h"
#include "report/export/DotMatrixExporter.h"
#include "report/export/ExportError.h"
#include "report/export/HtmlExporter.h"
#include "report/export/ImageExporter.h"
#include "report/export/PdfExporter.h"
#include "report/export/XlsxExporter.h"
#include "report/export/XmlSpreadsheetExporter.h"

#include "base/OutputPath.h"

#include <QFileInfo>
#include <vector>

namespace vgn::report {

namespace {

struct FormatEntry
{
    const char* name;
    std::vector<const char*> extensions; // the first is the one files get
    std::function<std::unique_ptr<Exporter>()> make;
};

const std::vector<FormatEntry>& formatTable()
{
    static const std::vector<FormatEntry> table = {
        {"pdf", {"pdf"}, [] { return std::make_unique<PdfExporter>(); }},
        {"png", {"png"}, [] { return std::make_unique<ImageExporter>(QStringLiteral("png")); }},
        {"jpeg", {"jpeg", "jpg"}, [] { return std::make_unique<ImageExporter>(QStringLiteral("jpeg")); }},
        {"bmp", {"bmp"}, [] { return std::make_unique<ImageExporter>(QStringLiteral("bmp")); }},
        {"csv", {"csv"}, [] { return std::make_unique<CsvExporter>(); }},
        {"html", {"html", "htm"}, [] { return std::make_unique<HtmlExporter>(); }},
        {"xlsx", {"xlsx"}, [] { return std::make_unique<XlsxExporter>(); }},
        {"docx", {"docx"}, [] { return std::make_unique<DocxExporter>(); }},
        {"xml", {"xml"}, [] { return std::make_unique<XmlSpreadsheetExporter>(); }},
        {"prn", {"prn", "txt"}, [] { return std::make_unique<DotMatrixExporter>(); }},
    };
    return table;
}

} // namespace

std::unique_ptr<Exporter> Exporter::create(const QString& format)
{
    const QString f = format.toLower();
    for (const FormatEntry& e : formatTable())
        for (const char* name : e.extensions)
            if (f == QLatin1String(name))
                return e.make();
    return nullptr;
}

QStringList Exporter::formats()
{
    QStringList names;
    for (const FormatEntry& e : formatTable())
        names << QLatin1String(e.name);
    return names;
}

QString Exporter::formatForPath(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    for (const FormatEntry& e : formatTable())
        for (const char* ext : e.extensions)
            if (suffix == QLatin1String(ext))
                return QLatin1String(e.name);
    return QString();
}

SafeFile::SafeFile(const QString& path) : path_(path), file_(path)
{
    if (path.isEmpty())
        throw ExportError(QStringLiteral("No file name given for the export"));
    if (path == QLatin1String("-"))
        throw ExportError(QStringLiteral("An export writes files; \"-\" (standard output) is for the caller to copy to"));
    // A folder, a device, a FIFO or a link to one is refused before anything is opened.
    try {
        OutputPath::check(path);
    } catch (const Error& e) {
        throw ExportError(e.text(), e.detail());
    }
    if (!file_.open(QIODevice::WriteOnly))
        throw ExportError(QStringLiteral("Cannot write %1: %2").arg(path, file_.errorString()));
}

void SafeFile::write(const QByteArray& bytes)
{
    if (file_.write(bytes) != bytes.size())
        throw ExportError(QStringLiteral("Cannot write %1: %2").arg(path_, file_.errorString()));
}

void SafeFile::commit()
{
    // QSaveFile::commit() does not see bytes its buffer fails to write when it closes: on a
    // full disk it renames an empty file over the target and reports success. Flushing
    // first brings the failure out while the target is still untouched.
    if (!file_.flush()) {
        const QString reason = file_.errorString();
        file_.cancelWriting();
        throw ExportError(QStringLiteral("Cannot write %1: %2").arg(path_, reason));
    }
    if (!file_.commit())
        throw ExportError(QStringLiteral("Cannot write %1: %2").arg(path_, file_.errorString()));
}

} // namespace vgn::report
