/*
 * Shows a component's properties as a two-column grid that it paints itself, with one real widget
 * laid over the value being edited. refresh() rebuilds the rows from the component shown;
 * painting, mouse handling and the accessible interface then work from those rows and from
 * cellRect(). An edit runs from startEdit() through finishEdit() to apply(), which writes to the
 * selected components through the document and queues a refresh. Row numbers hold only until the
 * next refresh, so the current row and the open edit are carried over by id. Horizontal positions
 * are reckoned from the leading edge and mirrored for right-to-left layouts.
 */
#include "report/designer/ObjectInspector.h"

#include "report/designer/DesignDocument.h"
#include "report/designer/KeptTexts.h"
#include "report/model/Report.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QSet>
#include <QStyleOptionFocusRect>
#include <QStyleOptionHeader>
#include <QStyleOptionViewItem>
#include <QTextDocument>
#include <QToolTip>
#include <algorithm>

namespace vgn::report {
namespace {

constexpr int dividerGrip = 3; // pixels either side of the divider that take hold of it
constexpr int narrowestColumn = 24;
constexpr int keptValueLength = 200; // a kept attribute's value is shown up to this many characters
constexpr int measuredLength = 400;  // no cell shows more characters than this: longer texts are cut first
constexpr int toolTipLength = 2000;

// Line breaks of a value drawn on its one line: a mark where the font has one, else a space.
QString oneLine(const QString& text, const QFontMetrics& metrics)
{
    if (!text.contains(QLatin1Char('\n')))
        return text;
    static const QChar returnMark(0x21B5);
    QString out = text;
    out.replace(QLatin1Char('\n'), metrics.inFont(returnMark) ? QString(QLatin1Char(' ')) + returnMark + QLatin1Char(' ')
                                                              : QStringLiteral(" "));
    return out;
}

// Whether the keyboard is in a widget or in one of its own windows (the list of a combo box).
bool holdsFocus(const QWidget* widget)
{
    // parentWidget() leads out of a popup window to the widget that owns it, which
    // QWidget::isAncestorOf() would not do, as it stops at window borders.
    for (const QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget())
        if (w == widget)
            return true;
    return false;
}


} // namespace

// The header row above the rows: "Property" | "Value", as the style draws header sections; the
// divider between them is dragged here as in the rows.
class ObjectInspector::Header : public QWidget
{
public:
    // With tracking on, moves arrive without a button held, which the cursor change over the
    // divider needs.
    explicit Header(ObjectInspector* grid) : QWidget(grid), grid_(grid) { setMouseTracking(true); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        grid_->paintHeader(p, rect());
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        // The header has the left edge and width of the viewport, so its x can go through the
        // grid's leadingX() unchanged.
        if (e->button() == Qt::LeftButton && grid_->nearDivider(grid_->leadingX(e->position().toPoint().x())))
            grid_->draggingDivider_ = true;
    }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        const int x = grid_->leadingX(e->position().toPoint().x());
        if (grid_->draggingDivider_)
            grid_->setDividerPosition(x);
        else if (grid_->nearDivider(x))
            setCursor(Qt::SplitHCursor);
        else
            unsetCursor();
    }
    void mouseReleaseEvent(QMouseEvent*) override { grid_->draggingDivider_ = false; }

private:
    ObjectInspector* grid_;
};

ObjectInspector::ObjectInspector(DesignDocument& document, QWidget* parent) : QAbstractScrollArea(parent), doc_(document)
{
    setObjectName(QStringLiteral("ObjectInspector"));
    setAccessibleName(tr("Object inspector"));
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setMouseTracking(true); // the cursor shows where the divider can be taken
    // Has to exist before measure(), which takes the header's style option from it and places it.
    header_ = new Header(this);
    AccessibleRows::registerInterface();
    measure();
}

ObjectInspector::~ObjectInspector()
{
    // An edit still open goes with the grid, unapplied: the document may be going too.
    if (editor_) {
        // The filter goes first, so that events sent while the editor is deleted don't come back
        // into a grid that is being destroyed.
        editor_->removeEventFilter(this);
        delete std::exchange(editor_, nullptr);
    }
}

QWidget* ObjectInspector::header() const { return header_; }

// With several components selected the first one stands for them all in the grid, while apply()
// writes to the whole selection. With none selected the fallback is shown, which may be null and
// then gives an empty grid.
ReportComponent* ObjectInspector::shown() const
{
    if (!doc_.selection().empty())
        return doc_.selection().front();
    return fallback_;
}

