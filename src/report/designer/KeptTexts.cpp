#include "report/designer/KeptTexts.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontMetrics>
#include <QHash>

namespace vgn::report {
namespace {

// Dropped all together once there are many.
class KeptTexts
{
public:
    QStaticText laidOut(const QString& text, const QFont& font, int width)
    {
        const Key key{text, font, width};
        if (const auto it = texts_.constFind(key); it != texts_.constEnd())
            return *it;
        if (texts_.size() >= maxTexts)
            texts_.clear();
        QStaticText laid(width < 0 ? text : QFontMetrics(font).elidedText(text, Qt::ElideRight, width));
        laid.setTextFormat(Qt::PlainText);
        laid.prepare(QTransform(), font);
        texts_.insert(key, laid);
        return laid;
    }
    void clear() { texts_.clear(); }

private:
    struct Key
    {
        QString text;
        QFont font;
        int width = -1;
        bool operator==(const Key&) const = default;
        friend size_t qHash(const Key& k, size_t seed = 0) { return qHashMulti(seed, k.text, k.font, k.width); }
    };
    static constexpr qsizetype maxTexts = 4000;
    QHash<Key, QStaticText> texts_;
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

} // namespace vgn::report
