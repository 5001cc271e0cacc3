// Text is escaped for HTML; fonts, colours, frames and alignment become inline styles. A page
// break after every page makes the browser print it as it was prepared.
#include "report/export/HtmlExporter.h"

#include <QBuffer>

namespace vgn::report {

namespace {

QString px(double v)
{
    return QString::number(v, 'f', 2) + QLatin1String("px");
}

QString css(const QColor& c)
{
    return c.name(QColor::HexRgb);
}

QString borders(const PreparedObject& o)
{
    QString s;
    const QString line = QStringLiteral("%1 solid %2;").arg(px(o.frameWidth), css(o.frameColor));
    if (o.frameSides & FrameLeft)
        s += QLatin1String("border-left:") + line;
    if (o.frameSides & FrameRight)
        s += QLatin1String("border-right:") + line;
    if (o.frameSides & FrameTop)
        s += QLatin1String("border-top:") + line;
    if (o.frameSides & FrameBottom)
        s += QLatin1String("border-bottom:") + line;
    return s;
}

QString pngDataUrl(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(bytes.toBase64());
}

} // namespace

QByteArray HtmlExporter::exportToBytes(const PreparedReport& report) const
{
    QString h;
    h += QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>%1</title>\n"
                        "<style>body{margin:0;background:#808080}"
                        ".page{position:relative;background:#fff;margin:8px auto;overflow:hidden;page-break-after:always}"
                        ".o{position:absolute;box-sizing:border-box;overflow:hidden;white-space:pre}"
                        "</style></head><body>\n")
             .arg(report.title.toHtmlEscaped());
    for (const PreparedPage& page : report.pages) {
        const QSizeF size = page.sizePx();
        h += QStringLiteral("<div class=\"page\" style=\"width:%1;height:%2\">\n").arg(px(size.width()), px(size.height()));
        for (const PreparedObject& o : page.objects) {
            QString style = QStringLiteral("left:%1;top:%2;width:%3;height:%4;")
                                .arg(px(o.rect.left()), px(o.rect.top()), px(o.rect.width()), px(o.rect.height()));
            if (o.fill.isValid())
                style += QLatin1String("background:") + css(o.fill) + QLatin1Char(';');
            switch (o.kind) {
            case PreparedKind::Text: {
                style += borders(o);
                style += QStringLiteral("font-family:'%1',sans-serif;font-size:%2;color:%3;line-height:%4;padding:%5 %6;")
                             .arg(o.font.family, px(o.font.pixelSize), css(o.font.color), px(o.lineHeight), px(o.gapY),
                                  px(o.gapX));
                if (o.font.style & FontBold)
                    style += QLatin1String("font-weight:bold;");
                if (o.font.style & FontItalic)
                    style += QLatin1String("font-style:italic;");
                if (o.font.style & (FontUnderline | FontStrikeOut))
                    style += QStringLiteral("text-decoration:%1%2;")
                                 .arg(o.font.style & FontUnderline ? QStringLiteral("underline ") : QString(),
                                      o.font.style & FontStrikeOut ? QStringLiteral("line-through") : QString());
                style += QStringLiteral("text-align:%1;")
                             .arg(o.hAlign == HAlign::Right    ? QStringLiteral("right")
                                  : o.hAlign == HAlign::Center ? QStringLiteral("center")
                                                               : QStringLiteral("left"));
                const double block = o.lines.size() * o.lineHeight;
                double padTop = o.gapY;
                if (o.vAlign == VAlign::Center)
                    padTop = std::max(0.0, (o.rect.height() - block) / 2);
                else if (o.vAlign == VAlign::Bottom)
                    padTop = std::max(0.0, o.rect.height() - o.gapY - block);
                style += QLatin1String("padding-top:") + px(padTop) + QLatin1Char(';');
                h += QStringLiteral("<div class=\"o\" style=\"%1\">%2</div>\n")
                         .arg(style, o.lines.join(QLatin1Char('\n')).toHtmlEscaped());
                break;
            }
            case PreparedKind::Picture:
                style += borders(o);
                h += QStringLiteral("<div class=\"o\" style=\"%1\">").arg(style);
                if (!o.image.isNull())
                    h += QStringLiteral("<img src=\"%1\" style=\"width:100%;height:100%;object-fit:%2\" alt=\"\">")
                             .arg(pngDataUrl(o.image),
                                  o.keepAspectRatio ? QStringLiteral("contain") : QStringLiteral("fill"));
                h += QLatin1String("</div>\n");
                break;
            case PreparedKind::CheckBox: {
                const double side = std::max(2.0, std::min(o.rect.width(), o.rect.height()) - 2);
                h += QStringLiteral("<div class=\"o\" style=\"%1\"><div style=\"position:absolute;left:1px;top:%2;"
                                    "width:%3;height:%3;box-sizing:border-box;border:1px solid %4;color:%4;"
                                    "font:%5 sans-serif;line-height:%3;text-align:center\">%6</div></div>\n")
                         .arg(style, px((o.rect.height() - side) / 2), px(side), css(o.checkColor), px(side),
                              o.checked ? QStringLiteral("&#x2715;") : QString());
                break;
            }
            case PreparedKind::Line:
            case PreparedKind::Shape: {
                const QString line = QStringLiteral("%1 solid %2").arg(px(o.frameWidth), css(o.frameColor));
                if (o.kind == PreparedKind::Line)
                    style += (o.rect.width() < o.rect.height() ? QLatin1String("border-left:") : QLatin1String("border-top:")) +
                             line + QLatin1Char(';');
                else
                    style += QLatin1String("border:") + line + QLatin1Char(';') +
                             (o.shape == QLatin1String("skEllipse") ? QStringLiteral("border-radius:50%;") : QString());
                h += QStringLiteral("<div class=\"o\" style=\"%1\"></div>\n").arg(style);
                break;
            }
            }
        }
        h += QLatin1String("</div>\n");
    }
    h += QLatin1String("</body></html>\n");
    return h.toUtf8();
}

void HtmlExporter::exportToFile(const PreparedReport& report, const QString& path)
{
    SafeFile file(path);
    file.write(exportToBytes(report));
    file.commit();
}

} // namespace vgn::report
