// Measures on a 96-dpi image device, the layout format's own unit, whatever the target device;
// fonts and their metrics are cached by family, size and style because lists measure the same
// few fonts thousands of times.
#include "report/layout/TextMetrics.h"

#include "report/model/View.h"

#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QTextLayout>
#include <memory>

namespace vgn::report {

namespace {

QPaintDevice* referenceDevice()
{
    static QImage device = [] {
        QImage img(4, 4, QImage::Format_RGB32);
        img.setDotsPerMeterX(3780); // 96 dpi
        img.setDotsPerMeterY(3780);
        return img;
    }();
    return &device;
}

struct FontEntry
{
    QFont font;
    std::unique_ptr<QFontMetricsF> metrics;
};

const FontEntry& entry(const PreparedFont& f)
{
    static QHash<QString, std::shared_ptr<FontEntry>> cache;
    const QString key = f.family + QLatin1Char('|') + QString::number(f.pixelSize) + QLatin1Char('|') +
                        QString::number(f.style);
    auto it = cache.find(key);
    if (it == cache.end()) {
        auto e = std::make_shared<FontEntry>();
        e->font = TextMetrics::font(f);
        e->metrics = std::make_unique<QFontMetricsF>(e->font, referenceDevice());
        it = cache.insert(key, e);
    }
    return **it;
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
    return entry(f).metrics->horizontalAdvance(text);
}

QStringList TextMetrics::breakLines(const QString& text, const PreparedFont& f, double width, bool wordWrap)
{
    return breakParagraphs(text, f, width, wordWrap, 0, nullptr);
}

QStringList TextMetrics::breakParagraphs(const QString& text, const PreparedFont& f, double width, bool wordWrap,
                                         double firstIndent, QList<int>* starts, bool breakWords)
{
    QString normalized = text;
    normalized.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    normalized.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QStringList paragraphs = normalized.split(QLatin1Char('\n'));
    const FontEntry& e = entry(f);
    QStringList lines;
    for (const QString& para : paragraphs) {
        if (starts)
            starts->append(int(lines.size()));
        // Most memos hold one short line: measure it once and skip the full layout.
        if (!wordWrap || para.isEmpty() || e.metrics->horizontalAdvance(para) <= width - firstIndent) {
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
