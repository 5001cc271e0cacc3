// Each page is drawn on a white image at the chosen resolution; all files are held as
// temporary files and renamed only once every page has been written.
#include "report/export/ImageExporter.h"

#include "report/export/ExportError.h"
#include "report/render/PageRenderer.h"

#include <QFileInfo>
#include <QImageWriter>
#include <QPainter>

namespace vgn::report {

QStringList ImageExporter::fileNames(const QString& path, int pageCount)
{
    if (pageCount <= 1)
        return {path};
    const QFileInfo info(path);
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    const QString base = info.suffix().isEmpty() ? path : path.left(path.size() - suffix.size());
    QStringList names;
    for (int i = 1; i <= pageCount; ++i)
        names << QStringLiteral("%1-%2%3").arg(base).arg(i).arg(suffix);
    return names;
}

QImage ImageExporter::renderPage(const PreparedPage& page) const
{
    const double scale = PageRenderer::scaleForDpi(dpi_);
    const QSizeF px = page.sizePx() * scale;
    QImage image(qMax(1, int(std::lround(px.width()))), qMax(1, int(std::lround(px.height()))), QImage::Format_RGB32);
    image.setDotsPerMeterX(int(std::lround(dpi_ / 0.0254)));
    image.setDotsPerMeterY(int(std::lround(dpi_ / 0.0254)));
    image.fill(Qt::white);
    QPainter painter(&image);
    PageRenderer::render(painter, page, scale, true);
    painter.end();
    return image;
}

void ImageExporter::exportToFile(const PreparedReport& report, const QString& path)
{
    if (report.pages.empty())
        throw ExportError(QStringLiteral("The report has no pages to export"));
    const QStringList names = fileNames(path, report.pageCount());
    std::vector<std::unique_ptr<SafeFile>> files;
    for (int i = 0; i < report.pageCount(); ++i) {
        auto file = std::make_unique<SafeFile>(names[i]);
        QImageWriter writer(&file->device(), format_.toLatin1());
        if (format_ == QLatin1String("jpeg"))
            writer.setQuality(quality_);
        if (!writer.write(renderPage(report.pages[size_t(i)])))
            throw ExportError(QStringLiteral("Cannot write %1: %2").arg(names[i], writer.errorString()));
        files.push_back(std::move(file));
        reportProgress(i + 1, report.pageCount());
    }
    for (auto& f : files)
        f->commit();
}

} // namespace vgn::report
