// Edits mutate the live objects and keep before/after attribute sets; structure edits move
// ownership into the command, so undo never rebuilds objects and pointers stay stable.
#include "report/designer/DesignDocument.h"

#include "report/designer/DesignerError.h"
#include "report/model/ClassRegistry.h"
#include "report/model/MemoView.h"
#include "report/model/PictureView.h"
#include "report/model/Report.h"
#include "report/model/ReportPage.h"
#include "report/model/Units.h"
#include "report/model/View.h"
#include "report/xml/LayoutError.h"
#include "report/xml/LayoutReader.h"
#include "report/xml/LayoutWriter.h"

#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>

namespace vgn::report {
namespace {

// Attributes the reader parses as numbers; a value that does not read back is refused.
const char* const numericAttributes[] = {"Left", "Top", "Width", "Height", "Font.Height", "Frame.Width",
                                         "RowCount", "Frame.Typ", "Font.Style", "Font.Color", "Fill.BackColor",
                                         "Color", "Frame.Color"};

double number(const ReportComponent& c, const char* name)
{
    return c.properties().number(QString::fromLatin1(name));
}

void setNumber(ReportComponent& c, const char* name, double v)
{
    c.properties().setNumber(QString::fromLatin1(name), v);
}

// The bands of a page, in file order.
std::vector<Band*> bandsOf(const ReportPage& page)
{
    std::vector<Band*> out;
    for (const auto& c : page.children())
        if (auto* b = dynamic_cast<Band*>(c.get()))
            out.push_back(b);
    return out;
}

// A view's Top counts from its band, so the band's top is added: Top 10 in a band at 100 gives
// 110. A band's own Top is already the page's and is returned as it is.
double absoluteTop(const ReportComponent& c)
{
    double top = number(c, "Top");
    if (auto* band = dynamic_cast<const Band*>(c.parent()); band && !dynamic_cast<const Band*>(&c))
        top += band->top();
    return top;
}

// Drops objects whose ancestor is in the list too: they travel with it.
std::vector<ReportComponent*> topmost(const std::vector<ReportComponent*>& objects)
{
    // The set is only for lookup; the result keeps the order of the list, on which the stacking
    // commands depend.
    QSet<const ReportComponent*> set(objects.begin(), objects.end());
    std::vector<ReportComponent*> out;
    for (ReportComponent* c : objects) {
        bool covered = false;
        for (const ReportComponent* p = c->parent(); p && !covered; p = p->parent())
            covered = set.contains(p);
        if (!covered)
            out.push_back(c);
    }
    return out;
}

// Turns TfrxMemoView into Memo, to which uniqueName adds a number. A class name of which nothing
// is left, such as TfrxView, gives Object.
QString prefixOf(const QString& className)
{
    QString p = className;
    if (p.startsWith(QLatin1String("Tfrx")))
        p = p.mid(4);
    if (p.endsWith(QLatin1String("View")))
        p.chop(4);
    return p.isEmpty() ? QStringLiteral("Object") : p;
}

} // namespace

DesignDocument::DesignDocument(Report& report, const DesignerSettings& settings) : report_(report), settings_(settings)
{
}

// Skips nulls and repeats but keeps the order, since align and sameSize measure against the first
// view they are given. The list must not be selection_ itself, which is cleared before the list is
// read.
void DesignDocument::select(const std::vector<ReportComponent*>& objects)
{
    selection_.clear();
    for (ReportComponent* c : objects)
        if (c && std::find(selection_.begin(), selection_.end(), c) == selection_.end())
            selection_.push_back(c);
    if (onSelectionChanged)
        onSelectionChanged();
}

void DesignDocument::toggleSelected(ReportComponent* object)
{
    // A copy, because select empties selection_ before it reads its argument.
    std::vector<ReportComponent*> s = selection_;
    auto it = std::find(s.begin(), s.end(), object);
    if (it != s.end())
        s.erase(it);
    else
        s.push_back(object);
    select(s);
}

bool DesignDocument::isSelected(const ReportComponent* object) const
{
    return std::find(selection_.begin(), selection_.end(), object) != selection_.end();
}

// Throws on the first bad value and changes nothing itself; editObjects puts the old values back.
// Attributes that are absent pass.
void DesignDocument::validate(const ReportComponent& c) const
{
    for (const char* name : numericAttributes) {
        const QString* v = c.properties().find(QString::fromLatin1(name));
        double d = 0;
        if (v && !PropertyList::parseNumber(*v, &d))
            throw DesignerError(QStringLiteral("%1: %2 must be a number, not \"%3\"").arg(c.name(), QLatin1String(name), *v));
    }
    if (c.properties().contains(u"Width") && number(c, "Width") < 0)
        throw DesignerError(QStringLiteral("%1: the width cannot be negative").arg(c.name()));
    if (c.properties().contains(u"Height") && number(c, "Height") < 0)
        throw DesignerError(QStringLiteral("%1: the height cannot be negative").arg(c.name()));
}

// Takes a command whose changes are already made, and only records and announces it. A caller that
// fails before this point must undo its own changes, as paste does.
void DesignDocument::push(std::unique_ptr<EditCommand> command)
{
    touched_.clear();
    // Collected before the move below, which leaves command empty, and before layoutChanged, so
    // touched_ is up to date when the listeners are called.
    if (command)
        command->collectTouched(touched_);
    undo_.push(std::move(command));
    layoutChanged();
}

// Announces changes made directly to the objects without recording a step to undo. commitLiveEdit
// does the recording, from the attribute sets the caller saved beforehand.
void DesignDocument::notifyLiveEdit(const std::vector<ReportComponent*>& objects)
{
    touched_ = objects;
    if (onChanged)
        onChanged();
}

// Drops selected objects that are no longer in the report, as after a delete or an undone insert,
// and tells of the new selection before the change itself. contains follows their parent pointers,
// so removed objects must still be alive at this point.
void DesignDocument::layoutChanged()
{
    std::vector<ReportComponent*> kept;
    for (ReportComponent* c : selection_)
        if (contains(c))
            kept.push_back(c);
    if (kept.size() != selection_.size()) {
        selection_ = kept;
        if (onSelectionChanged)
            onSelectionChanged();
    }
    if (onChanged)
        onChanged();
}

// All or nothing: if mutate or validate throws for one object, the objects get their old
// attributes back and the error goes on to the caller. Only attributes are saved, so mutate must
// not add, remove or move objects.
void DesignDocument::editObjects(const QString& text, const std::vector<ReportComponent*>& objects,
                                 const std::function<void(ReportComponent&)>& mutate)
{
    std::vector<PropertyList> befores;
    befores.reserve(objects.size());
    for (ReportComponent* c : objects)
        befores.push_back(c->properties());
    try {
        for (ReportComponent* c : objects) {
            mutate(*c);
            validate(*c);
        }
    } catch (...) {
        // Restores the whole list, since the loop may have stopped at any object; for those not
        // reached yet this changes nothing.
        for (size_t i = 0; i < objects.size(); ++i)
            objects[i]->properties() = befores[i];
        throw;
    }
    commitLiveEdit(text, objects, befores);
}

// The objects already hold their new values; befores holds the old ones in the same order. Objects
// that ended up as they began get no entry in the command.
void DesignDocument::commitLiveEdit(const QString& text, const std::vector<ReportComponent*>& objects,
                                    const std::vector<PropertyList>& befores)
{
    auto command = std::make_unique<EditCommand>(text);
    for (size_t i = 0; i < objects.size() && i < befores.size(); ++i) {
        const PropertyList& now = objects[i]->properties();
        // The sizes are compared first because std::equal reads as many items from the second list
        // as the first one has.
        if (now.items().size() == befores[i].items().size() &&
            std::equal(now.items().begin(), now.items().end(), befores[i].items().begin(),
                       [](const Property& a, const Property& b) { return a.name == b.name && a.value == b.value; }))
            continue;
        LayoutChange change;
        change.kind = LayoutChange::Kind::Properties;
        change.target = objects[i];
        change.before = befores[i];
        change.after = now;
        command->addDone(std::move(change));
    }
    push(std::move(command));
}

void DesignDocument::setProperty(const std::vector<ReportComponent*>& objects, const QString& name, const QString& value)
{
    // Names take the way through rename, which checks their form and that they are free; set alone
    // would check neither. The comparison ignores case, so "name" goes there too.
    if (name.compare(QLatin1String("Name"), Qt::CaseInsensitive) == 0) {
        if (objects.size() != 1)
            throw DesignerError(QStringLiteral("a name belongs to one object"));
        rename(objects.front(), value);
        return;
    }
    editObjects(QStringLiteral("set %1").arg(name), objects,
                [&](ReportComponent& c) { c.properties().set(name, value); });
}

void DesignDocument::rename(ReportComponent* object, const QString& name)
{
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!identifier.match(name).hasMatch())
        throw DesignerError(QStringLiteral("\"%1\" is not a valid name: letters, digits and _, not starting with a digit").arg(name));
    // Finding the object itself is no clash, so giving it the name it already has passes.
    if (ReportComponent* other = report_.findObject(name); other && other != object)
        throw DesignerError(QStringLiteral("the name %1 is already taken").arg(name));
    editObjects(QStringLiteral("rename"), {object}, [&](ReportComponent& c) { c.setName(name); });
}

