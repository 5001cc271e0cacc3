// PDF export: QPdfWriter draws the pages (vector text with embedded font subsets, one PDF page
// per prepared page at its paper size); libqpdf then writes the document information and the
// permissions through the standard security handler (AES-256, or AES-128 for old readers).
#pragma once

#include "report/export/Exporter.h"

namespace vgn::report {

class Report;
class ReportPreparer;

enum class PdfCipher { Aes256, Aes128 };

struct PdfSettings
{
    QString title; // empty: the prepared report's title
    QString author = QStringLiteral("Brenlo Works");
    QString subject = QStringLiteral("Plantillas Dinámicas Velmor by Orlanne V14.0");
    QString creator = QStringLiteral("Brenlo Works");
    int resolution = 1200; // device dots per inch of the PDF's user space
    PdfCipher cipher = PdfCipher::Aes256;
    // What a reader allows without the owner password; there is no user password, so anyone opens it.
    bool allowPrint = true;
    bool allowModify = true;
    bool allowCopy = true;
    bool allowAnnotate = true;
    // Unlocks every permission; empty: a random one per file, kept nowhere. AES-128 files take
    // only characters of PDFDocEncoding.
    QString ownerPassword;

    // The settings for a layout that is not one of the module's own: the layout's
    // ReportOptions author and description where it has them, these defaults otherwise.
    static PdfSettings forLayout(const Report& layout);
};

class PdfExporter : public Exporter
{
public:
    PdfSettings& settings() { return settings_; }
    QString format() const override { return QStringLiteral("pdf"); }
    void exportToFile(const PreparedReport& report, const QString& path) override;
    // The PDF bytes, for callers that keep them in memory.
    QByteArray exportToBytes(const PreparedReport& report);
    // Prepares the preparer's report straight into the PDF, each page drawn as soon as it is
    // done and then let go, so a report of any length takes the memory of a few pages.
    // `result`, when given, receives the title and warnings (no pages). Preparation errors
    // pass through; progress tells pages done with a total of 0.
    QByteArray exportPrepared(ReportPreparer& preparer, PreparedReport* result = nullptr);
    void exportPreparedToFile(ReportPreparer& preparer, const QString& path, PreparedReport* result = nullptr);

    // Rewrites a finished PDF with the settings' document information and security. Throws
    // ExportError when the bytes are not a PDF libqpdf can read or the password does not fit.
    static QByteArray secure(const QByteArray& pdf, const PdfSettings& settings, const QString& fallbackTitle = {});

private:
    PdfSettings settings_;
};

} // namespace vgn::report
