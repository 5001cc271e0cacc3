// Fixtures of the drawing tests: a one-page layout whose report title holds the objects under
// test, prepared, rendered to an image by the one painter path, or written to a PDF for its
// text; and the external readers (zbarimg, pdftotext) those tests check the output with.
#pragma once

#include "report/layout/ReportPreparer.h"
#include "report/model/Report.h"
#include "report/render/PageRenderer.h"
#include "report/xml/LayoutReader.h"

#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace vgn::testing {

// A layout with `objects` (XML of views) in a 300-pixel-high report title on an A4 page with
// 10 mm margins; `script` is the report's script text.
inline QByteArray titleLayout(const QString& objects, const QString& script = QString())
{
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
               "<TfrxReport Version=\"6.9.14\" ScriptLanguage=\"PascalScript\" ScriptText.Text=\"%2\">"
               "<TfrxReportPage Name=\"Page1\" PaperWidth=\"210\" PaperHeight=\"297\" PaperSize=\"9\" LeftMargin=\"10\""
               " RightMargin=\"10\" TopMargin=\"10\" BottomMargin=\"10\">"
               "<TfrxReportTitle Name=\"ReportTitle1\" Left=\"0\" Top=\"0\" Width=\"718\" Height=\"300\">%1"
               "</TfrxReportTitle></TfrxReportPage></TfrxReport>")
        .arg(objects, script.toHtmlEscaped().replace(QLatin1String("\n"), QLatin1String("&#13;&#10;")))
        .toUtf8();
}

inline report::PreparedReport prepareLayout(const QByteArray& xml)
{
    report::Report r;
    report::LayoutReader().read(xml, r);
    return report::ReportPreparer(r).prepare();
}

// The page drawn on white at `dpi`.
inline QImage renderPage(const report::PreparedPage& page, double dpi = 96)
{
    const double scale = report::PageRenderer::scaleForDpi(dpi);
    const QSizeF px = page.sizePx() * scale;
    QImage image(px.toSize(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    report::PageRenderer::render(painter, page, scale, true);
    return image;
}

inline QString runTool(const QString& program, const QStringList& args, int* exitCode = nullptr)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(60000);
    if (exitCode)
        *exitCode = p.exitCode();
    return QString::fromUtf8(p.readAllStandardOutput());
}

inline bool haveTool(const QString& program)
{
    return !QStandardPaths::findExecutable(program).isEmpty();
}

// The first page written to a PDF through the painter path and read back by pdftotext.
inline QString pdfText(const report::PreparedPage& page, bool layout = true)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("page.pdf"));
    {
        QPdfWriter writer(path);
        writer.setResolution(300);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter painter(&writer);
        report::PageRenderer::render(painter, page, report::PageRenderer::scaleForDpi(300), false);
    }
    QStringList args;
    if (layout)
        args << QStringLiteral("-layout");
    args << path << QStringLiteral("-");
    return runTool(QStringLiteral("pdftotext"), args);
}

// Pixels of `image` inside `r` (image pixels) whose colour is within `tolerance` of `c`.
inline int countColor(const QImage& image, const QRect& r, const QColor& c, int tolerance = 40)
{
    int n = 0;
    for (int y = qMax(0, r.top()); y <= qMin(image.height() - 1, r.bottom()); ++y)
        for (int x = qMax(0, r.left()); x <= qMin(image.width() - 1, r.right()); ++x) {
            const QColor p = image.pixelColor(x, y);
            if (std::abs(p.red() - c.red()) + std::abs(p.green() - c.green()) + std::abs(p.blue() - c.blue()) <= tolerance)
                ++n;
        }
    return n;
}

// The bounding box of the non-white pixels inside `r`.
inline QRect inkBox(const QImage& image, const QRect& r)
{
    QRect box;
    for (int y = qMax(0, r.top()); y <= qMin(image.height() - 1, r.bottom()); ++y)
        for (int x = qMax(0, r.left()); x <= qMin(image.width() - 1, r.right()); ++x)
            if (qGray(image.pixel(x, y)) < 160)
                box |= QRect(x, y, 1, 1);
    return box;
}

} // namespace vgn::testing
