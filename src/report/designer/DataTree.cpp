/*
 * Builds the tree of entries in rebuild, owns it through sections_, and flattens the entries whose
 * parents are all open into rows_. Painting, hit testing, keys and the accessible interface work
 * on that flat list, where a row's place is its index times one common row height, less the scroll
 * position. So a change of expanded_ has to be followed by relayoutRows before rows_ is read
 * again. Presses, keys and typed searches end in setCurrentEntry, setExpanded or activate, and the
 * last of these emits the text to insert.
 */
#include "report/designer/DataTree.h"

#include "report/designer/KeptTexts.h"
#include "report/designer/PageCanvas.h"
#include "report/model/DataSetComponent.h"
#include "report/model/Report.h"
#include "report/model/ReportDataSet.h"

#include <QApplication>
#include <QDrag>
#include <QDateTime>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QStatusTipEvent>
#include <QStyleOptionViewItem>
#include <QToolTip>

namespace vgn::report {

DataTree::DataTree(QWidget* parent) : QAbstractScrollArea(parent)
{
    setObjectName(QStringLiteral("DataTree"));
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff); // texts are cut at the pane's edge instead
    // Without tracking, moves arrive only while a button is down, and the status tip of the
    // hovered entry would not follow the mouse.
    viewport()->setMouseTracking(true);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    setAccessibleName(tr("Data tree"));
    AccessibleRows::registerInterface();
}

DataTree::~DataTree() = default;

// A null parent makes a top section of depth 0; its children have depth 1 and their children depth
// 2. The returned pointer stays good while siblings are added, since a growing vector moves the
// unique_ptrs and not the entries.
DataTree::Entry* DataTree::add(Entry* parent, const QString& text, const QString& key)
{
    auto entry = std::make_unique<Entry>();
    entry->text_ = text;
    entry->key_ = key;
    entry->parent_ = parent;
    entry->depth_ = parent ? parent->depth_ + 1 : 0;
    Entry* raw = entry.get();
    (parent ? parent->children_ : sections_).push_back(std::move(entry));
    return raw;
}

void DataTree::rebuild(const Report& report)
{
    sections_.clear();
    // These point into the entries just destroyed. rows_ does too until relayoutRows at the end,
    // so nothing in between may read it.
    current_ = statusShown_ = pressed_ = nullptr;
    Entry* dataSets = add(nullptr, tr("Datasets"), QStringLiteral("Datasets"));
    // Bound datasets come first, then those that only a dataset component in the layout names.
    // Names that differ in case alone count as one, and the first spelling met is the one shown.
    QStringList names;
    for (const ReportDataSetEntry& e : report.dataSets().entries())
        if (!names.contains(e.userName(), Qt::CaseInsensitive))
            names << e.userName();
    for (const ReportComponent* c : report.allObjects())
        if (auto* q = dynamic_cast<const DataSetComponent*>(c); q && !names.contains(q->userName(), Qt::CaseInsensitive))
            names << q->userName();
    for (const QString& name : names) {
        Entry* ds = add(dataSets, name, name);
        // No value means the fields are unknown, which gives the grey hint; an empty list means
        // the dataset is known and has no fields, and gives no hint.
        std::optional<QStringList> fields;
        if (const ReportDataSet* bound = report.dataSets().find(name))
            fields = bound->fieldNames();
        else if (fieldSource_)
            fields = fieldSource_(name);
        if (!fields) {
            add(ds, tr("(fields known when the data is connected)"), QString())->grey_ = true;
            continue;
        }
        for (const QString& f : *fields) {
            Entry* field = add(ds, f, f);
            // Field Id of dataset Orders becomes [Orders."Id"]. Both values go in with one arg
            // call, so a %2 inside a dataset's name is not replaced in turn.
            field->insertText_ = QStringLiteral("[%1.\"%2\"]").arg(name, f);
            field->drags_ = true;
        }
    }
    Entry* variables = add(nullptr, tr("Variables"), QStringLiteral("Variables"));
    // The variables are a flat list in which a category item opens a group for the items after it.
    // Variables ahead of the first category hang directly under the section.
    Entry* category = variables;
    for (const ReportVariable& v : report.variables().items()) {
        if (v.isCategory()) {
            category = add(variables, v.name().trimmed(), v.name().trimmed());
            continue;
        }
        Entry* item = add(category, v.name(), v.name());
        item->insertText_ = QStringLiteral("[%1]").arg(v.name());
        item->toolTip_ = v.value();
        item->drags_ = true;
    }
    Entry* functions = add(nullptr, tr("Functions"), QStringLiteral("Functions"));
    QHash<QString, Entry*> categories;
    for (const ReportFunction& f : report.functions()) {
        const QString cat = f.category.isEmpty() ? tr("Other") : f.category;
        // A reference to the hash's slot, so the assignment below stores the new category for the
        // next function. Categories appear in the order in which their first function comes.
        Entry*& parent = categories[cat];
        if (!parent)
            parent = add(functions, cat, cat);
        Entry* item = add(parent, f.name(), f.name());
        item->insertText_ = QStringLiteral("[%1()]").arg(f.name());
        item->toolTip_ = f.declaration + QStringLiteral("\n") + f.description;
        item->statusTip_ = f.declaration;
    }
    // The sections and their first level open.
    for (const auto& section : sections_) {
        section->expanded_ = true;
        // Leaves stay unexpanded. The Left key tries to close an expanded entry first, so on a
        // leaf marked as expanded it would never move on to the parent.
        for (const auto& child : section->children_)
            child->expanded_ = !child->children_.empty();
    }
    relayoutRows();
}