void DesignDocument::moveBy(const std::vector<ReportComponent*>& objects, double dx, double dy)
{
    // With a band and one of its memos selected, only the band is moved. The memo's Top counts
    // from the band, so it comes along; moving it as well would shift it twice.
    editObjects(QStringLiteral("move"), topmost(objects), [&](ReportComponent& c) {
        // Bands stand across the page: they move up and down only.
        if (!dynamic_cast<Band*>(&c))
            setNumber(c, "Left", number(c, "Left") + dx);
        setNumber(c, "Top", number(c, "Top") + dy);
    });
}

void DesignDocument::resizeBy(const std::vector<ReportComponent*>& objects, double dw, double dh)
{
    // No topmost here: a size belongs to each object alone, so a band and the objects on it are
    // each resized.
    editObjects(QStringLiteral("resize"), objects, [&](ReportComponent& c) {
        if (!dynamic_cast<Band*>(&c))
            setNumber(c, "Width", std::max(0.0, number(c, "Width") + dw));
        // Stops at 0, so a height of 10 changed by -15 becomes 0 and does not make validate refuse
        // the whole edit.
        setNumber(c, "Height", std::max(0.0, number(c, "Height") + dh));
    });
}

// Puts the child into the report at once, through the command, which takes it over. A negative
// index means after the last child. Callers still have to push the command.
void DesignDocument::insert(EditCommand& command, ReportComponent* parent, std::unique_ptr<ReportComponent> child,
                            int index)
{
    LayoutChange change;
    change.kind = LayoutChange::Kind::Insert;
    change.parent = parent;
    change.index = index < 0 ? parent->childCount() : index;
    change.held = std::move(child);
    command.addAndRedo(std::move(change));
}

