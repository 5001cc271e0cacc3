// One converter per call: exports convert whole files at once, so opening the converter is
// not worth caching, and a converter is not shareable between threads anyway.
#include "report/export/CodePage.h"

#include "report/export/ExportError.h"

#include <unicode/ucnv.h>

#include <memory>

namespace vgn::report {

namespace {

// Converts text to bytes and back by opening an ICU converter for the named code page and running
// the conversion twice, once to measure and once to fill. encode() and decode() get the converter
// from open(), which throws ExportError for a blank or unrecognized name, and own it until they
// return or throw. isKnown() puts the name to the same test without throwing.
struct ConverterClose
{
    void operator()(UConverter* c) const { ucnv_close(c); }
};
using Converter = std::unique_ptr<UConverter, ConverterClose>;

Converter open(const QString& codePage)
{
    UErrorCode status = U_ZERO_ERROR;
    Converter c(ucnv_open(codePage.toLatin1().constData(), &status));
    // A blank name is refused whatever ICU makes of it; if a converter was opened, the throw still
    // closes it.
    if (U_FAILURE(status) || !c || codePage.trimmed().isEmpty())
        throw ExportError(QStringLiteral("Unknown code page \"%1\"").arg(codePage));
    return c;
}

} // namespace

bool CodePage::isKnown(const QString& codePage)
{
    UErrorCode status = U_ZERO_ERROR;
    UConverter* c = ucnv_open(codePage.toLatin1().constData(), &status);
    // ICU ignores a null converter here, so a failed open needs no branch; the test below only
    // compares the pointer.
    ucnv_close(c);
    return U_SUCCESS(status) && c && !codePage.trimmed().isEmpty();
}

QByteArray CodePage::encode(QStringView text, const QString& codePage)
{
    const Converter c = open(codePage);
    UErrorCode status = U_ZERO_ERROR;
    ucnv_setSubstChars(c.get(), "?", 1, &status);
    // ICU functions return at once when the status already holds an error, so a converter that
    // rejects the substitute would otherwise block the conversion.
    status = U_ZERO_ERROR;
    const auto* source = reinterpret_cast<const UChar*>(text.utf16());
    const int32_t length = int32_t(text.size());
    // Without a buffer ICU only counts: "abc" in a single-byte code page gives 3 and
    // U_BUFFER_OVERFLOW_ERROR, which is the expected outcome here.
    const int32_t needed = ucnv_fromUChars(c.get(), nullptr, 0, source, length, &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status))
        throw ExportError(QStringLiteral("The text cannot be converted to %1").arg(codePage), QString::fromLatin1(u_errorName(status)));
    QByteArray out(needed, Qt::Uninitialized);
    status = U_ZERO_ERROR;
    ucnv_fromUChars(c.get(), out.data(), needed, source, length, &status);
    if (U_FAILURE(status) && status != U_STRING_NOT_TERMINATED_WARNING)
        throw ExportError(QStringLiteral("The text cannot be converted to %1").arg(codePage), QString::fromLatin1(u_errorName(status)));
    return out;
}

QString CodePage::decode(const QByteArray& bytes, const QString& codePage)
{
    const Converter c = open(codePage);
    UErrorCode status = U_ZERO_ERROR;
    // The count is in UTF-16 units, not bytes: a two-byte UTF-8 letter measures 1.
    const int32_t needed = ucnv_toUChars(c.get(), nullptr, 0, bytes.constData(), int32_t(bytes.size()), &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status))
        throw ExportError(QStringLiteral("The bytes are not %1 text").arg(codePage), QString::fromLatin1(u_errorName(status)));
    QString out(needed, Qt::Uninitialized);
    status = U_ZERO_ERROR;
    ucnv_toUChars(c.get(), reinterpret_cast<UChar*>(out.data()), needed, bytes.constData(), int32_t(bytes.size()),
                  &status);
    if (U_FAILURE(status) && status != U_STRING_NOT_TERMINATED_WARNING)
        throw ExportError(QStringLiteral("The bytes are not %1 text").arg(codePage), QString::fromLatin1(u_errorName(status)));
    return out;
}

} // namespace vgn::report
