// Layout reading: a byte-level pre-pass (sniffing, legacy bytes), then one pass of
// QXmlStreamReader building components through the class registry.
#include "report/xml/LayoutReader.h"

#include "report/model/ClassRegistry.h"
#include "report/model/PropData.h"
#include "report/model/Report.h"
#include "report/xml/LayoutError.h"

#include "base/InputFile.h"

#include <QFile>
#include <QScopeGuard>
#include <QStringDecoder>
#include <QXmlStreamReader>
#include <cmath>
#include <cstring>
#include <optional>
#include <unordered_map>

namespace vgn::report {

namespace {

// Length of the valid UTF-8 sequence at p, or 0 when the bytes there are not one.
int utf8SequenceLength(const uchar* p, const uchar* end)
{
    // Needs p < end. The first byte gives the length and the top bits, and each following byte
    // adds six more: C3 A9 gives 3, then 3 << 6 | 0x29 = 0xE9, and the result is 2. A continuation
    // byte in first place matches no pattern and gives 0.
    const uchar c = p[0];
    if (c < 0x80)
        return 1;
    int n = 0;
    quint32 cp = 0;
    if ((c & 0xE0) == 0xC0) { n = 2; cp = c & 0x1F; }
    else if ((c & 0xF0) == 0xE0) { n = 3; cp = c & 0x0F; }
    else if ((c & 0xF8) == 0xF0) { n = 4; cp = c & 0x07; }
    else return 0;
    // A sequence cut off by the end of the data is invalid, and the bytes beyond must not be read.
    if (end - p < n)
        return 0;
    for (int i = 1; i < n; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        cp = cp << 6 | (p[i] & 0x3F);
    }
    // The bit pattern alone is not enough: this refuses characters written longer than needed (C0
    // 80 for 0), surrogates, and values above the last Unicode code point.
    if ((n == 2 && cp < 0x80) || (n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF))
        || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return n;
}

// True when the parser, given these UTF-8 bytes, reads them as UTF-8: they start with the '<'
// itself (no byte order mark, nothing it could take for UTF-16 or UTF-32) and either have no
// XML declaration or one whose encoding is absent or UTF-8.
bool parsesAsUtf8(const QByteArray& bytes)
{
    if (bytes.size() < 4 || bytes[0] != '<' || bytes[1] == 0 || bytes[2] == 0 || bytes[3] == 0)
        return false;
    if (!bytes.startsWith("<?xml"))
        return true;
    // The declaration must close within the first 256 bytes. Answering false in doubtful cases
    // costs little: read() then decodes the text itself instead of passing on the bytes.
    const QByteArrayView head = QByteArrayView(bytes).first(std::min<qsizetype>(bytes.size(), 256));
    const qsizetype close = head.indexOf("?>");
    if (close < 0)
        return false;
    const QByteArrayView declaration = head.first(close);
    const qsizetype at = declaration.indexOf("encoding");
    if (at < 0)
        return true;
    // Steps over the 8 letters of "encoding", then over blanks and the equals sign, to the opening
    // quote.
    qsizetype i = at + 8;
    while (i < close && (declaration[i] == ' ' || declaration[i] == '='))
        ++i;
    if (i >= close || (declaration[i] != '"' && declaration[i] != '\''))
        return false;
    const char quote = declaration[i];
    const qsizetype end = declaration.indexOf(quote, i + 1);
    // Without a closing quote end is -1, and the first test stops before the slice is taken.
    return end > i && declaration.sliced(i + 1, end - i - 1).compare("utf-8", Qt::CaseInsensitive) == 0;
}

// Selects the range checkNumber allows: Geometry up to 1.0e7 either way, Integer from -2147483648
// to 4294967295.
enum class Check { None, Geometry, Integer };

Check checkOf(QStringView name)
{
    // Called for every attribute: a cheap filter on length and first letter before comparing.
    if (name.size() < 3 || name.size() > 14)
        return Check::None;
    // A name added to either table must also pass the filters around it, or it is never checked: 3
    // letters (Top) to 14 (Fill.BackColor), and a first letter from the list below. Names match
    // case-sensitively.
    static const char* const geometry[] = {"Left", "Top", "Width", "Height", "PaperWidth", "PaperHeight",
                                           "LeftMargin", "RightMargin", "TopMargin", "BottomMargin",
                                           "Frame.Width", "Font.Height"};
    static const char* const integers[] = {"Font.Style", "Font.Color", "Frame.Typ", "Frame.Color", "RowCount",
                                           "PaperSize", "Fill.BackColor", "Color", "Font.Charset"};
    const char16_t first = name[0].unicode();
    if (!(first == 'L' || first == 'T' || first == 'W' || first == 'H' || first == 'P' || first == 'R'
          || first == 'B' || first == 'F' || first == 'C'))
        return Check::None;
    for (const char* g : geometry)
        if (name == QLatin1String(g))
            return Check::Geometry;
    for (const char* i : integers)
        if (name == QLatin1String(i))
            return Check::Integer;
    return Check::None;
}

// NotNumber means the text is malformed; OutOfRange means it is well formed but too large.
enum class NumberCheck { Ok, NotNumber, OutOfRange };

// Validates a number as the format writes it (sign, digits, '.' or ',', exponent) without
// converting it, except when its magnitude comes near the limit.
NumberCheck validateNumber(QStringView v, double limit)
{
    qsizetype i = 0;
    const qsizetype n = v.size();
    if (i < n && (v[i] == QLatin1Char('-') || v[i] == QLatin1Char('+')))
        ++i;
    int intDigits = 0, fracDigits = 0;
    while (i < n && v[i].isDigit()) {
        // Leading zeros are not counted, so intDigits tells the magnitude: "007" counts as one
        // digit.
        if (intDigits > 0 || v[i] != QLatin1Char('0'))
            ++intDigits;
        ++i;
        // A value of zeros only, such as "0", has no counted integer digit; marking one fraction
        // digit keeps it from being refused as empty.
        if (intDigits == 0)
            fracDigits = std::max(fracDigits, 1);
    }
    // Digits are needed on only one side of the separator: ",5" and "5." both pass.
    if (i < n && (v[i] == QLatin1Char('.') || v[i] == QLatin1Char(','))) {
        ++i;
        while (i < n && v[i].isDigit()) {
            ++i;
            ++fracDigits;
        }
    }
    if (intDigits == 0 && fracDigits == 0)
        return NumberCheck::NotNumber;
    bool exponent = false;
    if (i < n && (v[i] == QLatin1Char('e') || v[i] == QLatin1Char('E'))) {
        exponent = true;
        ++i;
        if (i < n && (v[i] == QLatin1Char('-') || v[i] == QLatin1Char('+')))
            ++i;
        // An exponent sign without digits, as in "1e" or "1e+", is malformed.
        if (i >= n || !v[i].isDigit())
            return NumberCheck::NotNumber;
        while (i < n && v[i].isDigit())
            ++i;
    }
    // Anything left over, such as the unit in "12px", makes the whole value invalid.
    if (i != n)
        return NumberCheck::NotNumber;
    // With at most six integer digits the value is below 1000000, under both limits checkNumber
    // uses, so most values need no conversion. "1234567" goes on to be converted.
    if (!exponent && intDigits < 7)
        return NumberCheck::Ok;
    double d = 0;
    // The syntax has already been accepted, so a failed conversion is reported as a matter of
    // range.
    if (!PropertyList::parseNumber(v, &d))
        return NumberCheck::OutOfRange;
    return std::fabs(d) > limit ? NumberCheck::OutOfRange : NumberCheck::Ok;
}

// Fills one report from one parser and is meant for a single run(). It recurses along the element
// tree, and its flags collect what can be settled only at the end. Errors leave as LayoutError
// with the report partly filled; clearing it is up to the caller.
class Builder
{
public:
    Builder(QXmlStreamReader& xml, Report& report) : xml_(xml), report_(report) {}

