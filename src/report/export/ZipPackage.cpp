// libzip writes into a buffer source that is kept past zip_close, then read back whole.
#include "report/export/ZipPackage.h"

#include "report/export/ExportError.h"

#include <zip.h>

namespace vgn::report {

namespace {

// Ends the error as well as reporting it: the text is copied first because zip_error_fini may free
// what zip_error_strerror returned. Callers must not use the error afterwards.
[[noreturn]] void fail(const QString& what, zip_error_t* error)
{
    const QString text = QStringLiteral("Cannot build the zip package (%1): %2")
                             .arg(what, QString::fromUtf8(zip_error_strerror(error)));
    zip_error_fini(error);
    throw ExportError(text);
}

} // namespace

// Names are not compared here. A name added twice makes finish() throw, since zip_file_add refuses
// an existing entry unless told to overwrite.
void ZipPackage::add(const QString& name, const QByteArray& bytes)
{
    parts_.emplace_back(name, bytes);
}

// Leaves parts_ unchanged, so it can be called again and builds the archive anew each time.
QByteArray ZipPackage::finish() const
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!buffer)
        fail(QStringLiteral("buffer"), &error);
    // The archive takes over one reference to the buffer and drops it when it is closed or
    // discarded. This second reference keeps the finished bytes readable after zip_close.
    zip_source_keep(buffer);
    zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    if (!archive) {
        zip_source_free(buffer);
        fail(QStringLiteral("open"), &error);
    }
    for (const auto& [name, bytes] : parts_) {
        // libzip copies nothing until zip_close: the part bytes live in parts_ until then.
        zip_source_t* part = zip_source_buffer(archive, bytes.constData(), zip_uint64_t(bytes.size()), 0);
        // On success the archive owns `part`; on failure it still belongs to this function and is
        // freed below.
        if (!part || zip_file_add(archive, name.toUtf8().constData(), part, ZIP_FL_ENC_UTF_8) < 0) {
            if (part)
                zip_source_free(part);
            // The message belongs to the archive, so it is copied before zip_discard destroys it.
            const QString text = QString::fromUtf8(zip_strerror(archive));
            zip_discard(archive);
            zip_source_free(buffer);
            throw ExportError(QStringLiteral("Cannot add %1 to the zip package: %2").arg(name, text));
        }
    }
    // The parts are compressed and written here. If that fails the archive stays open, so it still
    // has to be discarded.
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
    // Reads until 0 marks the end: an archive of 150000 bytes arrives as 65536, 65536 and 18928
    // bytes.
    for (;;) {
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

// The source refers to the caller's bytes without copying them, so `archive` must stay unchanged
// until zip_discard below.
std::vector<std::pair<QString, QByteArray>> ZipPackage::read(const QByteArray& archive)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source =
        zip_source_buffer_create(archive.constData(), zip_uint64_t(archive.size()), 0, &error);
    if (!source)
        fail(QStringLiteral("buffer"), &error);
    // ZIP_CHECKCONS adds stricter consistency checks on opening. Once open, the archive owns the
    // source, so the later paths free only the archive.
    zip_t* zip = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!zip) {
        zip_source_free(source);
        const QString text = QString::fromUtf8(zip_error_strerror(&error));
        zip_error_fini(&error);
        throw ExportError(QStringLiteral("The zip package written cannot be read back: %1").arg(text));
    }
    zip_error_fini(&error);
    std::vector<std::pair<QString, QByteArray>> parts;
    const zip_int64_t count = zip_get_num_entries(zip, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        // Null when either the entry's data or its content cannot be had; both cases end in the
        // one error below.
        zip_file_t* file = zip_stat_index(zip, zip_uint64_t(i), 0, &stat) == 0
                               ? zip_fopen_index(zip, zip_uint64_t(i), 0)
                               : nullptr;
        QByteArray bytes;
        bool read = file != nullptr;
        if (file) {
            bytes.resize(qsizetype(stat.size));
            // Anything short of the full uncompressed size counts as a failure. An empty part
            // passes, as 0 equals 0.
            read = zip_fread(file, bytes.data(), stat.size) == zip_int64_t(stat.size);
            zip_fclose(file);
        }
        if (!read) {
            const QString text = QString::fromUtf8(zip_strerror(zip));
            zip_discard(zip);
            throw ExportError(QStringLiteral("Part %1 of the zip package written cannot be read back: %2")
                                  .arg(i)
                                  .arg(text));
        }
        // Both name and bytes are copies, so they outlive the archive.
        parts.emplace_back(QString::fromUtf8(stat.name), bytes);
    }
    zip_discard(zip);
    return parts;
}

} // namespace vgn::report