// Rebuilds the rows in two parts: first one per entry of properties_, with the same index in both
// lists, then from rawStart_ on the stored attributes that no property row speaks for. The current
// row and an open edit are found again by id afterwards.
void ObjectInspector::refresh()
{
    // Taken before the rows are cleared, since the same property may have another number
    // afterwards.
    const QString currentId = current_ >= 0 && current_ < rowCount() ? rows_[size_t(current_)].id : QString();
    const QString editedId = editor_ ? rows_[size_t(editedRow_)].id : QString();
    ReportComponent* const before = rowsOf_;
    rowsOf_ = shown();
    properties_.clear();
    rows_.clear();
    rawStart_ = 0;
    current_ = -1;
    if (ReportComponent* c = rowsOf_) {
        properties_ = PropertyTable::rowsFor(*c, doc_.report());
        // Attribute names are gathered in lower case, so an attribute spelt Left is still covered
        // by a row that names it left.
        QSet<QString> covered;
        for (const PropertyRow& r : properties_)
            for (const QString& a : r.attributes)
                covered.insert(a.toLower());
        rawStart_ = int(properties_.size());
        rows_.reserve(properties_.size() + size_t(c->properties().items().size()));
        for (const PropertyRow& r : properties_) {
            Row row;
            row.id = r.id;
            row.label = r.label;
            row.value = r.read ? r.read(*c) : QString();
            // Shown with LF alone; apply() restores CR LF for the Text property.
            row.value.replace(QLatin1String("\r\n"), QLatin1String("\n"));
            // Name can be edited even when its row has no write function, because apply() sends it
            // to the document's rename().
            row.editable = bool(r.write) || r.id == QLatin1String("Name");
            rows_.push_back(std::move(row));
        }
        for (const Property& p : c->properties().items()) {
            if (covered.contains(p.name.toLower()))
                continue;
            Row row;
            row.id = p.name;
            row.label = p.name;
            // A value of 250 characters shows its first 200 and an ellipsis. That shortened form
            // must not be written back, and apply() turns away rows from rawStart_ on.
            row.value = p.value.size() > keptValueLength ? p.value.left(keptValueLength) + QStringLiteral("…") : p.value;
            row.kept = true;
            rows_.push_back(std::move(row));
        }
    }
    // Set directly, not through setCurrentRow(), which would apply the open edit and scroll. A
    // property that is gone leaves no current row.
    if (!currentId.isEmpty())
        current_ = rowOf(currentId);
    // An edit opened on the same object goes on (the edit just applied refreshes the rows after
    // the next one was opened); one on another object is dropped with its rows.
    if (editor_) {
        const int row = rowsOf_ == before ? rowOf(editedId) : -1;
        if (row >= 0 && isEditable(row)) {
            const QString value = rows_[size_t(row)].value;
            // An editor whose text is still the starting value follows the new one; text already
            // typed is left as it is.
            if (editorValue() == editedValue_)
                setEditorValue(value);
            editedRow_ = row;
            // The refreshed value becomes what finishEdit() compares with, so an untouched editor
            // doesn't count as an edit.
            editedValue_ = value;
            updateEditorGeometry();
        } else {
            finishEdit(false);
        }
    }
    // The number of rows may have changed; a shorter list can also pull the scroll position back.
    updateScrollBar();
    viewport()->update();
    AccessibleRows::announce(this, QAccessible::ObjectReorder);
}

// Compares ids exactly and takes the first match, or gives -1 when there is none.
int ObjectInspector::rowOf(const QString& id) const
{
    for (int i = 0; i < rowCount(); ++i)
        if (rows_[size_t(i)].id == id)
            return i;
    return -1;
}

QString ObjectInspector::text(int row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0 || column > 1)
        return {};
    return column == 0 ? rows_[size_t(row)].label : rows_[size_t(row)].value;
}

bool ObjectInspector::isEditable(int row) const
{
    return row >= 0 && row < rowCount() && rows_[size_t(row)].editable;
}

QString ObjectInspector::cellToolTip(int row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0 || column > 1)
        return {};
    const Row& r = rows_[size_t(row)];
    const QRect cell = cellRect(row, column);
    const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    // Laid out for the width paintEvent() uses, so that the cut flag is right even for a cell not
    // painted yet and the result serves the next paint.
    laidOut(r, column, cell.width() - 2 * margin);
    QString tip;
    if (r.shown[column].cut) {
        const QString whole = column == 0 ? r.label : r.value;
        tip = whole.size() > toolTipLength ? whole.left(toolTipLength) + QStringLiteral("…") : whole;
    }
    if (r.kept)
        tip += (tip.isEmpty() ? QString() : QStringLiteral("\n\n")) + tr("Kept as read from the file");
    return tip;
}

