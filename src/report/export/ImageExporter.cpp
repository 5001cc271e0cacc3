// Each page is drawn on a white image at the chosen resolution; all files are held as
// temporary files and renamed only once every page has been written. A few pages at a time are
// in the thread pool, so only a few encoded pages wait in memory for their file. PNG goes
// through our own libpng settings (most of a page's time is its encoding), other formats
// through Qt's writers.
#include "report/export/ImageExporter.h"

#include "report/export/ExportError.h"
#include "report/export/PngEncoder.h"
#include "report/render/PageRenderer.h"

#include "base/OutputPath.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QImageWriter>
#include <QPainter>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>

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

int ImageExporter::threads() const
{
    return threads_ > 0 ? threads_ : qMax(1, QThread::idealThreadCount());
}

QByteArray ImageExporter::encodePage(const PreparedPage& page) const
{
    if (format_ == QLatin1String("png"))
        return PngEncoder::encode(renderPage(page));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format_.toLatin1());
    if (format_ == QLatin1String("jpeg"))
        writer.setQuality(quality_);
    if (!writer.write(renderPage(page)))
        throw ExportError(writer.errorString());
    return buffer.data();
}

namespace {

struct EncodedPage
{
    QByteArray bytes;
    QString error; // empty: encoded
};

// One page's file, written whole to a hidden temporary file beside its target and closed, so
// a report of thousands of pages holds no file handle per page while the others are drawn.
// commit() moves it over the target; until then the target is untouched, and a file that is
// never committed leaves nothing behind.
class PageFile
{
public:
    // Throws ExportError when the path cannot be an output or its folder takes no file.
    explicit PageFile(const QString& path) : path_(path)
    {
        try {
            target_ = OutputPath(path).target();
        } catch (const Error& e) {
            throw ExportError(e.text(), e.detail());
        }
        const QFileInfo info(target_);
        for (int attempt = 0; attempt < 8; ++attempt) {
            const QString name = QStringLiteral(".%1.%2.part")
                                     .arg(info.fileName())
                                     .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
            file_.setFileName(info.absoluteDir().filePath(name));
            // New files get the permissions QSaveFile gives them (0666 less the umask).
            if (file_.open(QIODevice::WriteOnly | QIODevice::NewOnly))
                return;
            if (file_.error() != QFileDevice::OpenError || !QFile::exists(file_.fileName()))
                break;
        }
        throw ExportError(QStringLiteral("Cannot write %1: %2").arg(path_, file_.errorString()));
    }
    PageFile(const PageFile&) = delete;
    PageFile& operator=(const PageFile&) = delete;
    ~PageFile()
    {
        if (!committed_) {
            file_.close();
            QFile::remove(file_.fileName());
        }
    }

    void write(const QByteArray& bytes)
    {
        // Flushed and closed here: a full disk shows now, while every target is untouched.
        const bool written = file_.write(bytes) == bytes.size() && file_.flush();
        const QString reason = file_.errorString();
        file_.close();
        if (!written || file_.error() != QFileDevice::NoError)
            throw ExportError(QStringLiteral("Cannot write %1: %2").arg(path_, written ? file_.errorString() : reason));
    }

    void commit()
    {
        if (QFile::exists(target_))
            QFile::setPermissions(file_.fileName(), QFile::permissions(target_));
        if (std::rename(QFile::encodeName(file_.fileName()).constData(), QFile::encodeName(target_).constData()) != 0)
            throw ExportError(QStringLiteral("Cannot write %1: %2").arg(path_, QString::fromLocal8Bit(std::strerror(errno))));
        committed_ = true;
    }

private:
    QString path_;
    QString target_;
    QFile file_;
    bool committed_ = false;
};

} // namespace

void ImageExporter::exportToFile(const PreparedReport& report, const QString& path)
{
    if (report.pages.empty())
        throw ExportError(QStringLiteral("The report has no pages to export"));
    const QStringList names = fileNames(path, report.pageCount());
    const auto encode = [this, &report](int i) {
        EncodedPage out;
        try {
            out.bytes = encodePage(report.pages[size_t(i)]);
        } catch (const ExportError& e) {
            out.error = e.text();
        } catch (const std::exception& e) {
            out.error = QString::fromLocal8Bit(e.what());
        }
        return out;
    };
    const int threadCount = qMin(threads(), report.pageCount());
    QThreadPool pool;
    pool.setMaxThreadCount(threadCount);
    // Pages not yet started are dropped when the export fails; the pool waits for the others.
    struct DropQueued
    {
        QThreadPool& pool;
        ~DropQueued() { pool.clear(); }
    } dropQueued{pool};
    // A window of pages in flight, written in page order as each is done: every thread stays
    // busy while the first page of the window is written, with no wait at batch ends.
    const int window = threadCount * 4;
    std::deque<QFuture<EncodedPage>> inFlight;
    std::vector<std::unique_ptr<PageFile>> files;
    int next = 0;
    const auto startNext = [&] {
        // The file first: a folder that takes none fails before its page is drawn.
        files.push_back(std::make_unique<PageFile>(names[next]));
        if (threadCount == 1)
            inFlight.push_back(QtFuture::makeReadyFuture(encode(next)));
        else
            inFlight.push_back(QtConcurrent::run(&pool, encode, next));
        ++next;
    };
    while (next < report.pageCount() && int(inFlight.size()) < window)
        startNext();
    for (int i = 0; i < report.pageCount(); ++i) {
        const EncodedPage page = inFlight.front().result();
        inFlight.pop_front();
        if (!page.error.isEmpty())
            throw ExportError(QStringLiteral("Cannot write %1: %2").arg(names[i], page.error));
        files[size_t(i)]->write(page.bytes);
        reportProgress(i + 1, report.pageCount());
        if (next < report.pageCount())
            startNext();
    }
    for (auto& f : files)
        f->commit();
}

} // namespace vgn::report
