// QXmlStreamReader is strict about characters (it refuses control codes, U+FFFE and broken
// surrogates as XML 1.0 does), so a part it reads through is one every conforming reader opens.
#include "report/export/XmlText.h"

#include "report/export/ExportError.h"
#include "report/export/ZipPackage.h"

#include <QRegularExpression>
#include <QXmlStreamReader>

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
    QXmlStreamReader reader(xml);
    while (!reader.atEnd())
        reader.readNext();
    if (reader.hasError())
        throw ExportError(
            QStringLiteral("The export wrote %1 that is not well-formed XML (line %2, column %3)")
                .arg(part)
                .arg(reader.lineNumber())
                .arg(reader.columnNumber()),
            reader.errorString());
}

void XmlText::checkPackage(const QByteArray& zip, const QString& what)
{
    for (const auto& [name, bytes] : ZipPackage::read(zip))
        if (name.endsWith(QLatin1String(".xml")) || name.endsWith(QLatin1String(".rels")))
            checkWellFormed(bytes, QStringLiteral("%1 part %2").arg(what, name));
}

} // namespace vgn::report