// Writes a value to the selected components, or to the fallback when nothing is selected. Errors
// thrown on the way end in onError, and a refresh is queued in either case, so the grid goes back
// to what the layout really holds.
void ObjectInspector::apply(int row, const QString& value)
{
    if (row < 0 || row >= rawStart_)
        return;
    // Copied, because properties_ is cleared whenever the rows are refreshed.
    const QString id = properties_[size_t(row)].id;
    const QString label = properties_[size_t(row)].label;
    // CR LF is first brought down to LF and then every LF raised to CR LF; without the first step
    // an existing CR LF would end up with two carriage returns.
    const QString stored = id == QLatin1String("Text") ? QString(value).replace(QLatin1String("\r\n"), QLatin1String("\n"))
                                                              .replace(QLatin1Char('\n'), QLatin1String("\r\n"))
                                                        : value;
    try {
        std::vector<ReportComponent*> targets = doc_.selection();
        if (targets.empty() && fallback_)
            targets = {fallback_};
        if (id == QLatin1String("Name")) {
            // Caught below, so the message reaches onError like any failure of the document.
            if (targets.size() != 1)
                throw std::runtime_error("a name belongs to one object");
            doc_.rename(targets.front(), value.trimmed());
        } else {
            // Each object is written through its own row, so mixed selections take the edit where it fits.
            std::vector<ReportComponent*> fitting;
            // Collects the components that have a writable row with this id. The break enters a
            // component once even if two of its rows match.
            for (ReportComponent* t : targets)
                for (const PropertyRow& r : PropertyTable::rowsFor(*t, doc_.report()))
                    if (r.id == id && r.write) {
                        fitting.push_back(t);
                        break;
                    }
            // One call for all fitting components, under one text. The row is looked up again for
            // the component being written, since the rows in the grid were made for the one shown.
            doc_.editObjects(QStringLiteral("set %1").arg(label), fitting, [&](ReportComponent& t) {
                for (const PropertyRow& r : PropertyTable::rowsFor(t, doc_.report()))
                    if (r.id == id && r.write)
                        r.write(t, stored);
            });
        }
    } catch (const std::exception& e) {
        if (onError)
            onError(QString::fromUtf8(e.what()));
    }
    scheduleRefresh();
}

// Several requests before the event loop runs again give one refresh. Queueing it also keeps the
// rows in place while finishEdit() and its callers are still working with row numbers.
void ObjectInspector::scheduleRefresh()
{
    if (refreshPending_)
        return;
    refreshPending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] { flushRefresh(); }, Qt::QueuedConnection);
}

// Can be called directly to have the rows current at once; the queued call then finds the flag
// down and does nothing.
void ObjectInspector::flushRefresh()
{
    if (!refreshPending_)
        return;
    // Lowered before the refresh, so a request made while it runs is queued anew and not lost.
    refreshPending_ = false;
    refresh();
}

// ---- geometry ----

int ObjectInspector::dividerPosition() const
{
    // A share of 0.5 in 300 pixels gives 150; a share of 0.02 gives 6 and is raised to 24. Under
    // 48 pixels both columns can't have their minimum, and std::clamp() would get a lower bound
    // above the upper one, so the width is halved instead.
    const int width = viewport()->width();
    if (width < 2 * narrowestColumn)
        return width / 2;
    return std::clamp(int(std::lround(dividerShare_ * width)), narrowestColumn, width - narrowestColumn);
}

void ObjectInspector::setDividerPosition(int x)
{
    const int width = viewport()->width();
    if (width <= 0)
        return;
    // Kept as a share of the width, so the columns keep their proportion when the grid is resized.
    // The narrowest column is enforced on reading, in dividerPosition().
    const double share = std::clamp(double(x) / width, 0.0, 1.0);
    if (share == dividerShare_)
        return;
    dividerShare_ = share;
    viewport()->update();
    header_->update();
    updateEditorGeometry();
}

// Gives a cell in viewport coordinates, without its grid line. With rows of 20 pixels scrolled by
// 30, row 2 starts at 2 * 20 - 30 = 10 and covers 10 to 28; paintEvent() draws the line at 29.
QRect ObjectInspector::cellRect(int row, int column) const
{
    // The grid line of a cell is its last column and row of pixels, as in the item views.
    const int top = row * rowHeight_ - verticalScrollBar()->value();
    const int divider = dividerPosition();
    const QRect cell = column == 0 ? QRect(0, top, divider - 1, rowHeight_ - 1)
                                   : QRect(divider, top, viewport()->width() - divider - 1, rowHeight_ - 1);
    return QStyle::visualRect(layoutDirection(), viewport()->rect(), cell);
}

// Turns a mouse x into the distance from the leading edge: in a right-to-left grid 300 wide, 280
// becomes 20. Callers pass the result to nearDivider(), columnAt() and setDividerPosition().
int ObjectInspector::leadingX(int x) const { return isRightToLeft() ? viewport()->width() - x : x; }