// With an empty parent the name is looked for right under the section, as for a variable without a
// category; otherwise among the children of that parent. Keys must match in case, unlike the
// merging of dataset names in rebuild.
const DataTree::Entry* DataTree::find(const QString& section, const QString& parent, const QString& name) const
{
    for (const auto& top : sections_) {
        if (top->key_ != section)
            continue;
        for (const auto& mid : top->children_) {
            if (parent.isEmpty() && mid->key_ == name)
                return mid.get();
            if (mid->key_ != parent)
                continue;
            for (const auto& leaf : mid->children_)
                if (leaf->key_ == name)
                    return leaf.get();
        }
    }
    return nullptr;
}

void DataTree::relayoutRows()
{
    rows_.clear();
    // Visits a parent before its children, so an open entry's first child is the row right after
    // it. The lambda is handed itself because it cannot name itself in its own body.
    const auto walk = [this](const auto& self, const std::vector<std::unique_ptr<Entry>>& level) -> void {
        for (const auto& e : level) {
            rows_.push_back(e.get());
            if (e->expanded_)
                self(self, e->children_);
        }
    };
    walk(walk, sections_);
    updateScrollBars();
    viewport()->update();
    AccessibleRows::announce(this, QAccessible::ObjectReorder);
}

// Measured on first use and kept until forgetShownTexts sets it back to 0. At least 1, because
// entryAt, paintEvent and keyPressEvent divide by it.
int DataTree::rowHeight() const
{
    if (rowHeight_ <= 0) {
        // As tall as the style makes an item view's row of one line of text.
        QStyleOptionViewItem option;
        option.initFrom(this);
        option.features = QStyleOptionViewItem::HasDisplay;
        option.text = QStringLiteral("Xg");
        option.font = font();
        option.fontMetrics = fontMetrics();
        option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
        const_cast<DataTree*>(this)->rowHeight_ =
            std::max(1, style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), this).height());
    }
    return rowHeight_;
}

int DataTree::indentation() const
{
    return style()->pixelMetric(QStyle::PM_TreeViewIndentation, nullptr, this);
}

