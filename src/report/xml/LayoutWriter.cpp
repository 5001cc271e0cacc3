// Layout writing into one byte buffer: escaping as the format does (numeric references only),
// the root collections as elements, or left inside the root PropData when read from there and
// unchanged, so old files keep their form.
#include "report/xml/LayoutWriter.h"

#include "report/model/PropData.h"
#include "report/model/Report.h"

#include <QSaveFile>
#include <stdexcept>

namespace vgn::report {

namespace {

// UTF-16 to UTF-8 straight into the output, without a temporary per piece; a lone surrogate
// becomes U+FFFD.
void appendUtf8(QByteArray& out, QStringView s)
{
    const qsizetype start = out.size();
    out.resize(start + s.size() * 3);
    char* d = out.data() + start;
    const char16_t* p = s.utf16();
    const char16_t* end = p + s.size();
    while (p < end) {
        char32_t c = *p++;
        if (c < 0x80) {
            *d++ = char(c);
            continue;
        }
        if (c >= 0xD800 && c <= 0xDBFF && p < end && *p >= 0xDC00 && *p <= 0xDFFF)
            c = 0x10000 + ((c - 0xD800) << 10) + (*p++ - 0xDC00);
        else if (c >= 0xD800 && c <= 0xDFFF)
            c = 0xFFFD;
        if (c < 0x800) {
            *d++ = char(0xC0 | (c >> 6));
        } else if (c < 0x10000) {
            *d++ = char(0xE0 | (c >> 12));
            *d++ = char(0x80 | ((c >> 6) & 0x3F));
        } else {
            *d++ = char(0xF0 | (c >> 18));
            *d++ = char(0x80 | ((c >> 12) & 0x3F));
            *d++ = char(0x80 | ((c >> 6) & 0x3F));
        }
        *d++ = char(0x80 | (c & 0x3F));
    }
    out.resize(d - out.data());
}

void appendEscaped(QByteArray& out, const QString& value, bool numeric, QChar separator)
{
    const QChar* p = value.constData();
    const QChar* end = p + value.size();
    const QChar* run = p;
    auto flush = [&](const QChar* upTo) {
        if (upTo > run)
            appendUtf8(out, QStringView(run, upTo - run));
    };
    for (; p < end; ++p) {
        const char16_t c = p->unicode();
        const char* ref = nullptr;
        switch (c) {
        case '&': ref = "&#38;"; break;
        case '"': ref = "&#34;"; break;
        case '<': ref = "&#60;"; break;
        case '>': ref = "&#62;"; break;
        case '\r': ref = "&#13;"; break;
        case '\n': ref = "&#10;"; break;
        case '\t': ref = "&#9;"; break;
        case '.':
            if (numeric && separator != QLatin1Char('.')) {
                flush(p);
                out.append(char(separator.unicode()));
                run = p + 1;
            }
            continue;
        default:
            // Other control characters cannot stand in XML 1.0; they are dropped.
            if (c < 0x20) {
                flush(p);
                run = p + 1;
            }
            continue;
        }
        flush(p);
        out.append(ref);
        run = p + 1;
    }
    flush(end);
}

void appendAttributes(QByteArray& out, const PropertyList& props, QChar separator)
{
    for (const Property& p : props.items()) {
        out.append(' ');
        appendUtf8(out, p.name);
        out.append("=\"");
        appendEscaped(out, p.value, p.numeric, separator);
        out.append('"');
    }
}

void indent(QByteArray& out, int depth)
{
    out.append(qsizetype(depth * 2), ' ');
}

void appendItems(QByteArray& out, const char* tag, const std::vector<const PropertyList*>& items, QChar sep,
                 bool inlined)
{
    if (!inlined)
        indent(out, 1);
    out.append('<').append(tag).append(inlined ? ">" : ">\n");
    for (const PropertyList* item : items) {
        if (!inlined)
            indent(out, 2);
        out.append("<item");
        appendAttributes(out, *item, sep);
        out.append(inlined ? "/>" : "/>\n");
    }
    if (!inlined)
        indent(out, 1);
    out.append("</").append(tag).append(inlined ? ">" : ">\n");
}

// depth < 0 writes inline, without line breaks or indentation: inside an element that has text
// content, where added whitespace would become part of that text.
void appendComponent(QByteArray& out, const ReportComponent& c, int depth, QChar sep)
{
    const bool inlined = depth < 0;
    if (!inlined)
        indent(out, depth);
    out.append('<');
    const QByteArray tag = c.className().toUtf8();
    out.append(tag);
    appendAttributes(out, c.properties(), sep);
    if (c.children().empty() && c.elementText().isEmpty()) {
        out.append(inlined ? "/>" : "/>\n");
        return;
    }
    out.append('>');
    if (!c.elementText().isEmpty() || inlined) {
        appendEscaped(out, c.elementText(), false, sep);
        for (const auto& child : c.children())
            appendComponent(out, *child, -1, sep);
    } else {
        out.append('\n');
        for (const auto& child : c.children())
            appendComponent(out, *child, depth + 1, sep);
        indent(out, depth);
    }
    out.append("</").append(tag).append(inlined ? ">" : ">\n");
}

} // namespace

QByteArray LayoutWriter::write(const Report& report) const
{
    const QChar sep = report.decimalSeparator();
    QByteArray out;
    out.reserve(64 * 1024);
    out.append("<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\n");

    const Report::LegacyCollections& legacy = report.legacyCollections();
    const bool keepLegacy = legacy.inPropData && legacy.dataSets.sameEntries(report.dataSets())
                            && legacy.variables.sameAs(report.variables());
    PropertyList rootProps = report.properties();
    if (legacy.inPropData && !keepLegacy) {
        // The lists changed: they move to elements, and the root PropData keeps its other entries.
        std::vector<PropDataEntry> kept;
        for (PropDataEntry& e : PropData::entries(PropData::fromHex(rootProps.value(u"PropData"))))
            if (e.name != "Datasets" && e.name != "Variables")
                kept.push_back(std::move(e));
        if (kept.empty())
            rootProps.remove(u"PropData");
        else
            rootProps.set(QStringLiteral("PropData"), PropData::toHex(PropData::encode(kept)));
    }

    out.append('<');
    const QByteArray rootTag = report.className().toUtf8();
    out.append(rootTag);
    appendAttributes(out, rootProps, sep);
    // A root with text content is written without added whitespace, which would join its text.
    const bool rootText = !report.elementText().isEmpty();
    out.append(rootText ? ">" : ">\n");
    if (!keepLegacy) {
        if (report.dataSets().size() > 0) {
            std::vector<const PropertyList*> items;
            for (const ReportDataSetEntry& e : report.dataSets().entries())
                items.push_back(&e.attributes);
            appendItems(out, "Datasets", items, sep, rootText);
        }
        if (report.variables().size() > 0) {
            std::vector<const PropertyList*> items;
            for (const ReportVariable& v : report.variables().items())
                items.push_back(&v.attributes);
            appendItems(out, "Variables", items, sep, rootText);
        }
    }
    if (rootText)
        appendEscaped(out, report.elementText(), false, sep);
    for (const auto& child : report.children())
        appendComponent(out, *child, rootText ? -1 : 1, sep);
    out.append("</").append(rootTag).append(">\n");
    return out;
}

void LayoutWriter::write(const Report& report, QIODevice& device) const
{
    const QByteArray bytes = write(report);
    if (device.write(bytes) != bytes.size())
        throw std::runtime_error(
            QStringLiteral("Layout: cannot write the layout: %1").arg(device.errorString()).toStdString());
}

void LayoutWriter::writeFile(const Report& report, const QString& path) const
{
    const QByteArray bytes = write(report);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error(
            QStringLiteral("Layout: cannot create %1: %2").arg(path, file.errorString()).toStdString());
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw std::runtime_error(
            QStringLiteral("Layout: cannot write %1: %2").arg(path, file.errorString()).toStdString());
}

} // namespace vgn::report