ReportPage* DesignDocument::addPage()
{
    auto page = std::make_unique<ReportPage>();
    page->setName(uniqueName(QStringLiteral("Page")));
    settings_.applyToNewPage(*page);
    // Taken before the move, which empties the unique_ptr; the page itself stays at the same
    // address.
    ReportPage* raw = page.get();
    int index = report_.childCount();
    const std::vector<ReportPage*> pages = report_.pages();
    if (!pages.empty()) {
        const auto& children = report_.children();
        // Goes right after the last page, not to the end, as the report can have children that are
        // not pages: with pages at 1 and 2 among four children the new one gets index 3.
        index = int(std::find_if(children.begin(), children.end(), [&](const auto& c) { return c.get() == pages.back(); }) -
                    children.begin()) + 1;
    }
    auto command = std::make_unique<EditCommand>(QStringLiteral("add page"));
    insert(*command, &report_, std::move(page), index);
    push(std::move(command));
    return raw;
}

// Null, or a page that is not this report's, is passed over in silence; deleting the last page is
// refused with an error before anything changes.
void DesignDocument::deletePage(ReportPage* page)
{
    if (!page || page->parent() != &report_)
        return;
    if (report_.pages().size() < 2)
        throw DesignerError(QStringLiteral("a report keeps at least one page"));
    LayoutChange change;
    change.kind = LayoutChange::Kind::Remove;
    change.target = page;
    change.parent = &report_;
    const auto& children = report_.children();
    // Where undo has to put the page back, so it is read while the page is still in the list.
    change.index = int(std::find_if(children.begin(), children.end(), [&](const auto& c) { return c.get() == page; }) -
                       children.begin());
    auto command = std::make_unique<EditCommand>(QStringLiteral("delete page"));
    command->addAndRedo(std::move(change));
    push(std::move(command));
}

