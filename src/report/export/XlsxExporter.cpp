// One style per distinct look (font, fill, frame, alignment); every style has its own font,
// fill and border entry, which keeps the tables trivially consistent. Texts are inline strings.
#include "report/export/XlsxExporter.h"

#include "report/export/OfficeXml.h"
#include "report/export/TextGrid.h"
#include "report/export/ZipPackage.h"

#include <QHash>

namespace vgn::report {

namespace {

using officexml::text;

QString columnName(int index)
{
    QString name;
    for (int n = index + 1; n > 0; n = (n - 1) / 26)
        name.prepend(QChar(u'A' + (n - 1) % 26));
    return name;
}

struct Styles
{
    QStringList fonts, fills, borders, xfs;
    QHash<QString, int> byKey;

    int styleOf(const PreparedObject& o)
    {
        const bool isText = o.kind == PreparedKind::Text;
        const QString key = QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8")
                                .arg(o.font.family).arg(o.font.pixelSize).arg(o.font.style)
                                .arg(o.font.color.name(), o.fill.isValid() ? o.fill.name() : QString())
                                .arg(o.frameSides).arg(int(isText ? o.hAlign : HAlign::Center))
                                .arg(int(isText ? o.vAlign : VAlign::Center));
        if (auto it = byKey.find(key); it != byKey.end())
            return *it;
        QString font = QStringLiteral("<font>%1%2%3<sz val=\"%4\"/><color rgb=\"FF%5\"/><name val=\"%6\"/></font>")
                           .arg(o.font.style & FontBold ? QStringLiteral("<b/>") : QString(),
                                o.font.style & FontItalic ? QStringLiteral("<i/>") : QString(),
                                o.font.style & FontUnderline ? QStringLiteral("<u/>") : QString())
                           .arg(o.font.pixelSize * 0.75)
                           .arg(officexml::rgb(o.font.color), text(o.font.family));
        fonts << font;
        fills << (o.fill.isValid() ? QStringLiteral("<fill><patternFill patternType=\"solid\"><fgColor rgb=\"FF%1\"/>"
                                                    "<bgColor indexed=\"64\"/></patternFill></fill>")
                                         .arg(officexml::rgb(o.fill))
                                   : QStringLiteral("<fill><patternFill patternType=\"none\"/></fill>"));
        auto side = [&](const char* name, int bit) {
            return (o.frameSides & bit) ? QStringLiteral("<%1 style=\"thin\"><color rgb=\"FF%2\"/></%1>")
                                              .arg(QLatin1String(name), officexml::rgb(o.frameColor))
                                        : QStringLiteral("<%1/>").arg(QLatin1String(name));
        };
        borders << QStringLiteral("<border>%1%2%3%4<diagonal/></border>")
                       .arg(side("left", FrameLeft), side("right", FrameRight), side("top", FrameTop),
                            side("bottom", FrameBottom));
        const int n = int(xfs.size());
        const QString h = o.hAlign == HAlign::Right ? QStringLiteral("right")
                          : o.hAlign == HAlign::Center ? QStringLiteral("center") : QStringLiteral("left");
        const QString v = o.vAlign == VAlign::Bottom ? QStringLiteral("bottom")
                          : o.vAlign == VAlign::Center ? QStringLiteral("center") : QStringLiteral("top");
        // Fonts, fills and borders 0 (and fill 1) are the defaults every workbook starts with.
        xfs << QStringLiteral("<xf numFmtId=\"0\" fontId=\"%1\" fillId=\"%2\" borderId=\"%3\" xfId=\"0\" applyFont=\"1\" "
                              "applyFill=\"1\" applyBorder=\"1\" applyAlignment=\"1\"><alignment horizontal=\"%4\" "
                              "vertical=\"%5\" wrapText=\"1\"/></xf>")
                   .arg(n + 1).arg(n + 2).arg(n + 1).arg(h, v);
        byKey.insert(key, n + 1);
        return n + 1;
    }

