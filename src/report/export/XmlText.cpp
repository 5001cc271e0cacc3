// Parts are read back with expat, which is strict about characters as XML 1.0 is (it refuses
// control codes, U+FFFE and broken surrogates), so a part it reads through is one every
// conforming reader opens. Expat with no handlers reads a worksheet of megabytes in a few
// milliseconds, where a stream reader that builds tokens costs as much as writing it.
#include "report/export/XmlText.h"

#include "report/export/ExportError.h"
#include "report/export/ZipPackage.h"

#include <QRegularExpression>
#include <expat.h>

#include <climits>
#include <memory>

namespace vgn::report {

QString XmlText::clean(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (QChar::isHighSurrogate(u)) {
            if (i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
                out += text[i];
                out += text[++i];
            }
            continue;
        }
        if (QChar::isLowSurrogate(u) || u == 0xFFFE || u == 0xFFFF ||
            (u < 0x20 && u != 0x09 && u != 0x0A && u != 0x0D))
            continue;
        out += text[i];
    }
    return out;
}

QString XmlText::spreadsheetString(QStringView text)
{
    // A lookahead, so escapes that share an underscore ("_x005F_x0041_") are each escaped.
    static const QRegularExpression escapeStart(QStringLiteral("_(?=x[0-9A-Fa-f]{4}_)"));
    return clean(text).replace(escapeStart, QStringLiteral("_x005F_"));
}

void XmlText::checkWellFormed(const QByteArray& xml, const QString& part)
{
    const std::unique_ptr<XML_ParserStruct, decltype(&XML_ParserFree)> parser(XML_ParserCreate(nullptr),
                                                                             &XML_ParserFree);
    if (!parser)
        throw ExportError(QStringLiteral("The export could not check %1: out of memory").arg(part));
    // Fed in pieces, as expat takes an int length and a part may be larger.
    const char* data = xml.constData();
    qsizetype left = xml.size();
    XML_Status status = XML_STATUS_OK;
    do {
        const int piece = int(std::min<qsizetype>(left, INT_MAX / 2));
        left -= piece;
        status = XML_Parse(parser.get(), data, piece, left == 0);
        data += piece;
    } while (status == XML_STATUS_OK && left > 0);
    if (status != XML_STATUS_OK)
        throw ExportError(
            QStringLiteral("The export wrote %1 that is not well-formed XML (line %2, column %3)")
                .arg(part)
                .arg(qulonglong(XML_GetCurrentLineNumber(parser.get())))
                .arg(qulonglong(XML_GetCurrentColumnNumber(parser.get())) + 1),
            QString::fromUtf8(XML_ErrorString(XML_GetErrorCode(parser.get()))));
}

void XmlText::checkPackage(const QByteArray& zip, const QString& what)
{
    for (const auto& [name, bytes] : ZipPackage::read(zip))
        if (name.endsWith(QLatin1String(".xml")) || name.endsWith(QLatin1String(".rels")))
            checkWellFormed(bytes, QStringLiteral("%1 part %2").arg(what, name));
}

} // namespace vgn::report
