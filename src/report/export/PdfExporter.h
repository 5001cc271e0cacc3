// PDF export through QPdfWriter: vector text with embedded font subsets, one PDF page per
// prepared page at its paper size. Title and creator go through QPdfWriter; author and subject,
// which Qt 6.4 cannot set, are added to the document information by an incremental update; the
// file is then rewritten encrypted (PdfEncryption) to carry its permissions.
#pragma once

#include "report/export/Exporter.h"

namespace vgn::report {

struct PdfSettings
{
    QString title;
    QString author = QStringLiteral("Brenlo Works");
    QString subject = QStringLiteral("Plantillas Dinámicas Velmor by Orlanne V14.0");
    QString creator = QStringLiteral("Brenlo Works");
    int resolution = 1200; // device dots per inch of the PDF's user space
    // Unlocks every permission in a reader; empty: a random one per file, kept nowhere. Latin-1.
    QString ownerPassword;
};

class PdfExporter : public Exporter
{
public:
    PdfSettings& settings() { return settings_; }
    QString format() const override { return QStringLiteral("pdf"); }
    void exportToFile(const PreparedReport& report, const QString& path) override;
    // The PDF bytes, for callers that keep them in memory.
    QByteArray exportToBytes(const PreparedReport& report);

    // Appends an incremental update to a PDF with a classic cross-reference table, giving its
    // trailer a new document-information dictionary. Throws ExportError when the bytes are not
    // such a PDF.
    static QByteArray withDocumentInfo(const QByteArray& pdf, const QList<QPair<QByteArray, QString>>& info);

private:
    PdfSettings settings_;
};

} // namespace vgn::report
