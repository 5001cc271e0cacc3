/*
 * Lays out the designer's texts and keeps the results in two hashes, one for single lines and one
 * for texts in several lines. Both public functions pass through one shared KeptTexts, which looks
 * the key up, lays the text out on a miss and returns a copy. A key holds what the layout was made
 * from, so a changed font or width simply leads to another entry.
 */
#include "report/designer/KeptTexts.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QTextLayout>

namespace vgn::report {
namespace {

// Dropped all together once there are many.
class KeptTexts
{
public:
    QStaticText laidOut(const QString& text, const QFont& font, int width)
    {
        // A negative width means uncut. The line fields get fixed values, as they play no part
        // here.
        const Key key{text, font, width, -1, 0, 0};
        if (const auto it = texts_.constFind(key); it != texts_.constEnd())
            return *it;
        QStaticText laid(width < 0 ? text : QFontMetrics(font).elidedText(text, Qt::ElideRight, width));
        // Without this a text such as <b>x</b> would be taken for markup.
        laid.setTextFormat(Qt::PlainText);
        // Lays the text out now, so the kept copy carries the finished layout instead of each
        // caller making it when drawing.
        laid.prepare(QTransform(), font);
        if (texts_.size() >= maxTexts)
            texts_.clear();
        texts_.insert(key, laid);
        return laid;
    }
    KeptLines lines(const QString& text, const QFont& font, qreal lineWidth, Qt::Alignment alignment,
                    QTextOption::WrapMode wrap)
    {
        const Key key{text, font, -1, lineWidth, int(alignment), int(wrap)};
        if (const auto it = lines_.constFind(key); it != lines_.constEnd())
            return *it;
        // Line breaks as the text engine takes them: a line feed would be one more character.
        const QString broken = QString(text).replace(QLatin1Char('\n'), QChar::LineSeparator);
        QTextOption option(alignment);
        option.setWrapMode(wrap);
        KeptLines kept;
        kept.text.setText(broken);
        kept.text.setTextOption(option);
        kept.text.setTextWidth(lineWidth);
        kept.text.setTextFormat(Qt::PlainText);
        kept.text.prepare(QTransform(), font);
        // The laid-out size is rounded up; the count of lines gives the height the font gives them.
        QTextLayout layout(broken, font);
        // The same option and width as the static text above, so that the lines counted are the
        // lines drawn.
        layout.setTextOption(option);
        layout.beginLayout();
        kept.lines = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // A line has to get its width before the next one is created, since that decides where
            // the next one starts.
            line.setLineWidth(lineWidth);
            ++kept.lines;
        }
        layout.endLayout();
        // A text that yields no line still counts as one line high.
        kept.lines = std::max(1, kept.lines);
        if (lines_.size() >= maxTexts)
            lines_.clear();
        lines_.insert(key, kept);
        return kept;
    }
    void clear()
    {
        texts_.clear();
        lines_.clear();
    }

private:
    struct Key
    {
        QString text;
        QFont font;
        int cutTo = -1;
        qreal lineWidth = -1;
        int alignment = 0, wrap = 0;
        bool operator==(const Key&) const = default;
        friend size_t qHash(const Key& k, size_t seed = 0)
        {
            // The wrap mode is left out of the hash; keys differing in it alone share a bucket and
            // are told apart by operator==.
            return qHashMulti(seed, k.text, k.font, k.cutTo, k.lineWidth, k.alignment);
        }
    };
    static constexpr qsizetype maxTexts = 4000;
    QHash<Key, QStaticText> texts_;
    QHash<Key, KeptLines> lines_;
};

KeptTexts& keptTexts()
{
    static KeptTexts texts;
    static const bool dropAtExit = [] {
        // The laid-out texts hold fonts: they go before the application's fonts do.
        qAddPostRoutine([] { keptTexts().clear(); });
        return true;
    }();
    Q_UNUSED(dropAtExit);
    return texts;
}

} // namespace

QStaticText keptText(const QString& text, const QFont& font, int width)
{
    return keptTexts().laidOut(text, font, width);
}

KeptLines keptLines(const QString& text, const QFont& font, qreal lineWidth, Qt::Alignment alignment,
                    QTextOption::WrapMode wrap)
{
    return keptTexts().lines(text, font, lineWidth, alignment, wrap);
}

} // namespace vgn::report
