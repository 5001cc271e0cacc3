// Per-side frame values fall back to the frame's own (the format writes a side's value only
// where it differs), and a highlight changes only what it names, over the memo's own look.
#include "report/layout/ObjectLook.h"

#include "report/layout/BarcodeImage.h"
#include "report/layout/ColorMap.h"
#include "report/layout/HtmlText.h"
#include "report/layout/PreparationError.h"
#include "report/layout/RtfReader.h"
#include "report/layout/TextMetrics.h"
#include "report/model/BarcodeView.h"
#include "report/model/MemoView.h"
#include "report/model/PictureView.h"
#include "report/model/RichView.h"
#include "report/script/Interpreter.h"
#include "report/script/ScriptValue.h"

#include <QScopeGuard>
#include <array>
#include <cmath>

namespace vgn::report {

namespace {

// Completes a prepared object from its view's properties. applyFrameAndFill adds side lines,
// shadow and gradient; textOptions gathers a memo's settings for applyText, which applies
// highlights, decodes tags and breaks the lines again when something affecting them changed.
// applyPicture makes one colour transparent, and prepareOther builds bar codes, rich text and
// gradient views. The object must arrive with its rectangle, gaps, frame colour and width, and for
// memos its text, font and lines, because these serve as fallbacks and measurements.
FrameStyle frameStyleOf(const QString& name, FrameStyle fallback)
{
    if (name.isEmpty())
        return fallback; // the usual case: the attribute is absent
    static const std::pair<const char*, FrameStyle> names[] = {{"fsSolid", FrameStyle::Solid},
                                                               {"fsDash", FrameStyle::Dash},
                                                               {"fsDot", FrameStyle::Dot},
                                                               {"fsDashDot", FrameStyle::DashDot},
                                                               {"fsDashDotDot", FrameStyle::DashDotDot},
                                                               {"fsDouble", FrameStyle::Double},
                                                               {"fsAltDot", FrameStyle::Dot},
                                                               {"fsSquare", FrameStyle::Dot}};
    for (const auto& [n, s] : names)
        if (name.compare(QLatin1String(n), Qt::CaseInsensitive) == 0)
            return s;
    // A name not in the table counts as absent, so a side with an unknown style takes the style of
    // the whole frame.
    return fallback;
}

GradientStyle gradientOf(const QString& name)
{
    static const std::pair<const char*, GradientStyle> names[] = {
        {"gsHorizontal", GradientStyle::Horizontal}, {"gsVertical", GradientStyle::Vertical},
        {"gsElliptic", GradientStyle::Elliptic},     {"gsRectangle", GradientStyle::Rectangle},
        {"gsVertCenter", GradientStyle::VertCenter}, {"gsHorizCenter", GradientStyle::HorizCenter}};
    for (const auto& [n, s] : names)
        if (name.compare(QLatin1String(n), Qt::CaseInsensitive) == 0)
            return s;
    // Reached for a missing attribute as well as an unknown name.
    return GradientStyle::Horizontal;
}

QColor colorOr(const PropertyList& p, QStringView name, const QColor& fallback)
{
    // The fallback covers only an absent attribute. One that is present but says none gives an
    // invalid colour, which callers must expect.
    return p.contains(name) ? ColorMap::toQColor(p.integer(name)) : fallback;
}

// Applies the font attributes present under `prefix` ("Highlight.Font." or "Font.");
// true when the font changed.
bool applyFont(const PropertyList& p, const QString& prefix, PreparedFont& f)
{
    bool changed = false;
    if (const QString* name = p.find(prefix + QLatin1String("Name")); name && !name->isEmpty()) {
        changed |= f.family != *name;
        f.family = *name;
    }
    if (p.contains(prefix + QLatin1String("Height"))) {
        // The sign is dropped, so -13 and 13 both mean 13 pixels; zero leaves the current size
        // alone.
        const double px = std::abs(p.number(prefix + QLatin1String("Height")));
        if (px > 0) {
            changed |= f.pixelSize != px;
            f.pixelSize = px;
        }
    }
    if (p.contains(prefix + QLatin1String("Style"))) {
        const int style = int(p.integer(prefix + QLatin1String("Style")));
        changed |= f.style != style;
        f.style = style;
    }
    // A new colour is applied but not reported as a change: the result tells the caller whether to
    // measure the text again, and colour does not alter widths.
    if (p.contains(prefix + QLatin1String("Color"))) {
        const QColor c = ColorMap::toQColor(p.integer(prefix + QLatin1String("Color")));
        if (c.isValid())
            f.color = c;
    }
    return changed;
}

bool conditionHolds(Interpreter& in, const QString& condition)
{
    // A blank condition never holds and is not sent to the interpreter.
    if (condition.trimmed().isEmpty())
        return false;
    return value::toBool(in.evaluate(condition), in.formatSettings());
}

// Highlights: the single one of older files (Highlight.*) and the TfrxHighlight children of
// newer ones, applied in order, so a later true condition wins. Returns whether the font changed.
// The memo's value as highlight conditions see it (Value): the result of its expression when
// the text is one [expression], otherwise the printed text.
QVariant memoValue(const MemoView& memo, Interpreter& in, const PreparedObject& o)
{
    const QString t = memo.text().trimmed();
    // For [Price] the inside is evaluated, so a condition compares the raw value and not its
    // formatted text. [A] and [B] also starts and ends with brackets, but its two opening ones
    // send it to the printed text.
    if (t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']')) && t.count(QLatin1Char('[')) == 1)
        return in.evaluate(t.mid(1, t.size() - 2));
    return o.text;
}