int ObjectInspector::rowAt(int y) const
{
    if (y < 0 || rowHeight_ <= 0)
        return -1;
    // With rows of 20 pixels scrolled by 30, y 25 is (25 + 30) / 20, row 2. The empty space under
    // the last row gives -1.
    const int row = (y + verticalScrollBar()->value()) / rowHeight_;
    return row < rowCount() ? row : -1;
}

int ObjectInspector::columnAt(int x) const { return x < dividerPosition() ? 0 : 1; }

bool ObjectInspector::nearDivider(int x) const { return std::abs(x - dividerPosition()) <= dividerGrip; }

// At least one row, so that the page keys move on even in a viewport lower than a row.
int ObjectInspector::pageRows() const { return std::max(1, viewport()->height() / std::max(1, rowHeight_)); }

void ObjectInspector::updateScrollBar()
{
    QScrollBar* bar = verticalScrollBar();
    const int height = viewport()->height();
    // Thirty rows of 20 pixels in a viewport of 250 scroll up to 600 - 250 = 350; rows that fit
    // give a range of 0.
    bar->setRange(0, std::max(0, rowCount() * rowHeight_ - height));
    bar->setPageStep(std::max(1, height));
    bar->setSingleStep(std::max(1, rowHeight_));
}

// Scrolls by the least that shows the whole row. With rows of 20 in a viewport of 200 at the top,
// row 12 ends at 260, so the bar goes to 60.
void ObjectInspector::ensureVisible(int row)
{
    if (row < 0)
        return;
    QScrollBar* bar = verticalScrollBar();
    const int top = row * rowHeight_;
    if (top < bar->value())
        bar->setValue(top);
    else if (top + rowHeight_ > bar->value() + viewport()->height())
        bar->setValue(top + rowHeight_ - viewport()->height());
}

void ObjectInspector::layoutHeader()
{
    const QRect v = viewport()->geometry();
    // Lies in the margin that measure() keeps free above the viewport, with the viewport's left
    // edge and width, so the divider lines up in both.
    header_->setGeometry(v.left(), v.top() - headerHeight_, v.width(), headerHeight_);
}

void ObjectInspector::updateEditorGeometry()
{
    if (!editor_)
        return;
    // The editor is a child of the viewport, so the cell's rectangle fits as it is. Whatever moves
    // cells has to call this: scrolling, resizing, the divider, a new row height.
    editor_->setGeometry(cellRect(editedRow_, 1));
}

void ObjectInspector::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    layoutHeader();
    updateScrollBar();
    updateEditorGeometry();
}

void ObjectInspector::scrollContentsBy(int, int)
{
    viewport()->update();
    updateEditorGeometry();
}

void ObjectInspector::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::StyleChange:
    case QEvent::PaletteChange:
    case QEvent::LayoutDirectionChange:
        // These changes affect row height, header height or the laid-out texts, so the geometry is
        // worked out again.
        measure();
        break;
    case QEvent::ActivationChange:
    case QEvent::EnabledChange:
        // Activation and enabling change the colour group and state, not any size.
        viewport()->update();
        break;
    default:
        break;
    }
}

void ObjectInspector::measure()
{
    // A row holds one line with the item views' margins; the header is as tall as the style makes it.
    const QFontMetrics metrics = fontMetrics();
    // A font 16 pixels high with a frame margin of 1 gives 16 + 2 * (1 + 2) + 1 = 23, the last
    // pixel being the grid line.
    rowHeight_ = metrics.height() + 2 * (style()->pixelMetric(QStyle::PM_FocusFrameVMargin, nullptr, this) + 2) + 1;
    QStyleOptionHeader option;
    option.initFrom(header_);
    option.text = tr("Property");
    headerHeight_ = style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), header_).height();
    // Set before layoutHeader(), which reads the viewport's geometry to place the header above it.
    setViewportMargins(0, headerHeight_, 0, 0);
    // laidOut() compares widths alone, so texts laid out in the old font would otherwise stay in
    // use.
    dropLaidOutTexts();
    layoutHeader();
    updateScrollBar();
    updateEditorGeometry();
    viewport()->update();
    header_->update();
}

// ---- painting ----

void ObjectInspector::dropLaidOutTexts()
{
    for (Row& r : rows_)
        for (ShownText& s : r.shown)
            s.width = -1;
}

// Returns the cell's text laid out for a width, keeping the last result in the row itself; the
// const_cast lets const callers fill it. The reference holds until the cell is laid out for
// another width or the rows are rebuilt.
const QStaticText& ObjectInspector::laidOut(const Row& row, int column, int width) const
{
    ShownText& s = const_cast<Row&>(row).shown[column];
    if (s.width == width)
        return s.laidOut;
    const QString& whole = column == 0 ? row.label : row.value;
    const QString shown = oneLine(whole.size() > measuredLength ? whole.left(measuredLength) : whole, fontMetrics());
    // Laid out whole first to learn its size; the cut form is made only when that is too wide.
    s.laidOut = keptText(shown, font());
    // A text shortened to measuredLength counts as cut even if its start fits, so the tool tip
    // still offers more of it.
    s.cut = whole.size() > measuredLength || s.laidOut.size().width() > width;
    if (s.cut)
        s.laidOut = keptText(shown, font(), width);
    s.width = width;
    return s.laidOut;
}

