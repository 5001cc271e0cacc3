// Permissions for exported PDFs through the Standard Security Handler, revision 3 (RC4 with a
// 128-bit key): a finished PDF with a classic cross-reference table is rewritten once with every
// string and stream encrypted, an empty user password (anyone opens it) and a chosen permission set.
#pragma once

#include <QByteArray>

namespace vgn::report {

class PdfEncryption
{
public:
    // The permission word (/P): print (bit 3), modify (bit 4), copy (bit 5) and annotate (bit 6)
    // granted; the revision 3 refinements (fill forms, accessibility extraction, assemble,
    // high-quality print: bits 9-12) cleared, so a reader grants exactly those four; bits 1-2
    // clear and the reserved bits 7-8 and 13-32 set, as revision 3 requires.
    static constexpr qint32 permissions = qint32(0xFFFFF0FCu); // -3844

    // `ownerPassword` (PDFDocEncoding bytes; only the first 32 count) unlocks every permission
    // in a reader; when empty, each encrypt() draws a random one that is never kept.
    explicit PdfEncryption(const QByteArray& ownerPassword = {});

    // Returns `pdf` rewritten with an /Encrypt dictionary and a fresh /ID. Throws ExportError
    // when the bytes are not a PDF this rewrite can read (cross-reference streams, a damaged
    // object or table, a file already encrypted).
    QByteArray encrypt(const QByteArray& pdf) const;

    // The building blocks (ISO 32000-1, 7.6), for the rewrite and its tests.
    static QByteArray rc4(const QByteArray& key, const QByteArray& data);
    static QByteArray md5(const QByteArray& data);
    // Algorithm 3: the /O entry from the owner and user passwords.
    static QByteArray ownerEntry(const QByteArray& ownerPassword, const QByteArray& userPassword);
    // Algorithm 2: the 16-byte file key.
    static QByteArray fileKey(const QByteArray& userPassword, const QByteArray& ownerEntry, qint32 p,
                              const QByteArray& firstId);
    // Algorithm 5: the /U entry (32 bytes, the last 16 arbitrary: the padding's first 16).
    static QByteArray userEntry(const QByteArray& fileKey, const QByteArray& firstId);
    // Algorithm 1: the RC4 key of one indirect object's strings and stream.
    static QByteArray objectKey(const QByteArray& fileKey, int number, int generation);

private:
    QByteArray ownerPassword_;
};

} // namespace vgn::report
