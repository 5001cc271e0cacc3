// The pages go through Qt's PDF writer; libqpdf rewrites the result once, with the information
// dictionary replaced and every string and stream encrypted. The owner password leaves this
// file only inside the encryption dictionary's hashes.
#include "report/export/PdfExporter.h"

#include "report/export/ExportError.h"
#include "report/layout/ReportPreparer.h"
#include "report/model/Report.h"
#include "report/render/PageRenderer.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRandomGenerator>
#include <algorithm>
#include <functional>
#include <iterator>
#include <memory>

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>
#include <qpdf/QUtil.hh>

namespace vgn::report {

namespace {

// ExactMatch keeps Qt from swapping the paper for a standard size close to it. The orientation
// stays Portrait even for wide paper because the size already carries its own width and height:
// 297 x 210 mm remains wide, while Landscape would turn it.
QPageLayout layoutFor(const PreparedPage& page)
{
    const QPageSize size(page.paperMm, QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
    return QPageLayout(size, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

// 24 random bytes become exactly 32 Base64 characters, all ASCII, so passwordBytes() can carry the
// result under either cipher.
QString randomPassword()
{
    QByteArray bytes(24, Qt::Uninitialized);
    QRandomGenerator::system()->generate(bytes.begin(), bytes.end());
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// AES-256 (revision 6) takes passwords as UTF-8; revision 4 as PDFDocEncoding bytes.
std::string passwordBytes(const QString& password, PdfCipher cipher)
{
    const std::string utf8 = password.toStdString();
    if (cipher == PdfCipher::Aes256)
        return utf8;
    std::string doc;
    // The call returns false when a character had to be replaced by "?". Failing here keeps the
    // file from being locked with a password other than the one given.
    if (!QUtil::utf8_to_pdf_doc(utf8, doc, '?'))
        throw ExportError(QStringLiteral("The PDF owner password holds characters an AES-128 file cannot carry"));
    return doc;
}

QPDFObjectHandle infoString(const QString& s)
{
    return QPDFObjectHandle::newUnicodeString(s.toStdString());
}

// Draws pages into Qt's PDF writer one at a time, as they come; the writer starts at the
// first page, whose paper it takes.
class PdfPageWriter : public PageSink
{
public:
    PdfPageWriter(const PdfSettings& settings, std::function<void(int)> pageDone)
        : settings_(settings), pageDone_(std::move(pageDone))
    {
        buffer_.open(QIODevice::WriteOnly);
    }

    void addPage(const PreparedPage& page) override
    {
        // The first page's layout has to be set before painter_.begin(), which opens that page.
        // For later pages the layout is set before newPage(), so that the new page takes it and
        // the finished one keeps its own.
        if (!writer_) {
            writer_ = std::make_unique<QPdfWriter>(&buffer_);
            writer_->setResolution(settings_.resolution);
            writer_->setCreator(settings_.creator);
            writer_->setPageLayout(layoutFor(page));
            if (!painter_.begin(writer_.get()))
                throw ExportError(QStringLiteral("The PDF writer could not start"));
        } else {
            writer_->setPageLayout(layoutFor(page));
            writer_->newPage();
        }
        PageRenderer::render(painter_, page, PageRenderer::scaleForDpi(settings_.resolution), false);
        // Counted after rendering, so the callback gets 1 once the first page is drawn.
        ++pages_;
        if (pageDone_)
            pageDone_(pages_);
    }

    // The finished document, before its information and security are written.
    QByteArray finish()
    {
        if (!writer_) {
            // No page: Qt's writer still writes a document of one empty page.
            writer_ = std::make_unique<QPdfWriter>(&buffer_);
            writer_->setResolution(settings_.resolution);
            writer_->setCreator(settings_.creator);
            if (!painter_.begin(writer_.get()))
                throw ExportError(QStringLiteral("The PDF writer could not start"));
        }
        // Ending the painter completes the PDF in buffer_, so the bytes are taken only afterwards.
        // Call finish() once, after the last addPage().
        painter_.end();
        writer_.reset();
        return buffer_.data();
    }

private:
    // Held by reference: the settings must outlive this object.
    const PdfSettings& settings_;
    std::function<void(int)> pageDone_;
    QBuffer buffer_;
    std::unique_ptr<QPdfWriter> writer_;
    // Declared after writer_ and buffer_, so it is destroyed before them. When an exception leaves
    // a page half drawn, the painter still ends while its device exists.
    QPainter painter_;
    int pages_ = 0;
};

} // namespace

// Blank author and description leave the defaults of PdfSettings in place. The title falls back to
// the description: with no name and the description "Sales", both title and subject become
// "Sales". With neither, the title is empty and secure() uses its fallback.
PdfSettings PdfSettings::forLayout(const Report& layout)
{
    PdfSettings s;
    const PropertyList& p = layout.properties();
    const QString author = p.value(u"ReportOptions.Author").trimmed();
    const QString description = p.value(u"ReportOptions.Description.Text").trimmed();
    const QString name = p.value(u"ReportOptions.Name").trimmed();
    if (!author.isEmpty())
        s.author = author;
    if (!description.isEmpty())
        s.subject = description;
    s.title = name.isEmpty() ? description : name;
    return s;
}

namespace {

// Ties a name accepted by deny() to the flag it clears, through a pointer to member.
struct Permission
{
    const char* name;
    bool PdfSettings::*flag;
};

// deny() recognises only the names in this table, and permissionNames() lists them in this order,
// also for the error message. A new permission flag needs a row here before it can be denied by
// name.
const Permission permissions[] = {
    {"print", &PdfSettings::allowPrint},       {"high-quality-print", &PdfSettings::allowHighQualityPrint},
    {"modify", &PdfSettings::allowModify},     {"copy", &PdfSettings::allowCopy},
    {"annotate", &PdfSettings::allowAnnotate}, {"fill-forms", &PdfSettings::allowFillForms},
    {"assemble", &PdfSettings::allowAssemble},
};

} // namespace

QStringList PdfSettings::permissionNames()
{
    QStringList names;
    for (const Permission& p : permissions)
        names << QLatin1String(p.name);
    return names;
}

// Only clears flags, never sets one. Case, blanks around a name and empty entries do not matter: "
// Copy, ,print" clears allowCopy and allowPrint. Names are applied from left to right, so those
// before an unknown one are already cleared when it throws.
void PdfSettings::deny(const QString& list)
{
    for (const QString& given : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString name = given.trimmed().toLower();
        if (name.isEmpty())
            continue;
        const auto found =
            std::find_if(std::begin(permissions), std::end(permissions),
                         [&name](const Permission& p) { return name == QLatin1String(p.name); });
        if (found == std::end(permissions))
            throw ExportError(
                QStringLiteral("VGN_PDF_DENY names an unknown PDF permission \"%1\" (known: %2)")
                    .arg(name, permissionNames().join(QStringLiteral(", "))));
        this->*(found->flag) = false;
    }
}

// Replaces whatever owner password was set before. An unset variable reads as an empty string,
// which makes secure() draw a random password and makes deny() change nothing.
void PdfSettings::applyEnvironment()
{
    ownerPassword = qEnvironmentVariable("VGN_PDF_OWNER_PASSWORD");
    deny(qEnvironmentVariable("VGN_PDF_DENY"));
}

// Parses the finished PDF, swaps its information dictionary and writes it out again encrypted. A
// random owner password is neither stored nor returned, so without a configured one nobody can
// unlock the full permissions by password.
QByteArray PdfExporter::secure(const QByteArray& pdf, const PdfSettings& settings, const QString& fallbackTitle)
{
    const std::string owner =
        passwordBytes(settings.ownerPassword.isEmpty() ? randomPassword() : settings.ownerPassword, settings.cipher);
    try {
        QPDF doc;
        doc.setSuppressWarnings(true);
        // qpdf refers to these bytes rather than copying them and reads objects as it needs them,
        // so `pdf` has to stay unchanged until write() is done.
        doc.processMemoryFile("export", pdf.constData(), size_t(pdf.size()));
        if (doc.isEncrypted())
            throw ExportError(QStringLiteral("The PDF is already encrypted"));
        // Starts from an empty dictionary, so entries of the incoming PDF that are not set below
        // are dropped. An empty title is left out, while author, subject and creator are written
        // even when empty.
        QPDFObjectHandle info = QPDFObjectHandle::newDictionary();
        const QString title = settings.title.isEmpty() ? fallbackTitle : settings.title;
        if (!title.isEmpty())
            info.replaceKey("/Title", infoString(title));
        info.replaceKey("/Author", infoString(settings.author));
        info.replaceKey("/Subject", infoString(settings.subject));
        info.replaceKey("/Creator", infoString(settings.creator));
        info.replaceKey("/Producer", infoString(QStringLiteral("Qt %1, qpdf %2")
                                                    .arg(QLatin1String(qVersion()),
                                                         QString::fromStdString(QPDF::QPDFVersion()))));
        // The PDF format requires the trailer's /Info to be an indirect reference.
        doc.getTrailer().replaceKey("/Info", doc.makeIndirectObject(info));

        QPDFWriter writer(doc);
        writer.setOutputMemory();
        // allowPrint decides first: when it is off, allowHighQualityPrint has no effect. With
        // printing on and high quality off, only low-resolution printing is granted.
        const qpdf_r3_print_e print = !settings.allowPrint             ? qpdf_r3p_none
                                      : settings.allowHighQualityPrint ? qpdf_r3p_full
                                                                       : qpdf_r3p_low;
        // Extraction for accessibility is always granted (readers must allow it from PDF 2.0 on).
        if (settings.cipher == PdfCipher::Aes256)
            writer.setR6EncryptionParameters("", owner.c_str(), true, settings.allowCopy,
                                             settings.allowAssemble, settings.allowAnnotate,
                                             settings.allowFillForms, settings.allowModify, print, true);
        else
            writer.setR4EncryptionParametersInsecure(
                "", owner.c_str(), true, settings.allowCopy, settings.allowAssemble, settings.allowAnnotate,
                settings.allowFillForms, settings.allowModify, print, true, true);
        writer.write();
        // The QByteArray below makes its own copy, so the result does not depend on qpdf's buffer
        // once this function returns.
        const std::shared_ptr<Buffer> out = writer.getBufferSharedPointer();
        return QByteArray(reinterpret_cast<const char*>(out->getBuffer()), qsizetype(out->getSize()));
    } catch (const ExportError&) {
        // Has to precede the general handler, so the message about an already encrypted PDF
        // reaches the caller as written and is not wrapped as a qpdf failure.
        throw;
    } catch (const std::exception& e) {
        throw ExportError(QStringLiteral("The PDF could not be secured"), QString::fromLocal8Bit(e.what()));
    }
}

// All pages exist already, so progress has a real total. A report without pages skips the loop,
// and finish() then supplies a document of one empty page.
QByteArray PdfExporter::exportToBytes(const PreparedReport& report)
{
    PdfPageWriter pages(settings_, [this, &report](int done) { reportProgress(done, report.pageCount()); });
    for (const PreparedPage& page : report.pages)
        pages.addPage(page);
    return secure(pages.finish(), settings_, report.title);
}

QByteArray PdfExporter::exportPrepared(ReportPreparer& preparer, PreparedReport* result)
{
    // The total is not known before the last page: progress counts pages done.
    PdfPageWriter pages(settings_, [this](int done) { reportProgress(done, 0); });
    // The preparer hands its pages to the sink while it runs, so finish() may only follow once
    // prepare() has returned.
    PreparedReport prepared = preparer.prepare(pages);
    const QByteArray bytes = secure(pages.finish(), settings_, prepared.title);
    // Moved out last: the title is still needed by secure(), and a failure there leaves *result
    // untouched.
    if (result)
        *result = std::move(prepared);
    return bytes;
}

void PdfExporter::exportPreparedToFile(ReportPreparer& preparer, const QString& path, PreparedReport* result)
{
    SafeFile file(path);
    // exportPrepared() fills *result before the bytes are written, so it can be set even when
    // writing the file fails.
    file.write(exportPrepared(preparer, result));
    file.commit();
}

void PdfExporter::exportToFile(const PreparedReport& report, const QString& path)
{
    // The whole export runs before the file object is created, so a failed export never gets as
    // far as the path.
    const QByteArray bytes = exportToBytes(report);
    SafeFile file(path);
    file.write(bytes);
    file.commit();
}

} // namespace vgn::report