void ObjectInspector::initCellOption(QStyleOptionViewItem& option, int row, const QRect& rect) const
{
    option.rect = rect;
    option.palette = palette();
    option.font = font();
    option.fontMetrics = fontMetrics();
    option.direction = layoutDirection();
    option.widget = this;
    option.features = QStyleOptionViewItem::HasDisplay;
    option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    option.textElideMode = Qt::ElideRight;
    option.showDecorationSelected = true;
    // Starts from nothing, since paintEvent() reuses one option for its cells and the selected
    // state of one must not pass to the next.
    option.state = QStyle::State_None;
    if (isEnabled())
        option.state |= QStyle::State_Enabled;
    if (isActiveWindow())
        option.state |= QStyle::State_Active;
    if (row == current_)
        option.state |= QStyle::State_Selected;
}

void ObjectInspector::paintEvent(QPaintEvent* event)
{
    QPainter p(viewport());
    p.setFont(font());
    const QRect area = event->rect();
    const int offset = verticalScrollBar()->value();
    // The rows the exposed area touches: rows of 20 scrolled by 30 with an area from 0 to 199 give
    // 30 / 20 = 1 to 229 / 20 = 11.
    const int first = std::max(0, (area.top() + offset) / std::max(1, rowHeight_));
    // Without rows this is -1, so the loops below don't run.
    const int last = std::min(rowCount() - 1, (area.bottom() + offset) / std::max(1, rowHeight_));
    const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    QStyleOptionViewItem option;
    initCellOption(option, -1, QRect());
    // A style hint is a plain int, here holding the colour's ARGB bits, so it is cast back to
    // unsigned.
    const QColor gridColor = QColor::fromRgba(uint(style()->styleHint(QStyle::SH_Table_GridLineColor, &option, this)));
    const bool decorationSelected = style()->styleHint(QStyle::SH_ItemView_ShowDecorationSelected, &option, this);
    const QPalette::ColorGroup group = !isEnabled() ? QPalette::Disabled : isActiveWindow() ? QPalette::Active : QPalette::Inactive;
    for (int row = first; row <= last; ++row) {
        const Row& r = rows_[size_t(row)];
        for (int column = 0; column < 2; ++column) {
            const QRect cell = cellRect(row, column);
            if (!cell.intersects(area))
                continue;
            initCellOption(option, row, cell);
            // Draws the cell's background; the text is drawn separately below from the kept
            // layout.
            style()->drawPrimitive(QStyle::PE_PanelItemViewItem, &option, &p, this);
            const bool selected = option.state & QStyle::State_Selected;
            // Where the style's hint is off, the highlight is filled here, so the highlighted text
            // colour has its background across the whole cell.
            if (selected && !decorationSelected)
                p.fillRect(cell, option.palette.brush(group, QPalette::Highlight));
            // The editor covers the value it edits.
            if (editor_ && row == editedRow_ && column == 1)
                continue;
            const QRect textRect = cell.adjusted(margin, 0, -margin, 0);
            const QStaticText& shownText = laidOut(r, column, textRect.width());
            // Kept attributes are grey to set them off from the properties, except in the selected
            // row, where the highlight's text colour has to win.
            p.setPen(selected ? option.palette.color(group, QPalette::HighlightedText)
                     : r.kept ? QColor(Qt::gray)
                              : option.palette.color(group, QPalette::Text));
            // Placed as the style places an item's text: centred on whole pixels.
            const QRect placed = QStyle::alignedRect(layoutDirection(), option.displayAlignment,
                                                     shownText.size().toSize(), textRect);
            p.drawStaticText(placed.topLeft(), shownText);
        }
    }
    // The grid lines the tables have: under each row and after each column, as one-pixel fills
    // (the pixels a thin pen draws, without stroking it along the grid's height).
    const int width = viewport()->width();
    // Mirrors a column of pixels, not an edge, hence the extra 1: in 300 pixels, column 149
    // becomes 150, and 299 becomes 0.
    const auto visualX = [this, width](int x) { return isRightToLeft() ? width - 1 - x : x; };
    const int divider = dividerPosition();
    // The vertical lines end with the last row: three rows of 20, not scrolled, give 59. If the
    // exposed area lies wholly below that, none are drawn.
    const int bottom = std::min(area.bottom(), rowCount() * rowHeight_ - offset - 1);
    for (int row = first; row <= last; ++row) {
        const int y = (row + 1) * rowHeight_ - offset - 1;
        p.fillRect(QRect(0, y, width, 1), gridColor);
    }
    if (bottom >= area.top()) {
        p.fillRect(QRect(visualX(divider - 1), area.top(), 1, bottom - area.top() + 1), gridColor);
        p.fillRect(QRect(visualX(width - 1), area.top(), 1, bottom - area.top() + 1), gridColor);
    }
    // Drawn last, so neither cells nor grid lines cover the frame.
    if (hasFocus() && current_ >= first && current_ <= last) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = cellRect(current_, 0).united(cellRect(current_, 1));
        focus.state |= QStyle::State_KeyboardFocusChange | QStyle::State_Item;
        focus.backgroundColor = palette().color(group, QPalette::Highlight);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &p, this);
    }
}

