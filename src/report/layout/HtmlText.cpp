// A single pass over the text: recognised tags become Qt rich text, everything else is
// escaped. Unbalanced tags are harmless: Qt closes what is left open at the end.
#include "report/layout/HtmlText.h"

#include <QColor>
#include <QRegularExpression>

namespace vgn::report {

namespace {

// #RRGGBB, CSS names and the Delphi names (clRed ...) that layouts write in font tags.
QColor tagColor(QString value)
{
    value = value.trimmed();
    // The attribute pattern captures a quoted value with its quotes, so the first and last
    // characters go before the name is examined.
    if (value.size() >= 2 && (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\'')))
        value = value.mid(1, value.size() - 2);
    // Without its prefix a Delphi name such as clRed becomes Red, which Qt looks up regardless of
    // case.
    if (value.startsWith(QLatin1String("cl"), Qt::CaseInsensitive))
        value = value.mid(2);
    if (value.startsWith(QLatin1Char('$')) && value.size() == 7) { // $BBGGRR as Delphi writes it
        bool ok = false;
        // Red is the low byte here too: $0000FF parses to 255 and gives red, not blue.
        const uint v = value.mid(1).toUInt(&ok, 16);
        return ok ? QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF)) : QColor();
    }
    return QColor::fromString(value);
}

struct Entity
{
    const char* name;
    char16_t ch;
};
const Entity entities[] = {
    {"&lt;", u'<'}, {"&gt;", u'>'}, {"&amp;", u'&'}, {"&quot;", u'"'}, {"&nbsp;", u'\u00A0'}};

} // namespace

QString HtmlText::escape(const QString& plain)
{
    // Escaping comes first, since it would otherwise turn the break tags added below into visible
    // text. The CR LF pair is replaced before the lone LF, or a stray CR would stay in front of
    // the break.
    QString out = plain.toHtmlEscaped();
    out.replace(QLatin1String("\r\n"), QLatin1String("<br/>"));
    out.replace(QLatin1Char('\n'), QLatin1String("<br/>"));
    return out;
}

HtmlText HtmlText::fromTagged(const QString& text)
{
    // The name must be followed by white space or the closing bracket, so a br tag is not mistaken
    // for b and prints as written.
    static const QRegularExpression tag(QStringLiteral("<(/?)(b|i|u|s|sub|sup|font)(\\s+[^<>]*)?>"),
                                        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression colorAttr(QStringLiteral("color\\s*=\\s*(\"[^\"]*\"|'[^']*'|[^\\s>]+)"),
                                              QRegularExpression::CaseInsensitiveOption);
    HtmlText out;
    QString pending; // plain text not yet escaped into the HTML
    auto flush = [&] {
        out.html += escape(pending);
        pending.clear();
    };
    for (qsizetype i = 0; i < text.size();) {
        const QChar c = text[i];
        if (c == QLatin1Char('<')) {
            // Anchored at i: an unanchored search could find a tag further on, and the text before
            // it would be skipped.
            const QRegularExpressionMatch m = tag.match(text, i, QRegularExpression::NormalMatch,
                                                        QRegularExpression::AnchorAtOffsetMatchOption);
            if (m.hasMatch()) {
                // Text collected so far has to reach the HTML before the tag does, or the tag
                // would take effect too early.
                flush();
                const bool closing = !m.captured(1).isEmpty();
                const QString name = m.captured(2).toLower();
                if (name == QLatin1String("font")) {
                    if (closing) {
                        out.html += QLatin1String("</span>");
                    } else {
                        const QRegularExpressionMatch cm = colorAttr.match(m.captured(3));
                        const QColor color = cm.hasMatch() ? tagColor(cm.captured(1)) : QColor();
                        // A font tag without a usable colour still opens a span, because its
                        // closing tag will write the end of one.
                        out.html += color.isValid()
                                        ? QStringLiteral("<span style=\"color:%1\">").arg(color.name())
                                        : QStringLiteral("<span>");
                    }
                } else {
                    // Only the slash and the lower-cased name are written back; attributes on
                    // these tags are dropped.
                    out.html += QLatin1Char('<') + m.captured(1) + name + QLatin1Char('>');
                }
                i += m.capturedLength();
                continue;
            }
        } else if (c == QLatin1Char('&')) {
            bool matched = false;
            for (const Entity& e : entities) {
                const QLatin1String name(e.name);
                if (QStringView(text).mid(i).startsWith(name, Qt::CaseInsensitive)) {
                    // The decoded character joins the pending text and is escaped again by flush.
                    // As i moves past the entity, a decoded less-than sign is never read as the
                    // start of a tag.
                    pending += QChar(e.ch);
                    out.plain += QChar(e.ch);
                    i += name.size();
                    matched = true;
                    break;
                }
            }
            // The break above leaves only the entity loop; this skips the ordinary-character path,
            // which would add the ampersand's successor as well.
            if (matched)
                continue;
        }
        pending += c;
        out.plain += c;
        ++i;
    }
    // Text after the last tag, or the whole text when there is none, is still pending here.
    flush();
    return out;
}

} // namespace vgn::report
