// What every XML-based export (XLSX, DOCX, the XML spreadsheet, HTML) does with text from a
// report before and after writing it: characters XML 1.0 cannot hold are left out, literal
// spreadsheet escapes are escaped, and the parts written are parsed back before an export counts
// as done, so a file no reader can open is an error, never a success.
#pragma once

#include <QByteArray>
#include <QString>

namespace vgn::report {

class XmlText
{
public:
    // The text without the characters XML 1.0 forbids: C0 controls other than tab, line feed
    // and carriage return, U+FFFE, U+FFFF and surrogates that are not half of a pair.
    static QString clean(QStringView text);
    // A SpreadsheetML string (shared strings): cleaned, and every underscore that would open an
    // "_xHHHH_" escape written as "_x005F_", so "_x0041_" reads back as itself, not as "A".
    static QString spreadsheetString(QStringView text);
    // Throws ExportError naming `part` when `xml` is not well-formed.
    static void checkWellFormed(const QByteArray& xml, const QString& part);
    // Every .xml and .rels part of a zip package, checked as above; throws ExportError.
    static void checkPackage(const QByteArray& zip, const QString& what);
};

} // namespace vgn::report
