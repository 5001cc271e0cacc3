// The exporters' common face: one class per format, each sees prepared pages only. Files are
// written through SafeFile (a temporary file renamed over the target on success), so a failed
// export never leaves half a file or damages an existing one.
#pragma once

#include "report/layout/PreparedReport.h"

#include <QSaveFile>
#include <functional>
#include <memory>

namespace vgn::report {

class Exporter
{
public:
    virtual ~Exporter() = default;
    // The format's short name and file suffix: "pdf", "png", "csv" ...
    virtual QString format() const = 0;
    // Writes the report to `path`; throws ExportError with the reason.
    virtual void exportToFile(const PreparedReport& report, const QString& path) = 0;

    // Told after each page (or row block) is done; exports never ask anything of a person,
    // an existing file is replaced without a question.
    std::function<void(int done, int total)> onProgress;

    // pdf, png, jpeg (jpg), bmp, csv, html (htm), xlsx, docx, xml (the XML spreadsheet), prn
    // (dot-matrix text, also txt); nullptr for another name.
    static std::unique_ptr<Exporter> create(const QString& format);
    static QStringList formats();
    // The format a file name's extension stands for ("report.XLSX" gives "xlsx"); empty if none.
    static QString formatForPath(const QString& path);

protected:
    void reportProgress(int done, int total) const
    {
        if (onProgress)
            onProgress(done, total);
    }
};

// A target file written through a temporary file in the same folder.
class SafeFile
{
public:
    // Throws ExportError when the folder cannot take the temporary file.
    explicit SafeFile(const QString& path);
    QIODevice& device() { return file_; }
    void write(const QByteArray& bytes);
    // Renames the temporary file over the target; throws ExportError on failure.
    void commit();
    QString path() const { return path_; }

private:
    QString path_;
    QSaveFile file_;
};

} // namespace vgn::report