    void run()
    {
        while (!xml_.atEnd()) {
            const auto token = xml_.readNext();
            if (token == QXmlStreamReader::StartElement) {
                readRoot();
                break;
            }
            // Refusing the DTD as soon as it appears, ahead of the root, means no entity defined
            // in one is ever used in the layout.
            if (token == QXmlStreamReader::DTD)
                fail(QStringLiteral("document type declarations are not allowed in a layout"));
            if (token == QXmlStreamReader::Invalid)
                break;
        }
        // Also catches a file cut off inside the root: when the parser stops on an error, the
        // loops of readChildren simply end and control comes back here.
        if (xml_.hasError())
            fail(xml_.errorString());
        if (!sawRoot_)
            fail(QStringLiteral("no report element found"));
        // Nothing but comments and blanks may follow the root.
        while (!xml_.atEnd()) {
            const auto token = xml_.readNext();
            if (token == QXmlStreamReader::StartElement)
                fail(QStringLiteral("a second root element"));
        }
        // The root is already closed at this point, so reaching the end of the input costs no
        // content and is not an error.
        if (xml_.hasError() && xml_.error() != QXmlStreamReader::PrematureEndOfDocumentError)
            fail(xml_.errorString());
        // A layout whose checked numbers are all whole says nothing about the separator, and the
        // report keeps the one it has.
        if (separatorSeen_)
            report_.setDecimalSeparator(separator_);
        // Must wait until the whole tree is read, as only then is it known that neither a Datasets
        // nor a Variables element occurred. An empty one counts as present.
        if (!sawCollections_)
            readLegacyCollections();
    }

private:
    // Attribute names repeat in every component; sharing one string per name saves an
    // allocation per attribute.
    QString internedName(QStringView name)
    {
        // The map is keyed by the hash so that a lookup needs no temporary QString. Two names can
        // share a hash, hence the multimap and the comparison of the text itself.
        const size_t h = qHash(name);
        auto range = names_.equal_range(h);
        for (auto it = range.first; it != range.second; ++it)
            if (it->second == name)
                return it->second;
        return names_.emplace(h, name.toString())->second;
    }

