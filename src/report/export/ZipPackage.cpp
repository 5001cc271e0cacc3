// libzip writes into a buffer source that is kept past zip_close, then read back whole.
#include "report/export/ZipPackage.h"

#include "report/export/ExportError.h"

#include <zip.h>

namespace vgn::report {

namespace {

// The message is composed first because the text from zip_error_strerror belongs to the error
// object, which zip_error_fini releases.
[[noreturn]] void fail(const QString& what, zip_error_t* error)
{
    const QString text = QStringLiteral("Cannot build the zip package (%1): %2")
                             .arg(what, QString::fromUtf8(zip_error_strerror(error)));
    zip_error_fini(error);
    throw ExportError(text);
}

} // namespace

// The name is the part's full path inside the archive. QByteArray shares its data, so storing a
// part here does not duplicate the bytes.
void ZipPackage::add(const QString& name, const QByteArray& bytes)
{
    parts_.emplace_back(name, bytes);
}

// Leaves parts_ untouched. The archive is assembled in a libzip buffer and copied out at the end.
QByteArray ZipPackage::finish() const
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!buffer)
        fail(QStringLiteral("buffer"), &error);
    // zip_close gives up the archive's reference to the buffer; this extra one keeps the finished
    // bytes readable afterwards.
    zip_source_keep(buffer);
    zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    if (!archive) {
        zip_source_free(buffer);
        fail(QStringLiteral("open"), &error);
    }
    for (const auto& [name, bytes] : parts_) {
        // libzip copies nothing until zip_close: the part bytes live in parts_ until then.
        zip_source_t* part = zip_source_buffer(archive, bytes.constData(), zip_uint64_t(bytes.size()), 0);
        // Once added, the part source belongs to the archive; when adding fails it is still ours
        // to free.
        if (!part || zip_file_add(archive, name.toUtf8().constData(), part, ZIP_FL_ENC_UTF_8) < 0) {
            if (part)
                zip_source_free(part);
            // Copied before zip_discard, which destroys the archive that owns the message.
            const QString text = QString::fromUtf8(zip_strerror(archive));
            zip_discard(archive);
            zip_source_free(buffer);
            throw ExportError(QStringLiteral("Cannot add %1 to the zip package: %2").arg(name, text));
        }
    }
    // A failed close leaves the archive open, so it has to be discarded explicitly.
    if (zip_close(archive) < 0) {
        const QString text = QString::fromUtf8(zip_strerror(archive));
        zip_discard(archive);
        zip_source_free(buffer);
        throw ExportError(QStringLiteral("Cannot close the zip package: %1").arg(text));
    }
    QByteArray out;
    if (zip_source_open(buffer) < 0) {
        zip_source_free(buffer);
        throw ExportError(QStringLiteral("Cannot read back the zip package"));
    }
    char chunk[65536];
    for (;;) {
        // Returns the bytes read, 0 at the end and a negative number on error.
        const zip_int64_t n = zip_source_read(buffer, chunk, sizeof chunk);
        if (n < 0) {
            zip_source_close(buffer);
            zip_source_free(buffer);
            throw ExportError(QStringLiteral("Cannot read back the zip package"));
        }
        if (n == 0)
            break;
        out.append(chunk, qsizetype(n));
    }
    zip_source_close(buffer);
    zip_source_free(buffer);
    zip_error_fini(&error);
    return out;
}

} // namespace vgn::report
