// The format table and the safe target file.
#include "report/export/Exporter.h"

#include "report/export/CsvExporter.h"
#include "report/export/DocxExporter.h"
#include "report/export/ExportError.h"
#include "report/export/HtmlExporter.h"
#include "report/export/ImageExporter.h"
#include "report/export/PdfExporter.h"
#include "report/export/XlsxExporter.h"

namespace vgn::report {

std::unique_ptr<Exporter> Exporter::create(const QString& format)
{
    const QString f = format.toLower();
    if (f == QLatin1String("pdf"))
        return std::make_unique<PdfExporter>();
    if (f == QLatin1String("png") || f == QLatin1String("bmp"))
        return std::make_unique<ImageExporter>(f);
    if (f == QLatin1String("jpeg") || f == QLatin1String("jpg"))
        return std::make_unique<ImageExporter>(QStringLiteral("jpeg"));
    if (f == QLatin1String("csv"))
        return std::make_unique<CsvExporter>();
    if (f == QLatin1String("html") || f == QLatin1String("htm"))
        return std::make_unique<HtmlExporter>();
    if (f == QLatin1String("xlsx"))
        return std::make_unique<XlsxExporter>();
    if (f == QLatin1String("docx"))
        return std::make_unique<DocxExporter>();
    return nullptr;
}

QStringList Exporter::formats()
{
    return {QStringLiteral("pdf"), QStringLiteral("png"), QStringLiteral("jpeg"), QStringLiteral("bmp"),
            QStringLiteral("csv"), QStringLiteral("html"), QStringLiteral("xlsx"), QStringLiteral("docx")};
}

SafeFile::SafeFile(const QString& path) : path_(path), file_(path)
{
    if (path.isEmpty())
        throw ExportError(QStringLiteral("No file name given for the export"));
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
    if (!file_.commit())
        throw ExportError(QStringLiteral("Cannot write %1: %2").arg(path_, file_.errorString()));
}

} // namespace vgn::report