Band* DesignDocument::addBand(ReportPage* page, BandKind kind)
{
    const QString cls = Band::classNameOf(kind);
    if (!page || cls.isEmpty())
        throw DesignerError(QStringLiteral("no page to add the band to"));
    std::unique_ptr<ReportComponent> made = ClassRegistry::instance().create(cls);
    // A typed pointer to the same object; made keeps owning it until insert, so it is freed if the
    // class turns out to be no band.
    auto* band = dynamic_cast<Band*>(made.get());
    if (!band)
        throw DesignerError(QStringLiteral("%1 is not a band class").arg(cls));
    // The new band goes 5 mm below the lowest edge of the bands there, whatever their order in the
    // file. On a page without bands this starts from 0.
    double bottom = 0;
    for (Band* b : bandsOf(*page))
        bottom = std::max(bottom, b->top() + b->height());
    const double gap = units::mmToPx(5);
    band->setName(uniqueName(prefixOf(cls)));
    band->setGeometry(0, bottom + gap, page->printableWidthPx(), units::mmToPx(5));
    auto command = std::make_unique<EditCommand>(QStringLiteral("add band"));
    insert(*command, page, std::move(made));
    push(std::move(command));
    select({band});
    return band;
}

View* DesignDocument::addObject(const QString& className, Band* band, const QRectF& rect)
{
    if (!band)
        throw DesignerError(QStringLiteral("objects go on a band: add a band first"));
    // If the registry gives nothing for the name, the cast gives null as well, and both cases end
    // in the same error.
    std::unique_ptr<ReportComponent> made = ClassRegistry::instance().create(className);
    auto* view = dynamic_cast<View*>(made.get());
    if (!view)
        throw DesignerError(QStringLiteral("%1 is not an object class").arg(className));
    view->setName(uniqueName(prefixOf(className)));
    // The rectangle is measured from the band's corner, as the view becomes its child.
    view->setGeometry(rect.left(), rect.top(), rect.width(), rect.height());
    if (dynamic_cast<MemoView*>(view))
        settings_.applyToNewObject(*view);
    auto command = std::make_unique<EditCommand>(QStringLiteral("add %1").arg(prefixOf(className)));
    insert(*command, band, std::move(made));
    push(std::move(command));
    select({view});
    return view;
}

View* DesignDocument::addMemo(Band* band, const QRectF& rect, const QString& text)
{
    if (!band)
        throw DesignerError(QStringLiteral("objects go on a band: add a band first"));
    auto memo = std::make_unique<MemoView>();
    memo->setName(uniqueName(QStringLiteral("Memo")));
    memo->setGeometry(rect.left(), rect.top(), rect.width(), rect.height());
    settings_.applyToNewObject(*memo);
    memo->setText(text);
    View* raw = memo.get();
    auto command = std::make_unique<EditCommand>(QStringLiteral("add memo"));
    insert(*command, band, std::move(memo));
    push(std::move(command));
    select({raw});
    return raw;
}

