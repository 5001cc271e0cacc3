// Prepared pages: what preparation produces and what rendering, preview and the exporters read.
// Everything is resolved (texts expanded and broken into lines, colours, pictures decoded), so
// no layout object is needed past this point. Geometry in pixels at 96 dpi from the paper's corner.
#pragma once

#include "report/model/Band.h"
#include "report/model/MemoView.h"

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QStringList>
#include <QVariant>
#include <vector>

class QIODevice;

namespace vgn::report {

enum class PreparedKind { Text, Picture, CheckBox, Line, Shape };

struct PreparedFont
{
    QString family = QStringLiteral("Arial");
    double pixelSize = 13; // pixels at 96 dpi
    int style = 0;         // FontStyleFlag bits
    QColor color = Qt::black;
};

// Frame.Style and the per-side line styles.
enum class FrameStyle { Solid, Dash, Dot, DashDot, DashDotDot, Double };

struct PreparedFrameLine
{
    QColor color = Qt::black;
    double width = 1; // pixels at 96 dpi
    FrameStyle style = FrameStyle::Solid;
};

// Fill.GradientStyle / TfrxGradientView.Style.
enum class GradientStyle { None, Horizontal, Vertical, Elliptic, Rectangle, VertCenter, HorizCenter };

struct PreparedObject
{
    PreparedKind kind = PreparedKind::Text;
    QString name;                       // the layout object it came from
    BandKind band = BandKind::Other;    // the band it was printed in
    QRectF rect;                        // pixels at 96 dpi, page coordinates
    QColor fill;                        // invalid: no fill
    int frameSides = 0;                 // FrameSide bits
    QColor frameColor = Qt::black;
    double frameWidth = 1;              // pixels at 96 dpi
    // Left, right, top, bottom; empty: every side drawn solid in frameColor and frameWidth.
    QList<PreparedFrameLine> sideLines;
    bool dropShadow = false;
    double shadowWidth = 4;             // pixels at 96 dpi
    QColor shadowColor = Qt::black;
    GradientStyle gradient = GradientStyle::None; // when set, fills from gradientStart to gradientEnd
    QColor gradientStart, gradientEnd;

    // Text
    QString text;                       // expanded text, lines joined by "\n"
    QStringList lines;                  // as broken for the object's width
    PreparedFont font;
    HAlign hAlign = HAlign::Left;
    VAlign vAlign = VAlign::Top;
    double gapX = 2, gapY = 1;          // pixels at 96 dpi
    double lineHeight = 15;             // pixels at 96 dpi, line spacing included
    double rotation = 0;                // degrees, counter-clockwise
    bool underlines = false;            // a rule under every line
    bool rightToLeft = false;
    double paragraphGap = 0;            // first-line indent of each paragraph, pixels at 96 dpi
    QList<int> paragraphStarts;         // indexes into `lines` that begin a paragraph
    QString html;                       // formatted text (Qt rich text); drawn instead of `lines`
    // For spreadsheets: the value when the memo is one [expression] alone (else invalid), and
    // the memo's display format as the layout spells it.
    QVariant value;
    QString displayFormatKind = QStringLiteral("fkText");
    QString displayFormat;
    bool wordWrap = true;

    // Picture
    QImage image;
    bool center = false;
    bool keepAspectRatio = true;
    bool stretch = true;

    // Check box
    bool checked = false;
    QString checkStyle = QStringLiteral("csCross");
    QColor checkColor = Qt::black;

    // Line and shape
    bool diagonal = false;
    QString shape = QStringLiteral("skRectangle");
    double curve = 0;                   // corner radius of round rectangles, 0: the default
};

struct PreparedPage
{
    QSizeF paperMm{210, 297};
    std::vector<PreparedObject> objects;
    QSizeF sizePx() const;
};

class PreparedReport
{
public:
    std::vector<PreparedPage> pages;
    QString title;
    // What the pages leave out and why ("Chart1 (TfrxChartView) is not printed: ..."), once
    // each; callers show them beside the output.
    QStringList warnings;

    int pageCount() const { return int(pages.size()); }
    // Index of the first page at or after `fromPage` holding `text` (case-insensitive); -1 if none.
    int findText(const QString& text, int fromPage = 0) const;

    // The preview's own file of prepared pages (load/save); reading a file that is not one throws
    // std::runtime_error with the reason.
    void save(QIODevice& device) const;
    static PreparedReport load(QIODevice& device);
    void saveFile(const QString& path) const;
    static PreparedReport loadFile(const QString& path);
};

} // namespace vgn::report