bool hasHighlights(const MemoView& memo)
{
    // Presence is enough here; whether a condition holds is decided in applyHighlights. The check
    // spares memos without highlights the evaluation of their expression and the swap of the
    // global.
    if (memo.properties().contains(u"Highlight.Condition"))
        return true;
    for (const auto& child : memo.children())
        if (child->className() == QLatin1String("TfrxHighlight"))
            return true;
    return false;
}

bool applyHighlights(const MemoView& memo, Interpreter& in, PreparedObject& o)
{
    if (!hasHighlights(memo))
        return false;
    // Conditions may name Value; the script's own global of that name comes back afterwards.
    const QVariant saved = in.global(QStringLiteral("Value"));
    // memoValue runs before the global is set, so a memo expression that itself uses Value still
    // sees the script's own.
    in.setGlobal(QStringLiteral("Value"), memoValue(memo, in, o));
    // A guard and not a plain call at the end, because a condition may throw a script error and
    // the script's global must come back then too.
    const auto restore = qScopeGuard([&] { in.setGlobal(QStringLiteral("Value"), saved); });
    bool fontChanged = false;
    const PropertyList& p = memo.properties();
    if (conditionHolds(in, p.value(u"Highlight.Condition"))) {
        fontChanged |= applyFont(p, QStringLiteral("Highlight.Font."), o.font);
        if (p.contains(u"Highlight.Color"))
            o.fill = ColorMap::toQColor(p.integer(u"Highlight.Color"));
    }
    // No early exit: highlights stack, and a later one overrides only the attributes it names,
    // keeping the rest from earlier ones.
    for (const auto& child : memo.children()) {
        if (child->className() != QLatin1String("TfrxHighlight"))
            continue;
        const PropertyList& h = child->properties();
        if (!conditionHolds(in, h.value(u"Condition")))
            continue;
        // Font and fill apply unless switched off, while the frame further down applies only when
        // switched on.
        if (h.boolean(u"ApplyFont", true))
            fontChanged |= applyFont(h, QStringLiteral("Font."), o.font);
        if (h.boolean(u"ApplyFill", true)) {
            // Fill.BackColor wins when both attributes are present.
            if (h.contains(u"Fill.BackColor"))
                o.fill = ColorMap::toQColor(h.integer(u"Fill.BackColor"));
            else if (h.contains(u"Color"))
                o.fill = ColorMap::toQColor(h.integer(u"Color"));
        }
        if (h.boolean(u"ApplyFrame", false)) {
            // The current values are the defaults, so a highlight naming only a frame colour keeps
            // the sides and width.
            o.frameSides = int(h.integer(u"Frame.Typ", o.frameSides));
            o.frameColor = colorOr(h, u"Frame.Color", o.frameColor);
            o.frameWidth = h.number(u"Frame.Width", o.frameWidth);
        }
    }
    return fontChanged;
}