    QString xml() const
    {
        QString s = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                                   "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">");
        s += QStringLiteral("<fonts count=\"%1\"><font><sz val=\"10\"/><name val=\"Arial\"/></font>%2</fonts>")
                 .arg(fonts.size() + 1).arg(fonts.join(QString()));
        s += QStringLiteral("<fills count=\"%1\"><fill><patternFill patternType=\"none\"/></fill>"
                            "<fill><patternFill patternType=\"gray125\"/></fill>%2</fills>")
                 .arg(fills.size() + 2).arg(fills.join(QString()));
        s += QStringLiteral("<borders count=\"%1\"><border><left/><right/><top/><bottom/><diagonal/></border>%2</borders>")
                 .arg(borders.size() + 1).arg(borders.join(QString()));
        s += QStringLiteral("<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>");
        s += QStringLiteral("<cellXfs count=\"%1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>%2</cellXfs>")
                 .arg(xfs.size() + 1).arg(xfs.join(QString()));
        s += QStringLiteral("<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
                            "</styleSheet>");
        return s;
    }
};

} // namespace

QByteArray XlsxExporter::exportToBytes(const PreparedReport& report) const
{
    const TextGrid grid = TextGrid::build(report, true);
    Styles styles;
    QString rows;
    QString anchors;
    QList<QByteArray> images;
    int r = 0;
    for (const GridPage& page : grid.pages)
        for (const GridRow& row : page.rows) {
            ++r;
            rows += QStringLiteral("<row r=\"%1\" ht=\"%2\" customHeight=\"1\">").arg(r).arg(qMax(1.0, row.height * 0.75));
            int lastColumn = -1;
            for (const GridCell& c : row.cells) {
                if (c.object->kind == PreparedKind::Picture) {
                    if (c.object->image.isNull())
                        continue;
                    images << officexml::png(c.object->image);
                    const int id = int(images.size());
                    anchors += QStringLiteral(
                                   "<xdr:oneCellAnchor><xdr:from><xdr:col>%1</xdr:col><xdr:colOff>0</xdr:colOff>"
                                   "<xdr:row>%2</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:from><xdr:ext cx=\"%3\" cy=\"%4\"/>"
                                   "<xdr:pic><xdr:nvPicPr><xdr:cNvPr id=\"%5\" name=\"%6\"/><xdr:cNvPicPr/></xdr:nvPicPr>"
                                   "<xdr:blipFill><a:blip r:embed=\"rId%5\"/><a:stretch><a:fillRect/></a:stretch></xdr:blipFill>"
                                   "<xdr:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"%3\" cy=\"%4\"/></a:xfrm>"
                                   "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></xdr:spPr></xdr:pic><xdr:clientData/>"
                                   "</xdr:oneCellAnchor>")
                                   .arg(c.column).arg(r - 1)
                                   .arg(qint64(c.object->rect.width() * officexml::emuPerPx))
                                   .arg(qint64(c.object->rect.height() * officexml::emuPerPx))
                                   .arg(id).arg(text(c.object->name));
                    continue;
                }
                if (c.column == lastColumn)
                    continue; // one value per cell: the first object at that column wins
                lastColumn = c.column;
                rows += QStringLiteral("<c r=\"%1%2\" s=\"%3\" t=\"inlineStr\"><is><t xml:space=\"preserve\">%4</t></is></c>")
                            .arg(columnName(c.column)).arg(r).arg(styles.styleOf(*c.object)).arg(text(c.text));
            }
            rows += QLatin1String("</row>");
        }
    QString cols;
    for (int i = 0; i < int(grid.columnLefts.size()); ++i)
        cols += QStringLiteral("<col min=\"%1\" max=\"%1\" width=\"%2\" customWidth=\"1\"/>")
                    .arg(i + 1).arg(qMax(1.0, grid.columnWidth(i) / 7.0), 0, 'f', 2);

    const QString ns = QStringLiteral("http://schemas.openxmlformats.org/");
    QString sheet = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                                   "<worksheet xmlns=\"%1spreadsheetml/2006/main\" xmlns:r=\"%1officeDocument/2006/relationships\">")
                        .arg(ns);
    if (!cols.isEmpty())
        sheet += QLatin1String("<cols>") + cols + QLatin1String("</cols>");
    sheet += QLatin1String("<sheetData>") + rows + QLatin1String("</sheetData>");
    if (!images.isEmpty())
        sheet += QLatin1String("<drawing r:id=\"rId1\"/>");
    sheet += QLatin1String("</worksheet>");