    [[noreturn]] void fail(const QString& text)
    {
        throw LayoutError(text, xml_.lineNumber(), xml_.columnNumber());
    }

    void readRoot()
    {
        const QString tag = xml_.name().toString();
        if (tag != QLatin1String("TfrxReport") && tag != QLatin1String("inherited"))
            fail(QStringLiteral("the root element is <%1>, not a report (<TfrxReport>)").arg(tag));
        sawRoot_ = true;
        report_.setRootClassName(tag);
        // Kept for errors in the root's PropData, which is decoded only after the parser has moved
        // on to the end.
        rootLine_ = xml_.lineNumber();
        rootColumn_ = xml_.columnNumber();
        // Must come before readChildren: the parser offers the attributes only while it stands on
        // the start tag.
        readAttributes(report_.properties());
        readChildren(report_, 1);
    }

    void readAttributes(PropertyList& props)
    {
        const QXmlStreamAttributes attrs = xml_.attributes();
        props.items().reserve(size_t(attrs.size()));
        for (const QXmlStreamAttribute& a : attrs) {
            const QStringView name = a.qualifiedName();
            const QStringView value = a.value();
            const Check check = checkOf(name);
            if (check != Check::None)
                checkNumber(name, value, check);
            // The value is stored as the file writes it; the check only accepts or refuses and
            // never rewrites it.
            props.append(Property{internedName(name), value.toString(), false});
        }
    }

    void checkNumber(QStringView name, QStringView value, Check check)
    {
        // The upper limit for integers is the largest unsigned 32-bit value. The lower one is that
        // of a signed 32-bit number and needs the second test below: -3000000000 passes the
        // magnitude check but is refused there.
        const double limit = check == Check::Geometry ? 1.0e7 : 4294967295.0;
        const NumberCheck result = validateNumber(value.trimmed(), limit);
        if (result == NumberCheck::NotNumber)
            fail(QStringLiteral("the value \"%1\" of %2 is not a number").arg(value.left(40), name));
        double v = 0;
        if (result == NumberCheck::OutOfRange
            || (check == Check::Integer && value.startsWith(QLatin1Char('-')) && PropertyList::parseNumber(value, &v)
                && v < -2147483648.0))
            fail(QStringLiteral("the value \"%1\" of %2 is out of range").arg(value.left(40), name));
        // The first checked number with a separator decides for the whole layout. Only values
        // already accepted as numbers get here, so a comma in ordinary text cannot be mistaken for
        // one.
        if (!separatorSeen_) {
            if (value.contains(QLatin1Char(','))) {
                separator_ = QLatin1Char(',');
                separatorSeen_ = true;
            } else if (value.contains(QLatin1Char('.'))) {
                separator_ = QLatin1Char('.');
                separatorSeen_ = true;
            }
        }
    }

    // Called with the parser on parent's start tag, and returns once parent's end tag is consumed.
    // The recursive call takes the end tags of nested components, so the one seen here is parent's
    // own.
    void readChildren(ReportComponent& parent, int depth)
    {
        // Text content is kept only when it is more than layout whitespace; it is gathered whole,
        // as the writer puts it back in one piece.
        QString text;
        while (!xml_.atEnd()) {
            const auto token = xml_.readNext();
            if (token == QXmlStreamReader::EndElement) {
                if (!text.trimmed().isEmpty())
                    parent.setElementText(text);
                return;
            }
            if (token == QXmlStreamReader::Characters) {
                // Child elements and comments split the text into several pieces, so it is
                // appended and judged only at the end tag.
                text += xml_.text();
                continue;
            }
            if (token != QXmlStreamReader::StartElement)
                continue;
            // Tested before the child is created. The limit also bounds the recursion, and with it
            // the stack a deeply nested file can use.
            if (depth >= LayoutReader::maxDepth)
                fail(QStringLiteral("components nested deeper than %1 levels").arg(LayoutReader::maxDepth));
            const QString tag = xml_.name().toString();
            // These two tags are collections only directly under the root; anywhere else they go
            // to the class registry like other tags.
            if (&parent == &report_ && (tag == QLatin1String("Datasets") || tag == QLatin1String("Variables"))) {
                readCollection(tag == QLatin1String("Datasets"));
                continue;
            }
            std::unique_ptr<ReportComponent> child = ClassRegistry::instance().create(tag);
            readAttributes(child->properties());
            // The child joins its parent before its own children are read, so it already has an
            // owner if reading them throws.
            ReportComponent* raw = parent.addChild(std::move(child));
            readChildren(*raw, depth + 1);
        }
    }