bool quarterTurned(double degrees)
{
    // Half turns are folded away, so 90, 270 and -90 all give 90 and count as turned, while 180
    // gives 0 and does not. Exactly 45 or 135 degrees does not count.
    const double a = std::fmod(std::abs(degrees), 180.0);
    return a > 45 && a < 135;
}

} // namespace

void ObjectLook::applyFrameAndFill(const View& v, PreparedObject& o)
{
    const PropertyList& p = v.properties();
    const FrameStyle style = frameStyleOf(p.value(u"Frame.Style"), FrameStyle::Solid);
    // Left, right, top, bottom: each side's colour, width and style attribute.
    struct SideNames
    {
        QStringView color, width, style;
    };
    // This order is also the order of the entries in sideLines, so the rows cannot be rearranged
    // alone.
    static constexpr SideNames sides[] = {
        {u"Frame.LeftLine.Color", u"Frame.LeftLine.Width", u"Frame.LeftLine.Style"},
        {u"Frame.RightLine.Color", u"Frame.RightLine.Width", u"Frame.RightLine.Style"},
        {u"Frame.TopLine.Color", u"Frame.TopLine.Width", u"Frame.TopLine.Style"},
        {u"Frame.BottomLine.Color", u"Frame.BottomLine.Width", u"Frame.BottomLine.Style"}};
    // A frame with a non-solid style is never uniform, even when no side has attributes of its
    // own: a plain fsDash frame stores four dashed lines, since the style is recorded only there.
    bool uniform = style == FrameStyle::Solid;
    std::array<PreparedFrameLine, 4> lines;
    for (size_t i = 0; i < 4; ++i) {
        PreparedFrameLine& l = lines[i];
        // Reads o.frameColor and, below, o.frameWidth, which the caller must have filled before
        // this method runs.
        l.color = colorOr(p, sides[i].color, o.frameColor);
        l.width = p.number(sides[i].width, o.frameWidth);
        const QString* sideStyle = p.find(sides[i].style);
        l.style = sideStyle ? frameStyleOf(*sideStyle, style) : style;
        uniform =
            uniform && l.color == o.frameColor && l.width == o.frameWidth && l.style == FrameStyle::Solid;
    }
    // Left unset for a solid frame whose sides all match it, where the frame's own colour and
    // width already say everything.
    if (!uniform)
        o.sideLines = QList<PreparedFrameLine>(lines.begin(), lines.end());
    if (p.boolean(u"Frame.DropShadow", false)) {
        o.dropShadow = true;
        o.shadowWidth = p.number(u"Frame.ShadowWidth", 4);
        o.shadowColor = colorOr(p, u"Frame.ShadowColor", QColor(Qt::black));
    }
    // Other fill types leave the object's gradient fields as they were.
    if (p.value(u"FillType") == QLatin1String("ftGradient")) {
        o.gradient = gradientOf(p.value(u"Fill.GradientStyle"));
        o.gradientStart = colorOr(p, u"Fill.StartColor", QColor(Qt::white));
        o.gradientEnd = colorOr(p, u"Fill.EndColor", QColor(Qt::black));
    }
}

// Depends on the memo's properties alone, not on the row being printed, so one result can serve
// many printings while those properties stay the same.
ObjectLook::TextOptions ObjectLook::textOptions(const MemoView& memo)
{
    const PropertyList& p = memo.properties();
    TextOptions t;
    t.lineSpacing = p.number(u"LineSpacing", 2);
    t.htmlTags = p.boolean(u"AllowHTMLTags", false);
    t.rotation = p.number(u"Rotation", 0);
    t.underlines = p.boolean(u"Underlines", false);
    t.rightToLeft = p.boolean(u"RTLReading", false);
    t.paragraphGap = p.number(u"ParagraphGap", 0);
    t.autoWidth = p.boolean(u"AutoWidth", false);
    t.breakWords = p.boolean(u"WordBreak", false);
    return t;
}