void ObjectInspector::paintHeader(QPainter& p, const QRect& rect)
{
    // Taken from the same function as the rows' divider, so the header's sections follow it in
    // every layout.
    const int divider = dividerPosition();
    const QString titles[2] = {tr("Property"), tr("Value")};
    for (int section = 0; section < 2; ++section) {
        QStyleOptionHeader option;
        option.initFrom(header_);
        option.state |= QStyle::State_Horizontal | QStyle::State_Raised;
        option.orientation = Qt::Horizontal;
        option.section = section;
        option.text = titles[section];
        option.textAlignment = Qt::AlignCenter;
        option.position = section == 0 ? QStyleOptionHeader::Beginning : QStyleOptionHeader::End;
        option.selectedPosition = QStyleOptionHeader::NotAdjacent;
        option.rect = QStyle::visualRect(layoutDirection(), rect,
                                         section == 0 ? QRect(rect.left(), rect.top(), divider, rect.height())
                                                      : QRect(rect.left() + divider, rect.top(),
                                                              rect.width() - divider, rect.height()));
        style()->drawControl(QStyle::CE_Header, &option, &p, header_);
    }
}

// ---- selection, keyboard and mouse ----

void ObjectInspector::setCurrentRow(int row)
{
    // A negative row or an empty grid means no current row; a row past the end becomes the last
    // one, so 99 among 10 rows gives 9.
    row = row < 0 || rowCount() == 0 ? -1 : std::min(row, rowCount() - 1);
    if (row != current_) {
        // Leaving a row applies the edit open on another one. startEdit() sets the current row
        // before it opens its editor, so the new edit isn't ended here.
        if (editor_ && row != editedRow_)
            finishEdit(true);
        if (current_ >= 0)
            viewport()->update(cellRect(current_, 0).united(cellRect(current_, 1)).adjusted(0, 0, 1, 1));
        current_ = row;
        if (current_ >= 0) {
            // One pixel more to the right and below takes in the grid lines around the row.
            viewport()->update(cellRect(current_, 0).united(cellRect(current_, 1)).adjusted(0, 0, 1, 1));
            AccessibleRows::announce(this, QAccessible::Selection, current_);
            if (hasFocus())
                AccessibleRows::announce(this, QAccessible::Focus, current_);
        }
    }
    // Runs even when the row was current already, to bring it back after scrolling; -1 is ignored
    // there.
    ensureVisible(row);
}

void ObjectInspector::keyPressEvent(QKeyEvent* event)
{
    const int last = rowCount() - 1;
    // May be -1 with no current row: Down then gives row 0, and so do Up and Page Up. In an empty
    // grid setCurrentRow() turns any of these into -1.
    const int from = current_;
    switch (event->key()) {
    case Qt::Key_Up:
        setCurrentRow(from < 0 ? 0 : std::max(0, from - 1));
        return;
    case Qt::Key_Down:
        setCurrentRow(std::min(last, from + 1));
        return;
    case Qt::Key_PageUp:
        setCurrentRow(std::max(0, from - pageRows()));
        return;
    case Qt::Key_PageDown:
        setCurrentRow(std::min(last, std::max(0, from) + pageRows()));
        return;
    case Qt::Key_Home:
        setCurrentRow(0);
        return;
    case Qt::Key_End:
        setCurrentRow(last);
        return;
    case Qt::Key_F2:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (isEditable(current_)) {
            startEdit(current_);
            return;
        }
        break;
    default:
        // A character typed on the current row starts its edit with that character.
        if (isEditable(current_) && !event->text().isEmpty() && event->text().front().isPrint() &&
            !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
            startEdit(current_, event);
            return;
        }
        break;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

void ObjectInspector::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    // Comes before the position is looked up, so the click is matched with the grid as the
    // finished edit left it.
    finishEdit(true);
    setFocus(Qt::MouseFocusReason);
    // The divider wins over the row beneath it, and taking hold of it leaves the current row as it
    // is.
    if (event->button() == Qt::LeftButton && nearDivider(leadingX(at.x()))) {
        draggingDivider_ = true;
        return;
    }
    const int row = rowAt(at.y());
    if (row < 0)
        return;
    setCurrentRow(row);
    // A click on the value opens its editor at once; one on the label just selects the row.
    if (event->button() == Qt::LeftButton && columnAt(leadingX(at.x())) == 1 && isEditable(row))
        startEdit(row);
}

void ObjectInspector::mouseMoveEvent(QMouseEvent* event)
{
    const int x = leadingX(event->position().toPoint().x());
    if (draggingDivider_)
        setDividerPosition(x);
    else if (nearDivider(x))
        viewport()->setCursor(Qt::SplitHCursor);
    else
        viewport()->unsetCursor();
}

void ObjectInspector::mouseReleaseEvent(QMouseEvent*) { draggingDivider_ = false; }

void ObjectInspector::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    if (nearDivider(leadingX(at.x())))
        return;
    const int row = rowAt(at.y());
    // Serves the label column: a press on an editable value has opened its editor already.
    if (row >= 0 && isEditable(row) && !editor_)
        startEdit(row);
}