    void readCollection(bool dataSets)
    {
        sawCollections_ = true;
        while (!xml_.atEnd()) {
            const auto token = xml_.readNext();
            if (token == QXmlStreamReader::EndElement)
                return;
            if (token != QXmlStreamReader::StartElement)
                continue;
            PropertyList attrs;
            readAttributes(attrs);
            if (dataSets)
                report_.dataSets().addEntry(ReportDataSetEntry{std::move(attrs)});
            else
                report_.variables().items().push_back(ReportVariable{std::move(attrs)});
            // Consumes the item up to its end tag, along with anything nested in it. Without this
            // the loop would take the item's end tag for the collection's and stop after the first
            // item.
            xml_.skipCurrentElement();
        }
    }

    // Takes datasets and variables from the PropData attribute of the root, for layouts that have
    // no elements for them. Without the attribute nothing happens.
    void readLegacyCollections()
    {
        const QString* hex = report_.properties().find(u"PropData");
        if (!hex)
            return;
        try {
            bool any = false;
            for (const PropDataEntry& e : PropData::entries(PropData::fromHex(*hex))) {
                const bool ds = e.name == "Datasets", vars = e.name == "Variables";
                if (!ds && !vars)
                    continue;
                // Set when an entry is present, even if its list turns out empty, so the report
                // still records where its collections were stored.
                any = true;
                for (PropertyList& item : PropData::attributeItems(PropData::decode(e.raw))) {
                    if (ds)
                        report_.dataSets().addEntry(ReportDataSetEntry{std::move(item)});
                    else
                        report_.variables().items().push_back(ReportVariable{std::move(item)});
                }
            }
            if (any) {
                Report::LegacyCollections& legacy = report_.legacyCollections();
                legacy.inPropData = true;
                // Copies the collections as they were read into the legacy record, which must
                // therefore come after the loop has filled them.
                for (const ReportDataSetEntry& e : report_.dataSets().entries())
                    legacy.dataSets.addEntry(e);
                legacy.variables = report_.variables();
            }
        } catch (const PropDataError& e) {
            // The parser is at the end of the file by now, so the error is placed at the root
            // element that holds the data.
            throw LayoutError(QString::fromUtf8(e.what()) + QStringLiteral(" (root PropData)"), rootLine_,
                              rootColumn_);
        }
    }