void ObjectLook::applyText(const MemoView& memo, const TextOptions& t, Interpreter& in, PreparedObject& o)
{
    // Highlights go first: they may change the font that everything below measures with, and a
    // condition on Value may need the text before its tags are removed.
    bool rebreak = applyHighlights(memo, in, o);
    // At this point the flag can only mean a changed font, the one case here in which the line
    // height must be computed anew.
    if (rebreak)
        o.lineHeight = TextMetrics::lineHeight(o.font, t.lineSpacing);
    if (t.htmlTags && !o.text.isEmpty()) {
        const HtmlText tagged = HtmlText::fromTagged(o.text);
        o.html = tagged.html;
        o.text = tagged.plain;
        // The lines that came in were broken with the tags counted as text, so they no longer fit
        // the stripped text.
        rebreak = true;
    }
    o.rotation = t.rotation;
    o.underlines = t.underlines;
    o.rightToLeft = t.rightToLeft;
    o.paragraphGap = t.paragraphGap;
    const bool autoWidth = t.autoWidth;
    const bool breakWords = t.breakWords;
    // Each of these changes where lines end or needs to know where paragraphs start. The rotation
    // must already be stored in the object, as it is read from there.
    rebreak = rebreak || quarterTurned(o.rotation) || o.paragraphGap != 0 || o.hAlign == HAlign::Block ||
              autoWidth || breakWords;
    // Keeps the lines the object came with, which are still right for its text and font.
    if (!rebreak || o.text.isEmpty())
        return;
    // Turned text runs along the height: a box 100 wide and 300 high at 90 degrees breaks at 300
    // less the gaps, not at 100.
    const double boxWidth = quarterTurned(o.rotation) ? o.rect.height() : o.rect.width();
    o.paragraphStarts.clear();
    // The gap is taken off both ends, so a box of 100 with a gap of 2 leaves 96. With automatic
    // width there is no wrapping, since the box follows the text and not the reverse.
    o.lines =
        TextMetrics::breakParagraphs(o.text, o.font, boxWidth - 2 * o.gapX, memo.wordWrap() && !autoWidth,
                                     o.paragraphGap, &o.paragraphStarts, breakWords);
    if (autoWidth) {
        // The object takes its widest line; right-aligned text keeps its right edge, centred
        // text its centre.
        double widest = 0;
        // The first line of a paragraph is indented by the paragraph gap, so it can be the widest
        // even when its text is not.
        for (int i = 0; i < o.lines.size(); ++i)
            widest = std::max(widest, TextMetrics::textWidth(o.lines[i], o.font) +
                                          (o.paragraphStarts.contains(i) ? o.paragraphGap : 0));
        // Example: a widest line of 60 with gaps of 2 gives 64. A box from 10 to 110 then becomes
        // 46 to 110 when right-aligned, 28 to 92 when centred and 10 to 74 otherwise. A wider text
        // grows the box by the same rules.
        const double width = widest + 2 * o.gapX;
        const double old = o.rect.width();
        if (o.hAlign == HAlign::Right)
            o.rect.setLeft(o.rect.right() - width);
        else if (o.hAlign == HAlign::Center)
            o.rect.adjust((old - width) / 2, 0, -(old - width) / 2, 0);
        else
            o.rect.setWidth(width);
    }
}

void ObjectLook::applyPicture(const PictureView& picture, PreparedObject& o)
{
    const PropertyList& p = picture.properties();
    if (o.image.isNull() || !p.boolean(u"Transparent", false))
        return;
    const QColor key = colorOr(p, u"TransparentColor", QColor(Qt::white));
    // A key colour stored as none matches nothing, so the picture stays as it is.
    if (!key.isValid())
        return;
    // The loop below treats a row as plain 32-bit pixels, which holds only after this conversion.
    // The format is not premultiplied, so colours of half-transparent pixels compare unchanged.
    QImage image = o.image.convertToFormat(QImage::Format_ARGB32);
    // Alpha is masked out on both sides, so a pixel matches whatever its opacity. The match is
    // exact: with a white key, a nearly white pixel stays.
    const QRgb match = key.rgb() & 0xFFFFFF;
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if ((row[x] & 0xFFFFFF) == match)
                row[x] = 0;
    }
    o.image = image;
}