View* DesignDocument::addPictureFromFile(Band* band, const QRectF& rect, const QString& path)
{
    if (!band)
        throw DesignerError(QStringLiteral("objects go on a band: add a band first"));
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw DesignerError(QStringLiteral("cannot read %1: %2").arg(path, f.errorString()));
    const QByteArray bytes = f.readAll();
    // Decoded only to see that it is an image. What goes into the layout is the file's bytes,
    // unchanged.
    const QImage image = QImage::fromData(bytes);
    if (image.isNull())
        throw DesignerError(QStringLiteral("%1 is not an image this designer can read").arg(path));
    // Chosen by the first bytes and not by the file's name, so a PNG saved as photo.jpg still gets
    // TPNGObject. Formats that QImage reads but that are not listed here are refused.
    QString graphicClass;
    if (bytes.startsWith("\x89PNG"))
        graphicClass = QStringLiteral("TPNGObject");
    else if (bytes.startsWith("\xFF\xD8"))
        graphicClass = QStringLiteral("TJPEGImage");
    else if (bytes.startsWith("BM"))
        graphicClass = QStringLiteral("TBitmap");
    else
        throw DesignerError(QStringLiteral("%1: layouts hold PNG, JPEG or BMP pictures").arg(path));
    auto picture = std::make_unique<PictureView>();
    picture->setName(uniqueName(QStringLiteral("Picture")));
    picture->setGeometry(rect.left(), rect.top(), rect.width(), rect.height());
    picture->setPicture(graphicClass, bytes);
    View* raw = picture.get();
    auto command = std::make_unique<EditCommand>(QStringLiteral("add picture"));
    insert(*command, band, std::move(picture));
    push(std::move(command));
    select({raw});
    return raw;
}

void DesignDocument::deleteObjects(const std::vector<ReportComponent*>& objects)
{
    auto command = std::make_unique<EditCommand>(QStringLiteral("delete"));
    // A selected object on a selected band goes with the band and needs no change of its own.
    for (ReportComponent* c : topmost(objects)) {
        // Pages and the report stay: the designer deletes bands and objects only.
        if (!c->parent() || dynamic_cast<ReportPage*>(c) || c == &report_)
            continue;
        LayoutChange change;
        change.kind = LayoutChange::Kind::Remove;
        change.target = c;
        change.parent = c->parent();
        const auto& siblings = c->parent()->children();
        // Read after the earlier removals of this command: deleting A and C from A, B, C records 0
        // and then 1. The places are right again only if the changes are undone last first.
        change.index = int(std::find_if(siblings.begin(), siblings.end(), [c](const auto& p) { return p.get() == c; }) -
                           siblings.begin());
        command->addAndRedo(std::move(change));
    }
    push(std::move(command));
}

// Writes clones as a whole layout of one page, so paste can use the ordinary reader. Views go
// straight onto that page without their band, and keep the positions they had on it.
QByteArray DesignDocument::copy(const std::vector<ReportComponent*>& objects) const
{
    Report fragment;
    auto page = std::make_unique<ReportPage>();
    page->setName(QStringLiteral("Page1"));
    for (ReportComponent* c : topmost(objects))
        if (dynamic_cast<Band*>(c) || dynamic_cast<View*>(c))
            page->addChild(c->clone());
    fragment.addChild(std::move(page));
    return LayoutWriter().write(fragment);
}

// Names that are free stay. Otherwise the digits at the end are dropped and the lowest free number
// is added: Memo12 becomes Memo1, or Memo2 if that is taken too.
void DesignDocument::giveFreeNames(ReportComponent& c, QStringList& taken) const
{
    const QString name = c.name();
    if (!name.isEmpty() && (report_.findObject(name) || taken.contains(name, Qt::CaseInsensitive))) {
        const QString prefix = QString(name).remove(QRegularExpression(QStringLiteral("[0-9]+$")));
        QString fresh;
        for (int n = 1;; ++n) {
            fresh = prefix + QString::number(n);
            if (!report_.findObject(fresh) && !taken.contains(fresh, Qt::CaseInsensitive))
                break;
        }
        c.setName(fresh);
    }
    // The report does not know this object yet, so taken keeps its children, and others of the
    // same paste, from getting the same name.
    taken << c.name();
    for (const auto& child : c.children())
        giveFreeNames(*child, taken);
}