// The scroll bar counts pixels: 30 rows of 20 in a viewport 400 high give a range of 0 to 200.
// When everything fits, the range is 0 to 0.
void DataTree::updateScrollBars()
{
    const int total = int(rows_.size()) * rowHeight();
    verticalScrollBar()->setRange(0, std::max(0, total - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(rowHeight());
}

// Gives -1 for null and for an entry inside a closed parent. The pointer is compared and not
// followed.
int DataTree::rowOf(const Entry* entry) const
{
    const auto it = std::find(rows_.begin(), rows_.end(), entry);
    return it == rows_.end() ? -1 : int(it - rows_.begin());
}

QRect DataTree::visualRect(const Entry* entry) const
{
    const int row = rowOf(entry);
    if (row < 0)
        return {};
    // The text starts one step right of the entry's depth, which leaves room for the branch mark:
    // at depth 1 with steps of 20, the mark takes 20 to 39 and the text starts at 40.
    const int x = (entry->depth_ + 1) * indentation();
    return QRect(x, row * rowHeight() - verticalScrollBar()->value(), std::max(0, viewport()->width() - x), rowHeight());
}

QRect DataTree::branchRect(const Entry* entry, int row) const
{
    return QRect(entry->depth_ * indentation(), row * rowHeight() - verticalScrollBar()->value(), indentation(), rowHeight());
}

const DataTree::Entry* DataTree::entryAt(const QPoint& viewportPos) const
{
    // Division rounds towards zero, so with the tree unscrolled a y of -5 would otherwise hit row
    // 0. Below, y 45 scrolled by 30 with rows of 20 gives 75 / 20, row 3; x plays no part.
    if (viewportPos.y() < 0)
        return nullptr;
    const int row = (viewportPos.y() + verticalScrollBar()->value()) / rowHeight();
    return row >= 0 && row < int(rows_.size()) ? rows_[size_t(row)] : nullptr;
}

void DataTree::setCurrentEntry(const Entry* entry)
{
    if (entry == current_)
        return;
    current_ = entry;
    if (entry)
        scrollTo(entry);
    viewport()->update();
    // Looked up only after scrollTo, which may have opened parents and rebuilt rows_. Null clears
    // the current entry, has no row and is not announced.
    if (const int row = rowOf(entry); row >= 0) {
        AccessibleRows::announce(this, QAccessible::Selection, row);
        if (hasFocus())
            AccessibleRows::announce(this, QAccessible::Focus, row);
    }
}

void DataTree::setExpanded(const Entry* entry, bool expanded)
{
    if (!entry || entry->children_.empty() || entry->expanded_ == expanded)
        return;
    const_cast<Entry*>(entry)->expanded_ = expanded;
    // The current entry does not vanish into a closed parent: the parent becomes current.
    if (!expanded)
        for (const Entry* e = current_; e; e = e->parent_)
            if (e->parent_ == entry)
                current_ = entry;
    // Until this runs, rows_ still holds the old layout, which is why current_ is assigned
    // directly above and not through setCurrentEntry.
    relayoutRows();
}

void DataTree::scrollTo(const Entry* entry)
{
    bool opened = false;
    for (Entry* p = entry ? entry->parent_ : nullptr; p; p = p->parent_)
        if (!p->expanded_) {
            p->expanded_ = true;
            opened = true;
        }
    // Once for all the parents opened, and before rowOf, which would not find the entry in the old
    // rows.
    if (opened)
        relayoutRows();
    const int row = rowOf(entry);
    if (row < 0)
        return;
    // Scrolls no further than needed. Row 10 with rows of 20 spans 200 to 220; a view 100 high
    // scrolled to 50 moves to 120, which puts the row at its lower edge.
    const int top = row * rowHeight(), bottom = top + rowHeight();
    QScrollBar* bar = verticalScrollBar();
    if (top < bar->value())
        bar->setValue(top);
    else if (bottom > bar->value() + viewport()->height())
        bar->setValue(bottom - viewport()->height());
}

// The caller owns the result. It carries the text twice, in the canvas's own format and as plain
// text. Functions have an insert text but do not drag, so they give nullptr.
QMimeData* DataTree::mimeData(const Entry* entry) const
{
    if (!entry || !entry->drags_)
        return nullptr;
    auto* mime = new QMimeData;
    mime->setData(QString::fromLatin1(PageCanvas::expressionMime), entry->insertText_.toUtf8());
    mime->setText(entry->insertText_);
    return mime;
}

QSize DataTree::sizeHint() const
{
    return QSize(200, 300);
}

void DataTree::forgetShownTexts()
{
    rowHeight_ = 0;
    const auto walk = [](const auto& self, const std::vector<std::unique_ptr<Entry>>& level) -> void {
        for (const auto& e : level) {
            // No room is ever -1, so paintEvent lays the text out again. Closed branches are
            // walked too, as their old texts would show once they are opened.
            e->shownWidth_ = -1;
            self(self, e->children_);
        }
    };
    walk(walk, sections_);
}

void DataTree::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange) {
        // Has to come before updateScrollBars, which then measures the row height anew for the new
        // font or style.
        forgetShownTexts();
        updateScrollBars();
    }
    QAbstractScrollArea::changeEvent(e);
}

