// Measures on a 96-dpi image device, the layout format's own unit, whatever the target device;
// fonts and their metrics are cached by family, size and style because lists measure the same
// few fonts thousands of times.
#include "report/layout/TextMetrics.h"

#include "report/model/View.h"

#include <QFontMetricsF>
#include <QImage>
#include <QRawFont>
#include <QTextLayout>
#include <array>
#include <memory>
#include <vector>

namespace vgn::report {

namespace {

// One reference device and one font cache per thread: pages may be measured and drawn on
// several threads at once, and QFontMetricsF is not to be shared between them.
QPaintDevice* referenceDevice()
{
    thread_local QImage device = [] {
        QImage img(4, 4, QImage::Format_RGB32);
        img.setDotsPerMeterX(3780); // 96 dpi
        img.setDotsPerMeterY(3780);
        return img;
    }();
    return &device;
}

struct FontEntry
{
    QString family;
    double pixelSize = 0;
    int style = 0;
    QFont font;
    std::unique_ptr<QFontMetricsF> metrics;
    QRawFont raw; // the same font engine, for the glyph advances of plain text
    bool sumsAdvances = false; // plain text measures as the sum of its glyphs' advances
    // Each plain Latin character's advance as it is first asked for: unknown (-1), not in this
    // font (-2), or the advance; and its glyph once the advance is known.
    mutable std::array<double, 0x180> latinAdvances;
    mutable std::array<quint32, 0x180> latinGlyphs;
    FontEntry() { latinAdvances.fill(-1); }
};

double summedAdvances(const FontEntry& e, QStringView text);

const FontEntry& entry(const PreparedFont& f)
{
    // A handful of fonts per report, asked for on every line: a short list searched from the
    // last hit beats building a hash key each time.
    thread_local std::vector<std::unique_ptr<FontEntry>> cache;
    thread_local size_t last = 0;
    const auto matches = [&f](const FontEntry& e) {
        const bool sameSize = e.pixelSize == f.pixelSize || (e.pixelSize != e.pixelSize && f.pixelSize != f.pixelSize);
        return sameSize && e.style == f.style && e.family == f.family;
    };
    if (last < cache.size() && matches(*cache[last]))
        return *cache[last];
    for (size_t i = 0; i < cache.size(); ++i)
        if (matches(*cache[i])) {
            last = i;
            return *cache[i];
        }
    auto e = std::make_unique<FontEntry>();
    e->family = f.family;
    e->pixelSize = f.pixelSize;
    e->style = f.style;
    e->font = TextMetrics::font(f);
    e->metrics = std::make_unique<QFontMetricsF>(e->font, referenceDevice());
    e->raw = QRawFont::fromFont(e->font);
    // Text layout applies no kerning to unshaped text; should a font be laid out otherwise,
    // pairs that kern in most fonts tell, and its text takes the full measure.
    const QString probe = QStringLiteral("AVAWAYTaToTyWaYoLTLVP.F,V.y.r,f'\"A1 11 ÁV ÑÓ");
    e->sumsAdvances = e->raw.isValid() && summedAdvances(*e, probe) == e->metrics->horizontalAdvance(probe);
    cache.push_back(std::move(e));
    last = cache.size() - 1;
    return *cache.back();
}

// Printable Latin letters, digits and signs: text of these alone is laid out glyph by glyph with
// no shaping, so its width is the sum of its glyphs' advances.
bool isPlainLatin(char16_t u)
{
    return u >= 0x20 && !(u >= 0x7F && u < 0xA0) && u != 0xAD && u < 0x180;
}

double latinAdvance(const FontEntry& e, char16_t u)
{
    double& known = e.latinAdvances[u];
    if (known == -1) {
        const QChar c(u);
        quint32 glyph = 0;
        int count = 1;
        QPointF a;
        // A glyph missing from the font would be taken from a fallback font by the layout.
        if (e.raw.glyphIndexesForChars(&c, 1, &glyph, &count) && count == 1 && glyph != 0 &&
            e.raw.advancesForGlyphIndexes(&glyph, &a, 1, QRawFont::SeparateAdvances)) {
            known = a.x();
            e.latinGlyphs[u] = glyph;
        } else {
            known = -2;
        }
    }
    return known;
}

// The width QFontMetricsF::horizontalAdvance gives, from the glyph advances rather than a full
// text layout: lists measure every row's text, and the layout costs most of a row. Text that
// needs more than the font's own glyphs takes the full measure.
double summedAdvances(const FontEntry& e, QStringView text)
{
    if (text.isEmpty() || !e.raw.isValid())
        return e.metrics->horizontalAdvance(text.toString());
    double width = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const double a = isPlainLatin(u) ? latinAdvance(e, u) : -2;
        if (a < 0)
            return e.metrics->horizontalAdvance(text.toString());
        width += a;
    }
    return width;
}

double advance(const FontEntry& e, QStringView text)
{
    return e.sumsAdvances ? summedAdvances(e, text) : e.metrics->horizontalAdvance(text.toString());
}

} // namespace