// Bands go below the page's bands, views onto the given band or else the page's first. The
// fragment is read into a report of its own, so a clipboard that cannot be read leaves this one
// untouched.
std::vector<ReportComponent*> DesignDocument::paste(const QByteArray& fragment, ReportPage* page, Band* band)
{
    if (!page)
        throw DesignerError(QStringLiteral("no page to paste into"));
    Report scratch;
    try {
        LayoutReader().read(fragment, scratch);
    } catch (const LayoutError&) {
        throw DesignerError(QStringLiteral("the clipboard holds no layout objects"));
    }
    if (scratch.pages().empty())
        throw DesignerError(QStringLiteral("the clipboard holds no layout objects"));
    ReportPage* source = scratch.pages().front();
    if (!band) {
        const std::vector<Band*> bands = bandsOf(*page);
        band = bands.empty() ? nullptr : bands.front();
    }
    auto command = std::make_unique<EditCommand>(QStringLiteral("paste"));
    std::vector<ReportComponent*> pasted;
    QStringList taken;
    double bottom = 0;
    for (Band* b : bandsOf(*page))
        bottom = std::max(bottom, b->top() + b->height());
    // Each pass takes the first child out, so the order is kept and the loop ends even when a
    // child is skipped. Skipped children are destroyed with c.
    while (source->childCount() > 0) {
        std::unique_ptr<ReportComponent> c = source->takeChild(source->child(0));
        // Before the insert, or findObject would find the object itself and take its name for
        // used.
        giveFreeNames(*c, taken);
        ReportComponent* raw = c.get();
        if (auto* b = dynamic_cast<Band*>(raw)) {
            b->setGeometry(0, bottom + units::mmToPx(5), page->printableWidthPx(), b->height());
            // Moves the edge down, so the next pasted band goes below this one and not over it.
            bottom = b->top() + b->height();
            insert(*command, page, std::move(c));
        } else if (dynamic_cast<View*>(raw)) {
            if (!band) {
                // Objects pasted so far are already in the report; they are taken out again before
                // the error, as the command is not pushed.
                command->undo();
                throw DesignerError(QStringLiteral("objects go on a band: add a band first"));
            }
            insert(*command, band, std::move(c));
        } else {
            continue;
        }
        pasted.push_back(raw);
    }
    push(std::move(command));
    select(pasted);
    return pasted;
}

// The first view in the list is the reference and stays where it is; bands are left out. Tops are
// compared on the page, so views on different bands line up too.
void DesignDocument::align(const std::vector<ReportComponent*>& objects, AlignMode mode)
{
    std::vector<ReportComponent*> views;
    for (ReportComponent* c : objects)
        if (dynamic_cast<View*>(c))
            views.push_back(c);
    if (views.size() < 2)
        return;
    const ReportComponent& ref = *views.front();
    const double left = number(ref, "Left"), width = number(ref, "Width"), height = number(ref, "Height");
    const double top = absoluteTop(ref);
    editObjects(QStringLiteral("align"), views, [&](ReportComponent& c) {
        // The band's share of the position, taken off again before storing. For a reference at
        // page top 110, a view on a band at 60 gets Top 50.
        const double offset = absoluteTop(c) - number(c, "Top");
        switch (mode) {
        case AlignMode::Left: setNumber(c, "Left", left); break;
        // Brings the right edges together: a reference at 20 that is 100 wide ends at 120, so a
        // view 30 wide goes to 90. Centred, it would go to 55.
        case AlignMode::Right: setNumber(c, "Left", left + width - number(c, "Width")); break;
        case AlignMode::HorizontalCenter: setNumber(c, "Left", left + (width - number(c, "Width")) / 2); break;
        case AlignMode::Top: setNumber(c, "Top", top - offset); break;
        case AlignMode::Bottom: setNumber(c, "Top", top + height - number(c, "Height") - offset); break;
        case AlignMode::VerticalCenter: setNumber(c, "Top", top + (height - number(c, "Height")) / 2 - offset); break;
        }
    });
}

void DesignDocument::sameSize(const std::vector<ReportComponent*>& objects, SizeMode mode)
{
    std::vector<ReportComponent*> views;
    for (ReportComponent* c : objects)
        if (dynamic_cast<View*>(c))
            views.push_back(c);
    if (views.size() < 2)
        return;
    const double width = number(*views.front(), "Width"), height = number(*views.front(), "Height");
    editObjects(QStringLiteral("same size"), views, [&](ReportComponent& c) {
        // Each mode excludes the other dimension, so a mode that is neither Width nor Height sets
        // both.
        if (mode != SizeMode::Height)
            setNumber(c, "Width", width);
        if (mode != SizeMode::Width)
            setNumber(c, "Height", height);
    });
}

