// The RTF may sit in a PropData blob (hex of the stream, possibly behind a length or a name) or,
// in hand-edited files, as plain text in "RichEdit" or "Text"; the document starts at "{\rtf".
#include "report/model/RichView.h"

#include "report/model/PropData.h"

namespace vgn::report {

namespace {
QByteArray fromRtfStart(const QByteArray& bytes)
{
    const int at = bytes.indexOf("{\\rtf");
    if (at < 0)
        return {};
    const int end = bytes.lastIndexOf('}');
    return end > at ? bytes.mid(at, end - at + 1) : bytes.mid(at);
}
} // namespace

RichView::RichView(const QString& className) : View(className) {}

QByteArray RichView::rtf() const
{
    for (const Property& p : properties_.items()) {
        if (!p.name.endsWith(QLatin1String("PropData"), Qt::CaseInsensitive))
            continue;
        try {
            const QByteArray rtf = fromRtfStart(PropData::fromHex(p.value));
            if (!rtf.isEmpty())
                return rtf;
        } catch (const std::exception&) {
            // not a hex blob: the document may be in another property
        }
    }
    for (const char* name : {"RichEdit", "RichEdit.Text", "Text"}) {
        const QByteArray rtf = fromRtfStart(properties_.value(QString::fromLatin1(name)).toUtf8());
        if (!rtf.isEmpty())
            return rtf;
    }
    return {};
}

void RichView::setRtf(const QByteArray& rtf)
{
    properties_.set(QStringLiteral("PropData"), PropData::toHex(rtf));
}

} // namespace vgn::report
