// The update appends one object (the information dictionary) and a cross-reference section
// whose trailer points back to Qt's (/Prev), which every conforming reader applies; strings are
// written UTF-16BE with a byte-order mark, so accented text survives.
#include "report/export/PdfExporter.h"

#include "report/export/ExportError.h"
#include "report/export/PdfEncryption.h"
#include "report/render/PageRenderer.h"

#include <QBuffer>
#include <QDateTime>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>

namespace vgn::report {

namespace {

QByteArray pdfText(const QString& s)
{
    QByteArray out = "<FEFF";
    for (QChar c : s)
        out += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
    out += '>';
    return out;
}

// Readers take passwords as PDFDocEncoding bytes, which agree with Latin-1 on its printable part.
QByteArray passwordBytes(const QString& password)
{
    for (QChar c : password)
        if (c.unicode() > 0xFF || c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() < 0xA0))
            throw ExportError(QStringLiteral("The PDF owner password may hold Latin-1 letters, digits and signs only"));
    return password.toLatin1();
}

QPageLayout layoutFor(const PreparedPage& page)
{
    const QPageSize size(page.paperMm, QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
    return QPageLayout(size, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

} // namespace

QByteArray PdfExporter::withDocumentInfo(const QByteArray& pdf, const QList<QPair<QByteArray, QString>>& info)
{
    const qsizetype sx = pdf.lastIndexOf("startxref");
    const qsizetype tr = pdf.lastIndexOf("trailer");
    if (sx < 0 || tr < 0 || tr > sx)
        throw ExportError(QStringLiteral("The PDF writer produced no cross-reference table"));
    const QByteArray trailer = pdf.mid(tr, sx - tr);
    const QRegularExpression sizeRx(QStringLiteral("/Size\\s+(\\d+)"));
    const QRegularExpression rootRx(QStringLiteral("/Root\\s+(\\d+\\s+\\d+\\s+R)"));
    const QRegularExpression xrefRx(QStringLiteral("startxref\\s+(\\d+)"));
    const QString trailerText = QString::fromLatin1(trailer);
    const auto size = sizeRx.match(trailerText);
    const auto root = rootRx.match(trailerText);
    const auto prev = xrefRx.match(QString::fromLatin1(pdf.mid(sx)));
    if (!size.hasMatch() || !root.hasMatch() || !prev.hasMatch())
        throw ExportError(QStringLiteral("The PDF writer produced a trailer this export cannot update"));
    const int object = size.captured(1).toInt();

    QByteArray out = pdf;
    if (!out.endsWith('\n'))
        out += '\n';
    const qsizetype objectOffset = out.size();
    out += QByteArray::number(object) + " 0 obj\n<<";
    for (const auto& [key, value] : info)
        out += " /" + key + ' ' + pdfText(value);
    out += " /Producer " + pdfText(QStringLiteral("Qt %1").arg(QString::fromLatin1(qVersion())));
    out += " /CreationDate (D:" + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1() +
           "Z)";
    out += " >>\nendobj\n";
    const qsizetype xrefOffset = out.size();
    out += "xref\n" + QByteArray::number(object) + " 1\n" +
           QByteArray::number(objectOffset).rightJustified(10, '0') + " 00000 n \n";
    out += "trailer\n<< /Size " + QByteArray::number(object + 1) + " /Root " + root.captured(1).toLatin1() +
           " /Info " + QByteArray::number(object) + " 0 R /Prev " + prev.captured(1).toLatin1() + " >>\n";
    out += "startxref\n" + QByteArray::number(xrefOffset) + "\n%%EOF\n";
    return out;
}

QByteArray PdfExporter::exportToBytes(const PreparedReport& report)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setResolution(settings_.resolution);
        writer.setCreator(settings_.creator);
        writer.setTitle(settings_.title.isEmpty() ? report.title : settings_.title);
        if (!report.pages.empty())
            writer.setPageLayout(layoutFor(report.pages.front()));
        QPainter painter;
        if (!painter.begin(&writer))
            throw ExportError(QStringLiteral("The PDF writer could not start"));
        const double scale = PageRenderer::scaleForDpi(settings_.resolution);
        for (size_t i = 0; i < report.pages.size(); ++i) {
            const PreparedPage& page = report.pages[i];
            if (i > 0) {
                writer.setPageLayout(layoutFor(page));
                writer.newPage();
            }
            PageRenderer::render(painter, page, scale, false);
        }
        painter.end();
    }
    QList<QPair<QByteArray, QString>> info;
    info << qMakePair(QByteArray("Title"), settings_.title.isEmpty() ? report.title : settings_.title)
         << qMakePair(QByteArray("Author"), settings_.author) << qMakePair(QByteArray("Subject"), settings_.subject)
         << qMakePair(QByteArray("Creator"), settings_.creator);
    const PdfEncryption encryption(passwordBytes(settings_.ownerPassword));
    return encryption.encrypt(withDocumentInfo(buffer.data(), info));
}

void PdfExporter::exportToFile(const PreparedReport& report, const QString& path)
{
    SafeFile file(path);
    file.write(exportToBytes(report));
    file.commit();
}

} // namespace vgn::report
