/*
 * Runs an exporter over a prepared report, straight into the named file or through a temporary
 * file to standard output, and then states what was written. Both public functions ask the same
 * helper whether the export splits into one picture per page, so the files that get checked and
 * the files named in the status line follow one rule.
 */
#include "tools/commands/ReportOutput.h"

#include "base/InputFile.h"
#include "base/ScratchFolder.h"

#include "report/export/Exporter.h"
#include "report/export/ImageExporter.h"
#include "report/layout/PreparedReport.h"

#include <QTemporaryDir>

#include <limits>

namespace vgn::tools {

namespace {

// A picture export of one page counts as a single file: it may go to standard output and is
// reported under the name as given.
bool onePerPage(const report::Exporter& exporter, int pageCount)
{
    return dynamic_cast<const report::ImageExporter*>(&exporter) && pageCount > 1;
}

} // namespace

void exportTo(report::Exporter& exporter, const report::PreparedReport& prepared, const OutputPath& target)
{
    const bool pictures = onePerPage(exporter, prepared.pageCount());
    if (target.isStandardOutput()) {
        if (pictures)
            throw CommandError("a picture export of several pages writes one file per page; give --out FILE");
        QTemporaryDir scratch(ScratchFolder::templateFor(QStringLiteral("export")));
        if (!scratch.isValid())
            throw CommandError("cannot create a temporary folder for the export");
        const QString file = scratch.filePath(QStringLiteral("report.") + exporter.format());
        exporter.exportToFile(prepared, file);
        // The file has to be read before this block ends, because the QTemporaryDir deletes its
        // folder when it goes out of scope.
        target.write(InputFile::read(file, std::numeric_limits<qint64>::max() / 2));
        return;
    }
    // The page names are derived from the target's, so each needs its own check; checking them all
    // first means a refused page stops the export before any is written.
    if (pictures)
        for (const QString& page : report::ImageExporter::fileNames(target.given(), prepared.pageCount()))
            OutputPath::check(page);
    exporter.exportToFile(prepared, target.given());
}

void tellReportWritten(CommandContext& c, const report::Exporter& exporter, const OutputPath& target, int pageCount)
{
    const QString written = onePerPage(exporter, pageCount)
                                ? report::ImageExporter::fileNames(target.given(), pageCount).join(QStringLiteral(", "))
                                : target.given();
    c.err << "report written: " << written << " (" << pageCount << (pageCount == 1 ? " page" : " pages") << ", "
          << exporter.format() << ")\n";
}

} // namespace vgn::tools
