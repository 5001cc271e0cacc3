// Picture export, one file per page (PNG, JPEG or BMP): a one-page report goes to the given
// name, longer ones to NAME-1.png, NAME-2.png ... Either every page file appears or none does.
// Pages are drawn and encoded on several threads at once; the files come out in page order.
#pragma once

#include "report/export/Exporter.h"

#include <QImage>

namespace vgn::report {

class ImageExporter : public Exporter
{
public:
    // "png", "jpeg" or "bmp".
    explicit ImageExporter(const QString& format = QStringLiteral("png")) : format_(format) {}
    QString format() const override { return format_; }
    void setResolution(int dpi) { dpi_ = dpi; }
    int resolution() const { return dpi_; }
    void setJpegQuality(int q) { quality_ = q; }
    // Threads that draw and encode pages; 0 (the default): one per core of the machine.
    void setThreads(int n) { threads_ = qMax(0, n); }
    int threads() const;

    void exportToFile(const PreparedReport& report, const QString& path) override;
    // The files exportToFile writes for a report of `pageCount` pages.
    static QStringList fileNames(const QString& path, int pageCount);
    QImage renderPage(const PreparedPage& page) const;
    // The page drawn and encoded in the exporter's format; throws ExportError when it cannot be.
    QByteArray encodePage(const PreparedPage& page) const;

private:
    QString format_;
    int dpi_ = 96;
    int quality_ = 90;
    int threads_ = 0;
};

} // namespace vgn::report
