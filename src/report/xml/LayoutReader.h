// Reads .fr3 layouts into a Report, replacing its whole layout content. Tolerant where stored
// layouts vary (decimal comma or point, legacy code-page bytes inside attributes, collections in
// the root PropData); anything else that is not a layout is a LayoutError with line and column.
#pragma once

#include <QByteArray>
#include <QString>

class QIODevice;

namespace vgn::report {

class Report;

class LayoutReader
{
public:
    // Bytes that are not UTF-8 are read in this code page, an ICU name (the one of the machines
    // that wrote such files; an unknown name is a LayoutError when such bytes come); the suite's
    // own layouts come from Spanish Windows, hence windows-1252.
    void setLegacyEncoding(const QByteArray& codecName) { legacyEncoding_ = codecName; }
    QByteArray legacyEncoding() const { return legacyEncoding_; }

    // Loads the layout; on an error the report is left empty (its handlers, functions and offered
    // datasets stay) and a LayoutError is thrown.
    void read(const QByteArray& bytes, Report& report) const;
    void read(QIODevice& device, Report& report) const;
    void readFile(const QString& path, Report& report) const;

    // The bytes with every run of invalid UTF-8 decoded in the legacy code page, so an XML parser
    // can read them; valid input is returned unchanged.
    QByteArray repairEncoding(const QByteArray& bytes) const;

    static constexpr int maxDepth = 200;

private:
    QByteArray legacyEncoding_ = "windows-1252";
};

} // namespace vgn::report
