// Stretching follows the engine's rules: only a stretched band stretches; a memo "to its text"
// takes its text's height, a memo "to the tallest" grows with the band; objects below a grown
// one move down (always, or only when the grown one now overlaps them), and the band takes the
// lowest bottom but never shrinks below its design height.
#include "report/layout/BandLayout.h"

#include "report/layout/ColorMap.h"
#include "report/layout/ObjectLook.h"
#include "report/layout/PreparationError.h"
#include "report/layout/TextMetrics.h"
#include "report/model/Band.h"
#include "report/model/MemoView.h"
#include "report/model/PictureView.h"
#include "report/script/Builtins.h"
#include "report/script/DisplayFormat.h"
#include "report/script/Interpreter.h"
#include "report/script/ScriptValue.h"

#include <QBuffer>
#include <QImageReader>
#include <QRegularExpression>
#include <algorithm>
#include <unordered_map>

namespace vgn::report {

namespace {

// The sign of the font height is dropped and a height of 0 becomes 13 px. Missing names and
// colours get defaults too, so measuring and drawing have a complete font.
PreparedFont preparedFont(const View& v)
{
    const FontSpec f = v.font();
    PreparedFont p;
    p.family = f.name.isEmpty() ? QStringLiteral("Arial") : f.name;
    p.pixelSize = std::abs(f.height) > 0 ? std::abs(f.height) : 13;
    p.style = f.style;
    p.color = ColorMap::toQColor(f.color);
    if (!p.color.isValid())
        p.color = Qt::black;
    return p;
}

void commonLook(const View& v, PreparedObject& o)
{
    o.name = v.name();
    o.rect = QRectF(v.left(), v.top(), v.width(), v.height());
    o.fill = ColorMap::toQColor(v.fillColor());
    o.frameSides = v.frameSides();
    o.frameColor = ColorMap::toQColor(v.frameColor());
    // A frame without a valid colour is no frame.
    if (!o.frameColor.isValid())
        o.frameSides = 0;
    o.frameWidth = v.frameWidth();
}

// Gives the script form of a field reference, such as <Orders."Total">, so bound fields go through
// the same evaluation as written expressions.
QString fieldExpression(const View& v)
{
    return QStringLiteral("<%1.\"%2\">").arg(v.dataSetName(), v.dataField());
}

// The format is recognized from the bytes themselves. Bytes that cannot be read stop the
// preparation with the view's name and the source of the picture; callers must not pass an empty
// array, which would fail the same way.
QImage decodePicture(const QByteArray& bytes, const View& v)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    QImage image = reader.read();
    if (image.isNull()) {
        const QString source = v.dataField().isEmpty()
                                   ? QStringLiteral("its embedded picture")
                                   : QStringLiteral("the field %1 of %2").arg(v.dataField(), v.dataSetName());
        throw PreparationError(
            QStringLiteral("The picture %1 cannot show %2: the bytes are not a BMP, PNG or JPEG picture (%3)")
                .arg(v.name(), source, reader.errorString()));
    }
    return image;
}

// One view of the band while it is being laid out: the object to print plus what the stretching
// needs and the result does not carry.
struct Item
{
    // Starts from the view's look, copied in place rather than over a default object.
    Item(const PreparedObject& look, ShiftMode shiftMode) : object(look), shift(shiftMode) {}