void DataTree::resizeEvent(QResizeEvent* e)
{
    QAbstractScrollArea::resizeEvent(e);
    updateScrollBars();
}

void DataTree::scrollContentsBy(int, int)
{
    viewport()->update();
}

void DataTree::paintEvent(QPaintEvent* e)
{
    QPainter p(viewport());
    const int h = rowHeight();
    const int top = verticalScrollBar()->value();
    // Only rows touching the area to repaint are drawn: y 30 to 69, scrolled by 50 with rows of
    // 20, gives rows 4 and 5. In an empty tree last is -1 and the loop does not run.
    const int first = std::max(0, (e->rect().top() + top) / h);
    const int last = std::min(int(rows_.size()) - 1, (e->rect().bottom() + top) / h);
    const int indent = indentation();
    const int width = viewport()->width();
    const QFontMetrics fm = fontMetrics();
    // Where the style puts the text of an item view's row.
    const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    const bool showDecorationSelected = style()->styleHint(QStyle::SH_ItemView_ShowDecorationSelected, nullptr, this);
    for (int row = first; row <= last; ++row) {
        Entry* entry = rows_[size_t(row)];
        const int y = row * h - top;
        const QRect item(indent * (entry->depth_ + 1), y, std::max(0, width - indent * (entry->depth_ + 1)), h);
        const bool selected = entry == current_;
        const QRect branchArea(0, y, item.left(), h);
        if (selected && showDecorationSelected)
            p.fillRect(branchArea, palette().brush(QPalette::Highlight)); // as a tree view marks the whole row
        if (!entry->children_.empty()) {
            QStyleOption branch;
            branch.initFrom(this);
            branch.rect = branchRect(entry, row);
            branch.state |= QStyle::State_Item | QStyle::State_Children;
            if (entry->expanded_)
                branch.state |= QStyle::State_Open;
            if (selected)
                branch.state |= QStyle::State_Selected;
            style()->drawPrimitive(QStyle::PE_IndicatorBranch, &branch, &p, this);
        }
        if (selected) {
            // The row's highlight and focus as the style draws them; the text follows below.
            QStyleOptionViewItem option;
            option.initFrom(this);
            option.rect = item;
            option.state |= QStyle::State_Selected;
            option.state.setFlag(QStyle::State_HasFocus, hasFocus());
            option.showDecorationSelected = showDecorationSelected;
            option.viewItemPosition = QStyleOptionViewItem::OnlyOne;
            style()->drawControl(QStyle::CE_ItemViewItem, &option, &p, this);
        }
        const int room = std::max(0, item.width() - 2 * margin);
        // The cut text is kept with the width it was made for, so scrolling lays nothing out
        // again; a new width or forgetShownTexts does.
        if (entry->shownWidth_ != room) {
            entry->shown_ = keptText(entry->text_, font(), room);
            entry->shownWidth_ = room;
        }
        const QPalette& pal = palette();
        // The selection's colour wins over grey, so the hint stays readable on the highlight.
        p.setPen(selected ? pal.color(QPalette::HighlightedText) : entry->grey_ ? QColor(Qt::gray) : pal.color(QPalette::Text));
        p.drawStaticText(item.left() + margin, y + (h - fm.height()) / 2, entry->shown_);
    }
}