void ObjectInspector::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    // The keyboard arriving (not a click, which picks its own row) starts on the first row.
    if (current_ < 0 && event->reason() != Qt::MouseFocusReason)
        setCurrentRow(0);
    // Focus adds or removes the focus frame, so the grid is painted again.
    if (current_ >= 0)
        viewport()->update();
}

void ObjectInspector::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    if (current_ >= 0)
        viewport()->update();
}

bool ObjectInspector::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int row = rowAt(help->pos().y());
        const int column = columnAt(leadingX(help->pos().x()));
        QString tip = cellToolTip(row, column);
        if (tip.isEmpty()) {
            QToolTip::hideText();
            event->ignore();
            return true;
        }
        // A value such as <b>x</b> would be shown as bold text, so it is escaped and wrapped;
        // pre-wrap keeps its line breaks, which markup would join.
        if (Qt::mightBeRichText(tip))
            tip = QStringLiteral("<p style='white-space:pre-wrap'>") + tip.toHtmlEscaped() + QStringLiteral("</p>");
        // With the cell's rectangle given, the tip goes away once the mouse leaves that cell.
        QToolTip::showText(help->globalPos(), tip, viewport(), cellRect(row, column));
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

// ---- editing ----

bool ObjectInspector::editRow(int row)
{
    if (!isEditable(row))
        return false;
    startEdit(row);
    return editor_ != nullptr;
}

// Opens an editor over the row's value, ending one open elsewhere first. A key event that started
// the edit is passed on to the new editor.
void ObjectInspector::startEdit(int row, const QKeyEvent* typed)
{
    if (!isEditable(row))
        return;
    if (editor_ && editedRow_ == row)
        return;
    finishEdit(true);
    if (row >= rowCount()) // the edit that finished may have refreshed the rows
        return;
    setCurrentRow(row);
    // Editable rows come from properties_, so the row number is valid there too.
    const PropertyRow& property = properties_[size_t(row)];
    const QString value = rows_[size_t(row)].value;
    // A choice property without choices gets a line edit, as an empty list would leave nothing to
    // pick.
    const bool choice = (property.type == PropertyRow::Type::Choice || property.type == PropertyRow::Type::Bool) &&
                        !property.choices.isEmpty();
    if (choice) {
        auto* combo = new QComboBox(viewport());
        combo->addItems(property.choices);
        // A pick is a finished edit: it applies at once.
        connect(combo, &QComboBox::activated, this, [this, combo] {
            // A combo box already taken down lives on until deleteLater() runs; its late signal
            // must not end the edit that followed.
            if (editor_ == combo)
                finishEdit(true);
        });
        editor_ = combo;
    } else {
        auto* line = new QLineEdit(viewport());
        line->setFrame(false);
        editor_ = line;
    }
    setEditorValue(value);
    editedRow_ = row;
    // The starting value, by which finishEdit() tells a real change from an editor merely opened
    // and left.
    editedValue_ = value;
    editor_->installEventFilter(this);
    // Lets eventFilter() see the window's Close. Installing the same filter again for a later edit
    // doesn't double it.
    if (window() != this)
        window()->installEventFilter(this);
    updateEditorGeometry();
    editor_->show();
    editor_->setFocus(Qt::OtherFocusReason);
    viewport()->update(cellRect(row, 1));
    // The character that started the edit is the first one typed into it.
    if (typed) {
        // The value is selected in full by now, so the character replaces it: 7 typed on 12 leaves
        // 7.
        QKeyEvent key(QEvent::KeyPress, typed->key(), typed->modifiers(), typed->text());
        QCoreApplication::sendEvent(editor_, &key);
    }
}

