// Lengths: twips (1/1440 inch) are 15 per 96-dpi pixel, font sizes half-points, pictures EMU.
// An object wider than its column spans the columns its right edge reaches.
#include "report/export/DocxExporter.h"

#include "report/export/OfficeXml.h"
#include "report/export/TextGrid.h"
#include "report/export/ZipPackage.h"

#include <algorithm>

namespace vgn::report {

namespace {

using officexml::text;

int twips(double px)
{
    return int(std::lround(px * 15));
}

QString runOf(const PreparedObject& o, const QString& content)
{
    QString props = QStringLiteral("<w:rFonts w:ascii=\"%1\" w:hAnsi=\"%1\" w:cs=\"%1\"/>").arg(text(o.font.family));
    if (o.font.style & FontBold)
        props += QLatin1String("<w:b/>");
    if (o.font.style & FontItalic)
        props += QLatin1String("<w:i/>");
    if (o.font.style & FontUnderline)
        props += QLatin1String("<w:u w:val=\"single\"/>");
    if (o.font.style & FontStrikeOut)
        props += QLatin1String("<w:strike/>");
    props += QStringLiteral("<w:color w:val=\"%1\"/><w:sz w:val=\"%2\"/>")
                 .arg(officexml::rgb(o.font.color))
                 .arg(std::max(2L, std::lround(o.font.pixelSize * 0.75 * 2)));
    return QStringLiteral("<w:r><w:rPr>%1</w:rPr>%2</w:r>").arg(props, content);
}

QString borderXml(const PreparedObject& o)
{
    auto side = [&](const char* name, int bit) {
        return (o.frameSides & bit) ? QStringLiteral("<w:%1 w:val=\"single\" w:sz=\"%2\" w:color=\"%3\"/>")
                                          .arg(QLatin1String(name))
                                          .arg(std::max(2L, std::lround(o.frameWidth * 6)))
                                          .arg(officexml::rgb(o.frameColor))
                                    : QStringLiteral("<w:%1 w:val=\"nil\"/>").arg(QLatin1String(name));
    };
    return QStringLiteral("<w:tcBorders>%1%2%3%4</w:tcBorders>")
        .arg(side("top", FrameTop), side("left", FrameLeft), side("bottom", FrameBottom), side("right", FrameRight));
}

} // namespace

QByteArray DocxExporter::exportToBytes(const PreparedReport& report) const
{
    const TextGrid grid = TextGrid::build(report, true);
    const int columns = std::max(1, int(grid.columnLefts.size()));
    QString gridXml = QStringLiteral("<w:tblGrid>");
    for (int i = 0; i < columns; ++i)
        gridXml += QStringLiteral("<w:gridCol w:w=\"%1\"/>").arg(grid.columnLefts.empty() ? 9000 : twips(grid.columnWidth(i)));
    gridXml += QLatin1String("</w:tblGrid>");

    QList<QByteArray> images;
    QString body;
    for (size_t p = 0; p < grid.pages.size(); ++p) {
        const GridPage& page = grid.pages[p];
        if (p > 0)
            body += QLatin1String("<w:p><w:r><w:br w:type=\"page\"/></w:r></w:p>");
        if (page.rows.empty()) {
            body += QLatin1String("<w:p/>");
            continue;
        }
        body += QLatin1String("<w:tbl><w:tblPr><w:tblLayout w:type=\"fixed\"/><w:tblCellMar><w:left w:w=\"0\" "
                              "w:type=\"dxa\"/><w:right w:w=\"0\" w:type=\"dxa\"/></w:tblCellMar></w:tblPr>") +
                gridXml;
        for (const GridRow& row : page.rows) {
            body += QStringLiteral("<w:tr><w:trPr><w:trHeight w:val=\"%1\"/></w:trPr>").arg(twips(row.height));
            int column = 0;
            auto emptyCells = [&](int upTo) {
                for (; column < upTo; ++column)
                    body += QStringLiteral("<w:tc><w:tcPr><w:tcW w:w=\"%1\" w:type=\"dxa\"/></w:tcPr><w:p/></w:tc>")
                                .arg(twips(grid.columnWidth(column)));
            };
            for (const GridCell& c : row.cells) {
                if (c.column < column)
                    continue; // covered by a wider object to its left
                emptyCells(c.column);
                const PreparedObject& o = *c.object;
                int span = 1;
                while (c.column + span < columns && grid.columnLefts[size_t(c.column + span)] < o.rect.right() - 2)
                    ++span;
                double width = 0;
                for (int k = 0; k < span; ++k)
                    width += grid.columnWidth(c.column + k);
                QString tcPr = QStringLiteral("<w:tcW w:w=\"%1\" w:type=\"dxa\"/>").arg(twips(width));
                if (span > 1)
                    tcPr += QStringLiteral("<w:gridSpan w:val=\"%1\"/>").arg(span);
                tcPr += borderXml(o);
                if (o.fill.isValid())
                    tcPr += QStringLiteral("<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"%1\"/>").arg(officexml::rgb(o.fill));
                tcPr += QStringLiteral("<w:vAlign w:val=\"%1\"/>")
                            .arg(o.vAlign == VAlign::Center   ? QStringLiteral("center")
                                 : o.vAlign == VAlign::Bottom ? QStringLiteral("bottom")
                                                              : QStringLiteral("top"));
                const QString jc = o.hAlign == HAlign::Right    ? QStringLiteral("right")
                                   : o.hAlign == HAlign::Center ? QStringLiteral("center")
                                                                : QStringLiteral("left");
                QString content;
                if (o.kind == PreparedKind::Picture) {
                    if (!o.image.isNull()) {
                        images << officexml::png(o.image);
                        const int id = int(images.size());
                        const qint64 cx = qint64(o.rect.width() * officexml::emuPerPx);
                        const qint64 cy = qint64(o.rect.height() * officexml::emuPerPx);
                        content = QStringLiteral(
                                      "<w:r><w:drawing><wp:inline><wp:extent cx=\"%1\" cy=\"%2\"/><wp:docPr id=\"%3\" name=\"%4\"/>"
                                      "<a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">"
                                      "<pic:pic><pic:nvPicPr><pic:cNvPr id=\"%3\" name=\"%4\"/><pic:cNvPicPr/></pic:nvPicPr>"
                                      "<pic:blipFill><a:blip r:embed=\"rImg%3\"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill>"
                                      "<pic:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"%1\" cy=\"%2\"/></a:xfrm>"
                                      "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></pic:spPr></pic:pic></a:graphicData>"
                                      "</a:graphic></wp:inline></w:drawing></w:r>")
                                      .arg(cx).arg(cy).arg(id).arg(text(o.name));
                    }
                } else if (o.kind == PreparedKind::CheckBox) {
                    content = runOf(o, QStringLiteral("<w:t>%1</w:t>").arg(o.checked ? QStringLiteral("\u2612")
                                                                                        : QStringLiteral("\u2610")));
                } else {
                    for (int i = 0; i < o.lines.size(); ++i) {
                        if (i > 0)
                            content += runOf(o, QStringLiteral("<w:br/>"));
                        content += runOf(o, QStringLiteral("<w:t xml:space=\"preserve\">%1</w:t>").arg(text(o.lines[i])));
                    }
                }
                body += QStringLiteral("<w:tc><w:tcPr>%1</w:tcPr><w:p><w:pPr><w:spacing w:before=\"0\" w:after=\"0\"/>"
                                       "<w:jc w:val=\"%2\"/></w:pPr>%3</w:p></w:tc>")
                            .arg(tcPr, jc, content);
                column = c.column + span;
            }
            emptyCells(columns);
            body += QLatin1String("</w:tr>");
        }
        body += QLatin1String("</w:tbl><w:p/>");
    }
    const QSizeF paper = report.pages.empty() ? QSizeF(210, 297) : report.pages.front().paperMm;
    const int left = grid.columnLefts.empty() ? 567 : twips(grid.columnLefts.front());
    body += QStringLiteral("<w:sectPr><w:pgSz w:w=\"%1\" w:h=\"%2\"/><w:pgMar w:top=\"567\" w:right=\"%3\" w:bottom=\"567\" "
                           "w:left=\"%3\" w:header=\"0\" w:footer=\"0\" w:gutter=\"0\"/></w:sectPr>")
                .arg(int(std::lround(paper.width() * 1440 / 25.4)))
                .arg(int(std::lround(paper.height() * 1440 / 25.4)))
                .arg(left);

    const QString ns = QStringLiteral("http://schemas.openxmlformats.org/");
    const QString document =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                       "<w:document xmlns:w=\"%1wordprocessingml/2006/main\" xmlns:r=\"%1officeDocument/2006/relationships\" "
                       "xmlns:wp=\"%1drawingml/2006/wordprocessingDrawing\" xmlns:a=\"%1drawingml/2006/main\" "
                       "xmlns:pic=\"%1drawingml/2006/picture\"><w:body>%2</w:body></w:document>")
            .arg(ns, body);
    ZipPackage zip;
    zip.add(QStringLiteral("[Content_Types].xml"),
            QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                           "<Types xmlns=\"%1package/2006/content-types\">"
                           "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                           "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                           "<Default Extension=\"png\" ContentType=\"image/png\"/>"
                           "<Override PartName=\"/word/document.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
                           "</Types>")
                .arg(ns).toUtf8());
    zip.add(QStringLiteral("_rels/.rels"),
            QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                           "<Relationships xmlns=\"%1package/2006/relationships\"><Relationship Id=\"rId1\" "
                           "Type=\"%1officeDocument/2006/relationships/officeDocument\" Target=\"word/document.xml\"/></Relationships>")
                .arg(ns).toUtf8());
    zip.add(QStringLiteral("word/document.xml"), document.toUtf8());
    QString rels = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                                  "<Relationships xmlns=\"%1package/2006/relationships\">").arg(ns);
    for (int i = 0; i < images.size(); ++i) {
        rels += QStringLiteral("<Relationship Id=\"rImg%1\" Type=\"%2officeDocument/2006/relationships/image\" "
                               "Target=\"media/image%1.png\"/>").arg(i + 1).arg(ns);
        zip.add(QStringLiteral("word/media/image%1.png").arg(i + 1), images[i]);
    }
    rels += QLatin1String("</Relationships>");
    zip.add(QStringLiteral("word/_rels/document.xml.rels"), rels.toUtf8());
    return zip.finish();
}

void DocxExporter::exportToFile(const PreparedReport& report, const QString& path)
{
    const QByteArray bytes = exportToBytes(report);
    SafeFile file(path);
    file.write(bytes);
    file.commit();
}

} // namespace vgn::report