    PreparedObject object;
    StretchMode stretch = StretchMode::DontStretch;
    ShiftMode shift = ShiftMode::DontShift;
    // Height the text needs with both vertical gaps; stays 0 for anything but memos.
    double textHeight = 0;
    // The rectangle before stretching. Shifts are measured against it while object.rect changes.
    QRectF design;
};

// [DATE] and [TIME] as the run's date and time in the short date and long time formats. The
// interpreter's general text conversion shows a time-only value with the 1899-12-30 date of
// Delphi's calendar, which a printed page must not show, so the two are expanded here.
bool mayNameDateTime(const QString& text)
{
    // Most memos hold fields or expressions in brackets but neither word: no pattern to run.
    return text.contains(QLatin1Char('[')) && (text.contains(QLatin1String("DATE"), Qt::CaseInsensitive) ||
                                               text.contains(QLatin1String("TIME"), Qt::CaseInsensitive));
}

// Replaces only brackets that hold nothing but the word: [ date ] is expanded here, [DATE + 1] is
// left to the interpreter. Both words use the start of the run, so all pages show the same moment.
QString systemDateTimes(const QString& text, Interpreter& in)
{
    static const QRegularExpression date(QStringLiteral("\\[\\s*DATE\\s*\\]"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression time(QStringLiteral("\\[\\s*TIME\\s*\\]"), QRegularExpression::CaseInsensitiveOption);
    QString out = text;
    const QDateTime started = in.systemValues().started;
    const FormatSettings& fs = in.formatSettings();
    if (out.contains(date))
        out.replace(date, Builtins::formatDateTime(fs.shortDateFormat, started, fs));
    if (out.contains(time))
        out.replace(time, Builtins::formatDateTime(fs.longTimeFormat, started, fs));
    return out;
}

// Memos read their shift mode through the model; other views keep the attribute as written.
ShiftMode shiftOf(const View& v)
{
    // A missing or unknown mode counts as Always.
    const QString s = v.properties().value(u"ShiftMode");
    if (s == QLatin1String("smDontShift"))
        return ShiftMode::DontShift;
    if (s == QLatin1String("smWhenOverlapped"))
        return ShiftMode::WhenOverlapped;
    return ShiftMode::Always;
}

// Edges that only touch do not overlap: columns 0 to 100 and 100 to 200 are neighbours, and the
// tolerance of 0.01 absorbs rounding.
bool overlapsHorizontally(const QRectF& a, const QRectF& b)
{
    return a.left() < b.right() - 0.01 && b.left() < a.right() - 0.01;
}

DisplayFormat displayFormatOf(const MemoView& memo)
{
    DisplayFormat f;
    f.kind = DisplayFormat::kindOf(memo.displayFormatKind());
    f.format = memo.displayFormat();
    const QString dec = memo.displayDecimalSeparator();
    const QString thou = memo.displayThousandSeparator();
    if (!dec.isEmpty())
        f.decimalSeparator = dec.front();
    // A separator that is present but empty means no grouping; one that is absent leaves the
    // default of DisplayFormat. For the decimal separator both cases leave the default.
    if (memo.properties().contains(u"DisplayFormat.ThousandSeparator"))
        f.thousandSeparator = thou.isEmpty() ? QChar() : thou.front();
    f.hideZeros = memo.hideZeros();
    return f;
}

// A view's attributes as every printing starts from them.
struct ViewLook
{
    // Revision of the view's properties that this look was read from; layoutViews reads the look
    // again when the two differ.
    quint64 revision = 0;
    bool beforePrint = false; // the view names a handler for OnBeforePrint
    bool visible = true;
    PreparedObject object; // common look, frame and fill; for memos their text attributes too
    ShiftMode shift = ShiftMode::DontShift;
    QString fieldExpression; // empty: not bound to a field
    // Memos
    QString text;
    bool allowExpressions = true;
    bool namesDateTime = false;
    DisplayFormat format;
    StretchMode stretch = StretchMode::DontStretch;
    ObjectLook::TextOptions options;
};

// Fills the look from scratch, so nothing of an earlier reading survives when a handler has
// changed the view.
void readLook(const View& view, ViewLook& look)
{
    look = ViewLook();
    look.revision = view.properties().revision();
    // Recorded before the early return below: the handler of a hidden view must still run for the
    // next row, as it may show the view again.
    look.beforePrint = !view.eventHandler(u"OnBeforePrint").isEmpty();
    look.visible = view.isVisible();
    if (!look.visible)
        return;
    PreparedObject& o = look.object;
    commonLook(view, o);
    ObjectLook::applyFrameAndFill(view, o);
    if (!view.dataField().isEmpty())
        look.fieldExpression = fieldExpression(view);
    if (const auto* memo = dynamic_cast<const MemoView*>(&view)) {
        look.text = memo->text();
        look.allowExpressions = memo->allowExpressions();
        look.namesDateTime = mayNameDateTime(look.text);
        look.format = displayFormatOf(*memo);
        look.stretch = memo->stretchMode();
        look.shift = memo->shiftMode();
        look.options = ObjectLook::textOptions(*memo);
        o.kind = PreparedKind::Text;
        o.displayFormatKind = memo->displayFormatKind();
        o.displayFormat = memo->displayFormat();
        o.wordWrap = memo->wordWrap();
        o.font = preparedFont(*memo);
        o.hAlign = memo->hAlign();
        o.vAlign = memo->vAlign();
        o.gapX = memo->properties().number(u"GapX", 2);
        o.gapY = memo->properties().number(u"GapY", 1);
        // Depends on the font, so it is computed after preparedFont and kept with the look, which
        // spares measuring it again for each row.
        o.lineHeight = TextMetrics::lineHeight(o.font, memo->properties().number(u"LineSpacing", 2));
    } else if (const auto* picture = dynamic_cast<const PictureView*>(&view)) {
        o.kind = PreparedKind::Picture;
        o.center = picture->isCentered();
        o.keepAspectRatio = picture->keepAspectRatio();
        o.stretch = picture->isStretched();
        // Only memos have a shift mode in the model; for the other views shiftOf reads the raw
        // attribute.
        look.shift = shiftOf(view);
    } else if (const auto* check = dynamic_cast<const CheckBoxView*>(&view)) {
        o.kind = PreparedKind::CheckBox;
        o.checkStyle = check->checkStyle();
        o.checkColor = ColorMap::toQColor(check->checkColor());
        if (!o.checkColor.isValid())
            o.checkColor = Qt::black;
        look.shift = shiftOf(view);
    } else {
        if (dynamic_cast<const LineView*>(&view)) {
            o.kind = PreparedKind::Line;
            o.diagonal = static_cast<const LineView&>(view).isDiagonal();
        } else if (const auto* shape = dynamic_cast<const ShapeView*>(&view)) {
            o.kind = PreparedKind::Shape;
            o.shape = shape->shape();
        }
        if (o.kind != PreparedKind::Text && !o.frameColor.isValid())
            o.frameColor = Qt::black;
        look.shift = shiftOf(view);
    }
}

} // namespace

// Looks by the address of their view. A store must therefore not be used beyond the life of the
// views it has seen.
struct ViewLooks::Store
{
    std::unordered_map<const View*, ViewLook> looks;
};

ViewLooks::ViewLooks() : store_(std::make_unique<Store>()) {}

// Defined here because deleting the Store needs its full definition.
ViewLooks::~ViewLooks() = default;

BandInstance BandLayout::layout(Band& band, Interpreter& in, ViewLooks* looks)
{
    return layoutViews(band, band.kind(), band.isStretched(), band.height(), in, looks);
}

// Prepares the owner's views for the current row and then arranges them. The first loop turns each
// view into an item: fire its event, refresh its look, evaluate its content. When the band is
// stretched, the second part shifts and grows the items and fits the band height around them.
// Views that cannot be prepared are listed in the result's unsupported names.
BandInstance BandLayout::layoutViews(ReportComponent& owner, BandKind kind, bool stretched, double height,
                                     Interpreter& in, ViewLooks* looks)
{
    const FormatSettings& fs = in.formatSettings();
    // Without a store from the caller the looks live for this call only, and each view is read
    // anew.
    ViewLooks ownLooks;
    auto& known = (looks ? *looks : ownLooks).store_->looks;
    std::vector<Item> items;
    items.reserve(owner.children().size());
    QStringList unsupported;
    for (const auto& childPtr : owner.children()) {
        auto* view = dynamic_cast<View*>(childPtr.get());
        if (!view) {
            // A view class the model does not know (a chart, a cross-tab, an OLE object).
            if (childPtr->className().endsWith(QLatin1String("View")))
                unsupported << QStringLiteral("%1 (%2)").arg(childPtr->name(), childPtr->className());
            continue;
        }
        // A view whose look is current and names no handler has no event to fire: most views
        // of most rows.
        ViewLook& look = known[view];
        // An outdated look cannot tell whether the view has a handler now, so the event is fired
        // then as well. It must come before the second revision check: a handler that changes the
        // font or hides the view raises the revision, and the new look is read for this very row.
        if (look.beforePrint || look.revision != view->properties().revision())
            in.fireEvent(*view, QStringLiteral("OnBeforePrint"));
        if (look.revision != view->properties().revision())
            readLook(*view, look);
        if (!look.visible)
            continue;
        // A copy, so the text, picture and height of this row do not get into the stored look.
        Item item(look.object, look.shift);
        PreparedObject& o = item.object;
        o.band = kind;
        if (auto* memo = dynamic_cast<MemoView*>(view)) {
            QString text = look.text;
            // The memo's own text goes first; the bound field is used only when the text is empty.
            if (text.isEmpty() && !look.fieldExpression.isEmpty()) {
                o.value = in.evaluate(look.fieldExpression);
                text = look.format.apply(o.value, fs);
            } else if (look.allowExpressions) {
                text = in.expandText(look.namesDateTime ? systemDateTimes(text, in) : text, look.format, &o.value);
            }
            // Before the lines are broken, so that a carriage return does not end up inside a
            // line.
            text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
            o.text = text;
            o.lines = TextMetrics::breakLines(text, o.font, o.rect.width() - 2 * o.gapX, o.wordWrap);
            // An empty memo must have no lines, so that to its text it takes only the two gaps as
            // height.
            if (text.isEmpty())
                o.lines.clear();
            ObjectLook::applyText(*memo, look.options, in, o);
            item.stretch = look.stretch;
            // Three lines of 16 with a gap of 1 need 3 * 16 + 2 = 50.
            item.textHeight = o.lines.size() * o.lineHeight + 2 * o.gapY;
        } else if (auto* picture = dynamic_cast<PictureView*>(view)) {
            QByteArray bytes;
            // A bound field replaces the embedded picture even when it is Null; the picture is
            // then left empty.
            if (!look.fieldExpression.isEmpty()) {
                const QVariant v = in.evaluate(look.fieldExpression);
                if (!value::isNull(v))
                    bytes = v.toByteArray();
            } else {
                try {
                    bytes = picture->pictureBytes();
                } catch (const std::exception& e) {
                    // Rethrown with the picture's name, as the original error does not say which
                    // view it came from.
                    throw PreparationError(QStringLiteral("The picture %1 is damaged: %2")
                                               .arg(picture->name(), QString::fromUtf8(e.what())));
                }
            }
            // No bytes means nothing to show and not an error, so decodePicture is not asked.
            if (!bytes.isEmpty())
                o.image = decodePicture(bytes, *picture);
            ObjectLook::applyPicture(*picture, o);
        } else if (auto* check = dynamic_cast<CheckBoxView*>(view)) {
            bool on = check->isChecked();
            // The expression goes before the field, and the field before the fixed state. A Null
            // field leaves the box unchecked.
            if (!check->expression().isEmpty())
                on = value::toBool(in.evaluate(check->expression()), fs);
            else if (!look.fieldExpression.isEmpty()) {
                const QVariant v = in.evaluate(look.fieldExpression);
                on = !value::isNull(v) && value::toBool(v, fs);
            }
            o.checked = on;
        } else if (dynamic_cast<LineView*>(view) || dynamic_cast<ShapeView*>(view)) {
            // Nothing depends on the row.
        } else if (!ObjectLook::prepareOther(*view, in, o)) {
            // Objects this engine does not draw (charts, OLE objects ...) are named in the
            // prepared report's warnings rather than left out in silence.
            unsupported << QStringLiteral("%1 (%2)").arg(view->name(), view->className());
            continue;
        }
        // Taken after the content is prepared and before any stretching.
        item.design = o.rect;
        items.push_back(std::move(item));
    }

    BandInstance result;
    result.height = height;
    result.unsupported = std::move(unsupported);
    if (stretched) {
        // Sorting indexes instead of the items keeps the result in the order of the owner's
        // children. The sort is stable, so objects with the same top keep that order too.
        std::vector<size_t> order(items.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::stable_sort(order.begin(), order.end(),
                         [&](size_t a, size_t b) { return items[a].design.top() < items[b].design.top(); });
        // From top to bottom, so the objects that can push this one already have their new
        // position and growth passes down through a chain of objects.
        for (size_t k = 0; k < order.size(); ++k) {
            Item& it = items[order[k]];
            QRectF& r = it.object.rect;
            // Shift by what the objects above grew.
            double top = it.design.top();
            for (size_t j = 0; j < k; ++j) {
                const Item& above = items[order[j]];
                // Only an object that ended above this one in the design and shares some width
                // with it can push it; side by side objects do not.
                if (above.design.bottom() > it.design.top() + 0.01 ||
                    !overlapsHorizontally(above.design, it.design))
                    continue;
                const double grownBottom = above.object.rect.bottom();
                // An object designed from 0 to 20 that has grown to 50 moves one at 24 by the
                // growth of 30 to 54. When overlapped, the lower one goes just to 50, and if the
                // upper had only reached 22 it would stay at 24. The largest push wins, and
                // nothing moves above its design position.
                if (it.shift == ShiftMode::Always)
                    top = std::max(top, it.design.top() + (grownBottom - above.design.bottom()));
                else if (it.shift == ShiftMode::WhenOverlapped && grownBottom > it.design.top() + 0.01)
                    top = std::max(top, grownBottom);
            }
            r.moveTop(top);
            // To its text a memo may become lower than designed; to the tallest it never does.
            if (it.stretch == StretchMode::ActualHeight)
                r.setHeight(it.textHeight);
            else if (it.stretch == StretchMode::MaxHeight)
                r.setHeight(std::max(it.design.height(), it.textHeight));
        }
        // The band height must be final before the memos to the tallest are pulled down to it.
        // That second pass moves nothing, as the bottoms it sets do not pass the band's.
        for (const Item& it : items)
            result.height = std::max(result.height, it.object.rect.bottom());
        for (Item& it : items)
            if (it.stretch == StretchMode::MaxHeight)
                it.object.rect.setHeight(result.height - it.object.rect.top());
    }
    result.objects.reserve(items.size());
    for (Item& it : items)
        result.objects.push_back(std::move(it.object));
    return result;
}

// Cuts a laid out band at the height room. inst keeps the upper part and gets room as its height;
// the returned band holds the remainder, with positions counted from its own top. Objects wholly
// above or below the cut go to one side, and only plain text is divided, between two lines.
BandInstance BandLayout::splitAt(BandInstance& inst, double room)
{
    BandInstance rest;
    std::vector<PreparedObject> kept;
    for (PreparedObject& o : inst.objects) {
        if (o.rect.bottom() <= room + 0.01) {
            kept.push_back(std::move(o));
            continue;
        }
        if (o.rect.top() >= room - 0.01) {
            // With room 100, an object at 120 starts at 20 in the rest.
            o.rect.translate(0, -room);
            rest.objects.push_back(std::move(o));
            continue;
        }
        // HTML and rotated text cannot be cut by counting lines, and a line height of 0 would
        // divide by zero below.
        const bool plainText = o.kind == PreparedKind::Text && o.html.isEmpty() && o.rotation == 0 && o.lineHeight > 0;
        // Whole lines above the cut: with room 100, top 50, gap 1 and line height 16 it is 49 /
        // 16, so 3. The small addition keeps an exact multiple from losing a line to rounding.
        const int fit = plainText ? int((room - o.rect.top() - o.gapY) / o.lineHeight + 0.001) : 0;
        if (!plainText || fit <= 0 || fit >= o.lines.size()) {
            // Nothing of it fits above the cut (or it cannot be cut): it goes on whole.
            if (plainText && fit >= o.lines.size()) {
                o.rect.setBottom(room);
                kept.push_back(std::move(o));
                continue;
            }
            o.rect.moveTop(0);
            rest.objects.push_back(std::move(o));
            continue;
        }
        // Copied before the head is shortened, as the tail needs the full list of lines.
        PreparedObject tail = o;
        const double bottom = o.rect.bottom();
        o.lines = o.lines.mid(0, fit);
        o.text = o.lines.join(QLatin1Char('\n'));
        o.rect.setBottom(room);
        tail.lines = tail.lines.mid(fit);
        tail.text = tail.lines.join(QLatin1Char('\n'));
        tail.rect.moveTop(0);
        // The tail gets what was left of the box, or more if its lines need it. Six lines of 16
        // with gaps of 1 from top 50 end at 148; cut at 100 after three lines, 48 are left but the
        // other three need 50.
        tail.rect.setHeight(std::max(bottom - room, tail.lines.size() * tail.lineHeight + 2 * tail.gapY));
        QList<int> headStarts, tailStarts;
        // The starts are line indexes. With fit 3, the starts 0, 2 and 5 become 0 and 2 in the
        // head and 2 in the tail; a tail that begins inside a paragraph has no start at 0.
        for (int p : o.paragraphStarts)
            (p < fit ? headStarts : tailStarts).push_back(p < fit ? p : p - fit);
        o.paragraphStarts = headStarts;
        tail.paragraphStarts = tailStarts;
        // Neither piece shows the whole value any more, so neither keeps it.
        o.value = QVariant();
        tail.value = QVariant();
        kept.push_back(std::move(o));
        rest.objects.push_back(std::move(tail));
    }
    inst.objects = std::move(kept);
    // Uses the old height of inst, so it has to come before that is set to room. A band of 148 cut
    // at 100 leaves 48, raised to 50 if a tail reaches that far.
    rest.height = std::max(0.0, inst.height - room);
    for (const PreparedObject& o : rest.objects)
        rest.height = std::max(rest.height, o.rect.bottom());
    inst.height = room;
    return rest;
}

} // namespace vgn::report