// Takes the editor down and, when keep is set and the value changed, applies it. Calling it with
// no editor open does nothing, so callers needn't check.
void ObjectInspector::finishEdit(bool keep)
{
    if (!editor_)
        return;
    // Cleared before anything else: moving the focus and hiding the editor can send a FocusOut
    // through eventFilter() back into this method, which then returns at once.
    QWidget* editor = std::exchange(editor_, nullptr);
    const int row = editedRow_;
    const QString value = editorValue(editor);
    editor->removeEventFilter(this);
    if (holdsFocus(editor))
        setFocus(Qt::OtherFocusReason); // the keyboard comes back to the grid, not to the next widget
    editor->hide();
    // Deleted later, because the call may come from the editor's own signal or from an event it is
    // still handling.
    editor->deleteLater();
    viewport()->update(cellRect(row, 1));
    // An unchanged value makes no edit. It is applied last, when the editor is out of the way and
    // editor_ is free for another.
    if (keep && value != editedValue_)
        apply(row, value);
}

QString ObjectInspector::editorValue(const QWidget* editor) const
{
    // finishEdit() passes its editor in, having cleared editor_ by then; without an argument the
    // open one is read.
    if (!editor)
        editor = editor_;
    if (auto* line = qobject_cast<const QLineEdit*>(editor))
        return line->text();
    if (auto* combo = qobject_cast<const QComboBox*>(editor))
        return combo->currentText();
    return {};
}

void ObjectInspector::setEditorValue(const QString& value)
{
    // All of a text is selected, so what is typed replaces it; a value no choice names is added.
    if (auto* line = qobject_cast<QLineEdit*>(editor_)) {
        line->setText(value);
        line->selectAll();
    } else if (auto* combo = qobject_cast<QComboBox*>(editor_)) {
        // Adding the value lets currentText() give it back unchanged, so opening and leaving the
        // list doesn't alter a value outside the choices.
        if (combo->findText(value) < 0)
            combo->addItem(value);
        combo->setCurrentIndex(combo->findText(value));
    }
}

bool ObjectInspector::eventFilter(QObject* watched, QEvent* event)
{
    // A window asked to close takes the edit open in it first, while what it edits is still there.
    if (watched == window() && watched != this && event->type() == QEvent::Close) {
        // The event isn't held back: the value is applied and the window goes on handling the
        // close.
        finishEdit(true);
        return QAbstractScrollArea::eventFilter(watched, event);
    }
    if (watched != editor_)
        return QAbstractScrollArea::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
        case Qt::Key_Escape:
            finishEdit(false);
            // Swallowed, so that Escape ends the edit without also reaching the window, where it
            // could close a dialog.
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            // Tab counts as done too: the focus returns to the grid and doesn't go on to the next
            // widget.
            finishEdit(true);
            return true;
        default:
            break;
        }
        break;
    }
    case QEvent::FocusOut: {
        // Leaving the editor applies it; a popup of its own (the list of a combo box, a
        // context menu) does not count as leaving.
        const auto* focus = static_cast<QFocusEvent*>(event);
        if (focus->reason() == Qt::PopupFocusReason || QApplication::activePopupWidget() || holdsFocus(editor_))
            break;
        // A window hidden without being closed may be on its way out, with what it edits gone.
        finishEdit(!window()->isHidden());
        // The event still goes to the editor, which exists until deleteLater() takes effect.
        break;
    }
    default:
        break;
    }
    return QAbstractScrollArea::eventFilter(watched, event);
}

// For assistive tools the grid is a list of its rows, each read as its label and its value,
// then the editor while one is open.
QString ObjectInspector::accessibleRowText(int row, QAccessible::Text t) const
{
    switch (t) {
    case QAccessible::Name:
        return text(row, 0);
    case QAccessible::Value:
        return text(row, 1);
    case QAccessible::Description:
        // The tool tip of the value: empty unless the value is cut or the row is a kept attribute.
        return cellToolTip(row, 1);
    default:
        return {};
    }
}

QRect ObjectInspector::accessibleRowRect(int row) const
{
    // United, the two cells also take in the divider's line between them.
    return cellRect(row, 0).united(cellRect(row, 1));
}

QAccessible::State ObjectInspector::accessibleRowState(int row) const
{
    QAccessible::State s;
    s.selectable = s.focusable = true;
    s.selected = currentRow() == row;
    // While an editor has the keyboard the row counts as selected but not as focused.
    s.focused = s.selected && hasFocus();
    s.readOnly = !isEditable(row);
    // A row scrolled out of the viewport is reported invisible; its label cell is enough to tell,
    // as both cells share their height.
    s.invisible = !viewport()->rect().intersects(cellRect(row, 0));
    return s;
}

} // namespace vgn::report