bool DataTree::viewportEvent(QEvent* e)
{
    if (e->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(e);
        const Entry* entry = entryAt(help->pos());
        // The rectangle makes Qt hide the tip as soon as the mouse leaves this row.
        if (entry && !entry->toolTip_.isEmpty())
            QToolTip::showText(help->globalPos(), entry->toolTip_, viewport(), visualRect(entry));
        else
            QToolTip::hideText();
        return true;
    }
    // No more moves come once the mouse has left, so the last entry's status tip is cleared here
    // with an empty one.
    if (e->type() == QEvent::Leave && statusShown_) {
        statusShown_ = nullptr;
        QStatusTipEvent tip{QString()};
        QCoreApplication::sendEvent(this, &tip);
    }
    return QAbstractScrollArea::viewportEvent(e);
}

void DataTree::mousePressEvent(QMouseEvent* e)
{
    const QPoint at = e->position().toPoint();
    const Entry* entry = entryAt(at);
    // Cleared before the early returns, so that neither another button nor a click on a branch
    // mark leaves an old entry ready to be dragged.
    pressed_ = nullptr;
    if (!entry || e->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(e);
        return;
    }
    if (!entry->children_.empty() && branchRect(entry, rowOf(entry)).contains(at)) {
        setExpanded(entry, !entry->expanded_);
        return;
    }
    setCurrentEntry(entry);
    // The entry is kept and not its row, because setCurrentEntry may just have scrolled the rows
    // under the mouse.
    pressed_ = entry;
    pressAt_ = at;
}

void DataTree::mouseMoveEvent(QMouseEvent* e)
{
    const QPoint at = e->position().toPoint();
    const Entry* hovered = entryAt(at);
    if (hovered != statusShown_) {
        statusShown_ = hovered;
        QStatusTipEvent tip(hovered ? hovered->statusTip_ : QString());
        QCoreApplication::sendEvent(this, &tip);
    }
    if (!(e->buttons() & Qt::LeftButton) || !pressed_ ||
        (at - pressAt_).manhattanLength() < QApplication::startDragDistance())
        return;
    QMimeData* mime = mimeData(pressed_);
    // Cleared before the drag starts, since exec runs its own event loop, and also when the entry
    // gives no data: one press makes at most one attempt.
    pressed_ = nullptr;
    if (!mime)
        return;
    auto* drag = new QDrag(this);
    // The drag takes ownership of the data.
    drag->setMimeData(mime);
    drag->exec(Qt::CopyAction);
}

void DataTree::mouseReleaseEvent(QMouseEvent* e)
{
    pressed_ = nullptr;
    e->accept();
}

void DataTree::mouseDoubleClickEvent(QMouseEvent* e)
{
    const Entry* entry = entryAt(e->position().toPoint());
    if (!entry || e->button() != Qt::LeftButton)
        return;
    if (!entry->children_.empty() && branchRect(entry, rowOf(entry)).contains(e->position().toPoint()))
        return; // the press already opened or closed it
    activate(entry);
}

// Needs an entry. For the grey hint, which has neither insert text nor children, setExpanded
// returns without doing anything.
void DataTree::activate(const Entry* entry)
{
    if (!entry->insertText_.isEmpty())
        emit insertRequested(entry->insertText_);
    else
        setExpanded(entry, !entry->expanded_);
}

