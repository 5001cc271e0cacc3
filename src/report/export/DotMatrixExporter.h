// Dot-matrix export: the prepared pages as fixed-pitch text (10 characters per inch, 6 lines per
// inch) for printer model 0, the generic text printer that takes no control codes. Each text line
// of a memo lands on the character cell of its position; frames are drawn with line characters
// ('-', '|', '+', or the code page's box-drawing characters with graphic frames); pages end with a
// form feed. Bar codes print their value; other pictures and shapes other than lines and
// rectangles have no form in plain text and are left out.
// The text goes to a file, or raw to a printer queue through CUPS.
#pragma once

#include "report/export/Exporter.h"

namespace vgn::report {

struct DotMatrixSettings
{
    int printerModel = 0;       // 0: generic text, the only model without control codes
    bool graphicFrames = false; // box-drawing characters instead of '-', '|', '+'
    QString codePage = QStringLiteral("IBM850");
    double charWidthMm = 25.4 / 10;
    double lineHeightMm = 25.4 / 6;
};

class DotMatrixExporter : public Exporter
{
public:
    DotMatrixSettings& settings() { return settings_; }
    QString format() const override { return QStringLiteral("prn"); }
    void exportToFile(const PreparedReport& report, const QString& path) override;
    // The text of the pages, form feeds between them (before encoding).
    QString exportToText(const PreparedReport& report) const;
    QByteArray exportToBytes(const PreparedReport& report) const;
    // Sends the text raw to a CUPS queue (empty: the default destination); throws ExportError
    // with CUPS's reason when the queue refuses the job. Returns the job id.
    int printToQueue(const PreparedReport& report, const QString& queue, const QString& title = {}) const;

private:
    void checkModel() const;
    DotMatrixSettings settings_;
};

} // namespace vgn::report