// Moves each view to the end of its parent's children, one after another, so they keep the order
// of the list among themselves: with A and B given, A, B, C, D becomes B, C, D, A and then C, D,
// A, B.
void DesignDocument::bringToFront(const std::vector<ReportComponent*>& objects)
{
    auto command = std::make_unique<EditCommand>(QStringLiteral("bring to front"));
    for (ReportComponent* c : topmost(objects)) {
        ReportComponent* parent = c->parent();
        if (!parent || !dynamic_cast<View*>(c))
            continue;
        const auto& siblings = parent->children();
        // Looked up anew for each object, because the moves before it have shifted the siblings.
        const int from = int(std::find_if(siblings.begin(), siblings.end(), [c](const auto& p) { return p.get() == c; }) -
                             siblings.begin());
        LayoutChange change;
        change.kind = LayoutChange::Kind::Reorder;
        change.target = c;
        change.parent = parent;
        change.index = from;
        change.toIndex = parent->childCount() - 1;
        command->addAndRedo(std::move(change));
    }
    push(std::move(command));
}

void DesignDocument::sendToBack(const std::vector<ReportComponent*>& objects)
{
    auto command = std::make_unique<EditCommand>(QStringLiteral("send to back"));
    const std::vector<ReportComponent*> list = topmost(objects);
    // Backwards, because each view goes to place 0 and pushes the one before it up. With C and D
    // given, A, B, C, D becomes D, A, B, C and then C, D, A, B; forwards, the two would end up
    // swapped.
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        ReportComponent* c = *it;
        ReportComponent* parent = c->parent();
        if (!parent || !dynamic_cast<View*>(c))
            continue;
        const auto& siblings = parent->children();
        const int from = int(std::find_if(siblings.begin(), siblings.end(), [c](const auto& p) { return p.get() == c; }) -
                             siblings.begin());
        LayoutChange change;
        change.kind = LayoutChange::Kind::Reorder;
        change.target = c;
        change.parent = parent;
        change.index = from;
        change.toIndex = 0;
        command->addAndRedo(std::move(change));
    }
    push(std::move(command));
}

void DesignDocument::setScript(const QString& text)
{
    // The report is itself the edited object, so the script gets the same undo step and the same
    // rollback as any attribute.
    editObjects(QStringLiteral("edit script"), {&report_}, [&](ReportComponent&) { report_.setScriptText(text); });
}

// Objects of the undone command become the touched ones. layoutChanged then drops from the
// selection what the undo took out of the report; it runs even when there was nothing to undo.
void DesignDocument::undo()
{
    touched_.clear();
    if (EditCommand* c = undo_.undo())
        c->collectTouched(touched_);
    layoutChanged();
}

void DesignDocument::redo()
{
    touched_.clear();
    if (EditCommand* c = undo_.redo())
        c->collectTouched(touched_);
    layoutChanged();
}

// Gives the lowest free number, so with Memo1 and Memo3 present the next is Memo2. Names are
// compared in upper case, so memo2 blocks Memo2.
QString DesignDocument::uniqueName(const QString& prefix) const
{
    QSet<QString> names;
    for (const ReportComponent* c : report_.allObjects())
        names.insert(c->name().toUpper());
    for (int n = 1;; ++n) {
        const QString name = prefix + QString::number(n);
        if (!names.contains(name.toUpper()))
            return name;
    }
}

// The search starts at the object itself, so a page gives itself. Null, or an object under no
// page, gives nullptr.
ReportPage* DesignDocument::pageOf(const ReportComponent* c) const
{
    for (const ReportComponent* p = c; p; p = p->parent())
        if (auto* page = dynamic_cast<const ReportPage*>(p))
            return const_cast<ReportPage*>(page);
    return nullptr;
}

// Decided by following the parents up to this report, which counts as containing itself. An object
// taken out no longer reaches it, and neither does null.
bool DesignDocument::contains(const ReportComponent* c) const
{
    for (const ReportComponent* p = c; p; p = p->parent())
        if (p == &report_)
            return true;
    return false;
}

} // namespace vgn::report