void DataTree::keyPressEvent(QKeyEvent* e)
{
    // This is -1 without a current entry; Down then goes to row 0, and go clamps the other targets
    // into the rows.
    const int row = rowOf(current_);
    const int page = std::max(1, viewport()->height() / rowHeight());
    const auto go = [this](int to) {
        if (!rows_.empty())
            setCurrentEntry(rows_[size_t(std::clamp(to, 0, int(rows_.size()) - 1))]);
    };
    switch (e->key()) {
    case Qt::Key_Down:
        go(row + 1);
        return;
    case Qt::Key_Up:
        go(row < 0 ? 0 : row - 1);
        return;
    case Qt::Key_PageDown:
        go(row + page);
        return;
    case Qt::Key_PageUp:
        go(row - page);
        return;
    case Qt::Key_Home:
        go(0);
        return;
    case Qt::Key_End:
        go(int(rows_.size()) - 1);
        return;
    case Qt::Key_Right:
        if (current_ && !current_->children_.empty()) {
            // A closed entry opens first; a second press moves to its first child, the next row.
            if (!current_->expanded_)
                setExpanded(current_, true);
            else
                go(row + 1);
        }
        return;
    case Qt::Key_Left:
        if (current_ && current_->expanded_)
            setExpanded(current_, false);
        else if (current_ && current_->parent_)
            setCurrentEntry(current_->parent_);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (current_)
            activate(current_);
        return;
    default:
        break;
    }
    // Typing jumps to the next entry whose text starts with what was typed.
    const QString text = e->text();
    // Keys that make no printable text, and those pressed with Ctrl or Alt, go to the base class
    // and do not become part of the search.
    if (text.isEmpty() || !text.at(0).isPrint() || (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        QAbstractScrollArea::keyPressEvent(e);
        return;
    }
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (now - typedAt_ > QApplication::keyboardInputInterval())
        typed_.clear();
    typedAt_ = now;
    typed_ += text;
    const int n = int(rows_.size());
    // A new search starts after the current entry; a longer one may match the current entry itself.
    const int from = std::max(row, 0) + (typed_.size() == 1 ? 1 : 0);
    for (int i = 0; i < n; ++i) {
        // Wraps past the last row, so each shown row is tried once, the current one included.
        // Entries inside closed parents are not searched, and without a match nothing moves.
        const int at = (from + i) % n;
        if (rows_[size_t(at)]->text_.startsWith(typed_, Qt::CaseInsensitive)) {
            go(at);
            return;
        }
    }
}

void DataTree::focusInEvent(QFocusEvent* e)
{
    QAbstractScrollArea::focusInEvent(e);
    // Gives the keys a row to start from when the tree gets the focus with nothing current.
    if (!current_ && !rows_.empty())
        current_ = rows_.front();
    viewport()->update();
}

void DataTree::focusOutEvent(QFocusEvent* e)
{
    QAbstractScrollArea::focusOutEvent(e);
    viewport()->update();
}

QString DataTree::accessibleRowText(int row, QAccessible::Text t) const
{
    const Entry* e = row >= 0 && row < int(rows_.size()) ? rows_[size_t(row)] : nullptr;
    if (!e)
        return {};
    switch (t) {
    case QAccessible::Name:
        return e->text_;
    case QAccessible::Description:
        return e->toolTip_;
    case QAccessible::Help:
        return e->statusTip_;
    default:
        return {};
    }
}

QRect DataTree::accessibleRowRect(int row) const
{
    return row >= 0 && row < int(rows_.size()) ? visualRect(rows_[size_t(row)]) : QRect();
}

QAccessible::State DataTree::accessibleRowState(int row) const
{
    QAccessible::State s;
    const Entry* e = row >= 0 && row < int(rows_.size()) ? rows_[size_t(row)] : nullptr;
    if (!e)
        return s;
    s.selectable = s.focusable = true;
    s.selected = e == current_;
    s.focused = s.selected && hasFocus();
    // A leaf is neither expanded nor collapsed, so it is not announced as something that opens.
    s.expandable = !e->children_.empty();
    s.expanded = s.expandable && e->expanded_;
    s.collapsed = s.expandable && !e->expanded_;
    // A row only partly scrolled out still counts as visible.
    s.invisible = !viewport()->rect().intersects(visualRect(e));
    return s;
}

int DataTree::accessibleRowAt(const QPoint& viewportPos) const
{
    return rowOf(entryAt(viewportPos));
}

} // namespace vgn::report