// Returns true when the view is of a kind handled here and the object is filled; on false the
// object has not been touched.
bool ObjectLook::prepareOther(const View& view, Interpreter& in, PreparedObject& o)
{
    const FormatSettings& fs = in.formatSettings();
    if (const auto* barcode = dynamic_cast<const BarcodeView*>(&view)) {
        BarcodeRequest r;
        r.barType = barcode->barType();
        // An expression takes precedence over the text, and the text is expanded only if it holds
        // a bracket, so fixed digits go to the code as written.
        if (!barcode->expression().trimmed().isEmpty())
            r.data = value::toString(in.evaluate(barcode->expression()), fs);
        else
            r.data =
                barcode->text().contains(QLatin1Char('[')) ? in.expandText(barcode->text()) : barcode->text();
        r.rotation = barcode->rotation();
        r.showText = barcode->showText();
        r.checkSum = barcode->calcCheckSum();
        if (!barcode->font().name.isEmpty())
            r.fontFamily = barcode->font().name;
        r.color = ColorMap::toQColor(barcode->barColor());
        // Bars without a colour could not be seen, so none becomes black.
        if (!r.color.isValid())
            r.color = Qt::black;
        o.kind = PreparedKind::Picture;
        o.text = r.data;
        // The image is rendered for this very rectangle, so filling it does not distort the code;
        // square symbols are already centred inside the image.
        o.stretch = true;
        o.keepAspectRatio = false;
        o.center = false;
        // Only drawing is inside the try: script errors from the value above pass through
        // unchanged, while a drawing error is wrapped to name the object. At the default scale, a
        // box of 100 by 40 gives an image of 400 by 160.
        try {
            o.image = BarcodeImage::render(r, o.rect.size());
        } catch (const Error& e) {
            throw PreparationError(
                QStringLiteral("The bar code %1 cannot be printed: %2").arg(view.name(), e.text()));
        }
        return true;
    }
    if (const auto* rich = dynamic_cast<const RichView*>(&view)) {
        o.kind = PreparedKind::Text;
        const QByteArray rtf = rich->rtf();
        // Stays empty when expressions are not allowed; both branches below take an empty function
        // to mean that text is used literally.
        std::function<QString(const QString&)> expand;
        if (rich->allowExpressions())
            expand = [&in](const QString& t) { return t.contains(QLatin1Char('[')) ? in.expandText(t) : t; };
        if (rtf.isEmpty()) {
            // Text that is not RTF prints as it is.
            const QString text = rich->property(u"Text");
            o.text = expand ? expand(text) : text;
            o.html = HtmlText::escape(o.text);
        } else {
            const RtfDocument doc = RtfReader::read(rtf, expand);
            o.text = doc.plain;
            o.html = doc.html;
        }
        // The plain lines are measured in the default font, so it must be set before they are
        // broken; the document's own formatting travels in the HTML.
        o.font = PreparedFont();
        o.lines = TextMetrics::breakLines(o.text, o.font, o.rect.width() - 2 * o.gapX, true);
        // The same spacing of 2 that textOptions assumes for a memo without the attribute.
        o.lineHeight = TextMetrics::lineHeight(o.font, 2);
        return true;
    }
    if (view.className() == QLatin1String("TfrxGradientView")) {
        const PropertyList& p = view.properties();
        o.kind = PreparedKind::Text; // a fill with no text, framed like any view
        // This view names its attributes differently from the gradient fill of other views, so
        // applyFrameAndFill does not pick them up.
        o.gradient = gradientOf(p.value(u"Style"));
        o.gradientStart = colorOr(p, u"BeginColor", QColor(Qt::white));
        o.gradientEnd = colorOr(p, u"EndColor", QColor(Qt::black));
        return true;
    }
    return false;
}

} // namespace vgn::report