    QXmlStreamReader& xml_;
    Report& report_;
    std::unordered_multimap<size_t, QString> names_;
    bool sawRoot_ = false;
    // Set by either collection element, and turns off the reading from PropData for both.
    bool sawCollections_ = false;
    bool separatorSeen_ = false;
    // Has a meaning only once separatorSeen_ is set.
    QChar separator_ = QLatin1Char(',');
    qint64 rootLine_ = 0, rootColumn_ = 0;
};

} // namespace

// Works piece by piece, not on the file as a whole: valid UTF-8 stays as it is, and only the bytes
// between are read in the legacy code page. With windows-1252, E9 before a quote is not valid
// UTF-8 and becomes C3 A9, while a correct C3 A9 elsewhere in the same file is untouched.
QByteArray LayoutReader::repairEncoding(const QByteArray& bytes) const
{
    const auto* begin = reinterpret_cast<const uchar*>(bytes.constData());
    const auto* end = begin + bytes.size();
    const uchar* p = begin;
    // Fast path: most files are valid UTF-8 and are returned without a copy; ASCII, nearly
    // all of a layout, is checked eight bytes at a time.
    while (p < end) {
        if (end - p >= 8) {
            quint64 word;
            // Copied because p may not be aligned for a 64-bit read. The mask tests the top bit of
            // all eight bytes at once; if one is set, the bytes are examined singly below.
            std::memcpy(&word, p, sizeof word);
            if ((word & 0x8080808080808080ULL) == 0) {
                p += 8;
                continue;
            }
        }
        if (*p < 0x80) {
            ++p;
            continue;
        }
        const int n = utf8SequenceLength(p, end);
        if (n == 0)
            break;
        p += n;
    }
    if (p == end)
        return bytes;
    // Created only when bad bytes were found, so an unknown code page name does not matter for a
    // file that is valid UTF-8.
    QStringDecoder legacy(legacyEncoding_.constData());
    if (!legacy.isValid())
        throw LayoutError(QStringLiteral("the layout is not UTF-8 and its code page \"%1\" is not one this system knows "
                                         "(ICU names such as windows-1252, windows-1251)")
                              .arg(QString::fromLatin1(legacyEncoding_)));
    QByteArray out;
    out.reserve(bytes.size() + 64);
    // Everything before p has been checked already and is copied in one piece; the loop goes on
    // from the first bad byte.
    out.append(bytes.constData(), p - begin);
    while (p < end) {
        const int n = *p < 0x80 ? 1 : utf8SequenceLength(p, end);
        if (n > 0) {
            out.append(reinterpret_cast<const char*>(p), n);
            p += n;
            continue;
        }
        const uchar* runStart = p;
        // Bad bytes are gathered into a run and decoded together, so that a character of two high
        // bytes is not torn apart. The run ends at ASCII or at valid UTF-8. The byte at p has just
        // failed the same test, so at least one is consumed.
        while (p < end && *p >= 0x80 && utf8SequenceLength(p, end) == 0)
            ++p;
        const QString text = legacy(QByteArrayView(runStart, p - runStart));
        out.append(text.toUtf8());
    }
    return out;
}

void LayoutReader::read(const QByteArray& bytes, Report& report) const
{
    // Done before the checks, so a refusal below leaves an empty report and not the previous
    // layout.
    report.clearLayout();
    if (bytes.isEmpty())
        throw LayoutError(QStringLiteral("the layout is empty"));
    // 1F 8B is the signature of gzip data; it gets a clearer message than the missing XML would.
    if (bytes.size() >= 2 && uchar(bytes[0]) == 0x1F && uchar(bytes[1]) == 0x8B)
        throw LayoutError(QStringLiteral("compressed layouts are not supported"), 1, 1);
    // Used only to look past a byte order mark and blanks for the first '<'. The bytes are passed
    // on whole, and with such a prefix parsesAsUtf8 says no, so they are decoded first.
    qsizetype first = 0;
    if (bytes.startsWith("\xEF\xBB\xBF"))
        first = 3;
    while (first < bytes.size() && (bytes[first] == ' ' || bytes[first] == '\t' || bytes[first] == '\r'
                                    || bytes[first] == '\n'))
        ++first;
    if (first >= bytes.size() || bytes[first] != '<')
        throw LayoutError(QStringLiteral("not a report layout (no XML found)"), 1, 1);
    // A layout that fails half way leaves an empty report, never half of one.
    auto clear = qScopeGuard([&report] { report.clearLayout(); });
    // The bytes are decoded here (UTF-8, or the legacy code page where they are not UTF-8) and
    // the parser reads characters: an encoding the file declares (say "utf-7") is not followed,
    // so what is read is what the writer puts back.
    const QByteArray text = repairEncoding(bytes);
    // Bytes that declare UTF-8 (or nothing) are parsed as they are, which is what the parser
    // would read from the decoded text, without decoding them twice.
    std::optional<QXmlStreamReader> xml;
    if (parsesAsUtf8(text))
        xml.emplace(text);
    else
        xml.emplace(QString::fromUtf8(text));
    // Must be set before the first token is read. Names with a colon are then taken as they stand,
    // and a prefix needs no declaration.
    xml->setNamespaceProcessing(false);
    Builder(*xml, report).run();
    // Reached only when run() did not throw; until then the guard empties the report on the way
    // out.
    clear.dismiss();
}

void LayoutReader::read(QIODevice& device, Report& report) const
{
    read(device.readAll(), report);
}

void LayoutReader::readFile(const QString& path, Report& report) const
{
    // Only a regular file within the input size limit: a device or a FIFO could block or run on.
    QByteArray bytes;
    try {
        bytes = InputFile::read(path);
    } catch (const Error& e) {
        // read() is not reached in this case, so the old layout must be cleared here. The error is
        // rethrown as LayoutError, giving callers one type for unreadable files and bad layouts
        // alike.
        report.clearLayout();
        throw LayoutError(e.text());
    }
    read(bytes, report);
}

} // namespace vgn::report
