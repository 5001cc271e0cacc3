// PDF export: QPdfWriter draws the pages (vector text with embedded font subsets, one PDF page
// per prepared page at its paper size); libqpdf then writes the document information and the
// permissions through the standard security handler (AES-256, or AES-128 for old readers).
#pragma once

#include "report/export/Exporter.h"

#include <QStringList>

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
    // The module grants print, modify, copy and annotate, and high-quality print with print;
    // filling forms and assembling pages on their own it does not. Extraction for accessibility
    // is always granted: readers must allow it from PDF 2.0 on, and libqpdf always sets it.
    bool allowPrint = true;
    bool allowHighQualityPrint = true; // only with allowPrint: without it readers print at low resolution
    bool allowModify = true;
    bool allowCopy = true;
    bool allowAnnotate = true;
    bool allowFillForms = false;
    bool allowAssemble = false;
    // Unlocks every permission; empty: a random one per file, kept nowhere. AES-128 files take
    // only characters of PDFDocEncoding.
    QString ownerPassword;

    // The settings for a layout that is not one of the module's own: the layout's
    // ReportOptions author and description where it has them, these defaults otherwise.
    static PdfSettings forLayout(const Report& layout);

    // The permission names VGN_PDF_DENY takes: print, high-quality-print, modify, copy,
    // annotate, fill-forms, assemble.
    static QStringList permissionNames();
    // Withdraws the permissions named in a comma-separated list (blanks and letter case do not
    // matter, an empty list withdraws none). Throws ExportError naming an unknown permission.
    void deny(const QString& permissions);
    // The settings of the person running the program: the owner password from
    // VGN_PDF_OWNER_PASSWORD and the permissions VGN_PDF_DENY withdraws.
    void applyEnvironment();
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