QFont TextMetrics::font(const PreparedFont& f)
{
    QFont font(f.family);
    font.setPixelSize(qMax(1, int(std::lround(f.pixelSize))));
    font.setBold(f.style & FontBold);
    font.setItalic(f.style & FontItalic);
    font.setUnderline(f.style & FontUnderline);
    font.setStrikeOut(f.style & FontStrikeOut);
    // Unhinted outlines scale linearly, so widths measured at 96 dpi hold at any resolution.
    font.setHintingPreference(QFont::PreferNoHinting);
    // No ligatures: "fi" must stay two letters, so PDF text extracts and searches as written.
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

double TextMetrics::lineHeight(const PreparedFont& f, double lineSpacing)
{
    return entry(f).metrics->height() + lineSpacing;
}

double TextMetrics::textWidth(const QString& text, const PreparedFont& f)
{
    return advance(entry(f), text);
}

bool TextMetrics::plainGlyphs(QStringView text, const PreparedFont& f, PlainGlyphs& out)
{
    const FontEntry& e = entry(f);
    if (!e.sumsAdvances || text.isEmpty())
        return false;
    out.glyphs.resize(text.size());
    out.advances.resize(text.size());
    double width = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        const double a = isPlainLatin(u) ? latinAdvance(e, u) : -2;
        if (a < 0)
            return false;
        out.glyphs[i] = e.latinGlyphs[u];
        out.advances[i] = a;
        width += a;
    }
    out.font = &e.raw;
    out.width = width;
    out.ascent = e.raw.ascent();
    out.descent = e.raw.descent();
    return true;
}

QStringList TextMetrics::breakLines(const QString& text, const PreparedFont& f, double width, bool wordWrap)
{
    return breakParagraphs(text, f, width, wordWrap, 0, nullptr);
}

QStringList TextMetrics::breakParagraphs(const QString& text, const PreparedFont& f, double width, bool wordWrap,
                                         double firstIndent, QList<int>* starts, bool breakWords)
{
    const FontEntry& e = entry(f);
    // One paragraph, the usual memo: no copy to split.
    const bool single = !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r'));
    QStringList paragraphs;
    if (single) {
        paragraphs << text;
    } else {
        QString normalized = text;
        normalized.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        normalized.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        paragraphs = normalized.split(QLatin1Char('\n'));
    }
    QStringList lines;
    for (const QString& para : paragraphs) {
        if (starts)
            starts->append(int(lines.size()));
        // Most memos hold one short line: measure it once and skip the full layout.
        if (!wordWrap || para.isEmpty() || advance(e, para) <= width - firstIndent) {
            lines << para;
            continue;
        }
        QTextLayout layout(para, e.font, referenceDevice());
        QTextOption option;
        option.setWrapMode(breakWords ? QTextOption::WrapAnywhere : QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (;;) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(qMax(1.0, line.textStart() == 0 ? width - firstIndent : width));
            QString piece = para.mid(line.textStart(), line.textLength());
            while (piece.endsWith(QLatin1Char(' ')))
                piece.chop(1);
            lines << piece;
        }
        layout.endLayout();
    }
    return lines;
}

} // namespace vgn::report