    ZipPackage zip;
    QString types = QStringLiteral(
                        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                        "<Types xmlns=\"%1package/2006/content-types\">"
                        "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                        "<Default Extension=\"png\" ContentType=\"image/png\"/>"
                        "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
                        "<Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
                        "<Override PartName=\"/xl/styles.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>")
                        .arg(ns);
    if (!images.isEmpty())
        types += QStringLiteral("<Override PartName=\"/xl/drawings/drawing1.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.drawing+xml\"/>");
    types += QLatin1String("</Types>");
    zip.add(QStringLiteral("[Content_Types].xml"), types.toUtf8());
    zip.add(QStringLiteral("_rels/.rels"),
            QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                           "<Relationships xmlns=\"%1package/2006/relationships\"><Relationship Id=\"rId1\" "
                           "Type=\"%1officeDocument/2006/relationships/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>")
                .arg(ns).toUtf8());
    zip.add(QStringLiteral("xl/workbook.xml"),
            QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                           "<workbook xmlns=\"%1spreadsheetml/2006/main\" xmlns:r=\"%1officeDocument/2006/relationships\">"
                           "<sheets><sheet name=\"%2\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>")
                .arg(ns, text(report.title.isEmpty() ? QStringLiteral("Reporte") : report.title.left(31)))
                .toUtf8());
    zip.add(QStringLiteral("xl/_rels/workbook.xml.rels"),
            QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                           "<Relationships xmlns=\"%1package/2006/relationships\">"
                           "<Relationship Id=\"rId1\" Type=\"%1officeDocument/2006/relationships/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
                           "<Relationship Id=\"rId2\" Type=\"%1officeDocument/2006/relationships/styles\" Target=\"styles.xml\"/>"
                           "</Relationships>")
                .arg(ns).toUtf8());
    zip.add(QStringLiteral("xl/worksheets/sheet1.xml"), sheet.toUtf8());
    zip.add(QStringLiteral("xl/styles.xml"), styles.xml().toUtf8());
    if (!images.isEmpty()) {
        zip.add(QStringLiteral("xl/worksheets/_rels/sheet1.xml.rels"),
                QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                               "<Relationships xmlns=\"%1package/2006/relationships\"><Relationship Id=\"rId1\" "
                               "Type=\"%1officeDocument/2006/relationships/drawing\" Target=\"../drawings/drawing1.xml\"/></Relationships>")
                    .arg(ns).toUtf8());
        zip.add(QStringLiteral("xl/drawings/drawing1.xml"),
                QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                               "<xdr:wsDr xmlns:xdr=\"%1drawingml/2006/spreadsheetDrawing\" xmlns:a=\"%1drawingml/2006/main\" "
                               "xmlns:r=\"%1officeDocument/2006/relationships\">%2</xdr:wsDr>")
                    .arg(ns, anchors).toUtf8());
        QString rels = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                                      "<Relationships xmlns=\"%1package/2006/relationships\">").arg(ns);
        for (int i = 0; i < images.size(); ++i) {
            rels += QStringLiteral("<Relationship Id=\"rId%1\" Type=\"%2officeDocument/2006/relationships/image\" "
                                   "Target=\"../media/image%1.png\"/>").arg(i + 1).arg(ns);
            zip.add(QStringLiteral("xl/media/image%1.png").arg(i + 1), images[i]);
        }
        rels += QLatin1String("</Relationships>");
        zip.add(QStringLiteral("xl/drawings/_rels/drawing1.xml.rels"), rels.toUtf8());
    }
    return zip.finish();
}

void XlsxExporter::exportToFile(const PreparedReport& report, const QString& path)
{
    const QByteArray bytes = exportToBytes(report);
    SafeFile file(path);
    file.write(bytes);
    file.commit();
}

} // namespace vgn::report
