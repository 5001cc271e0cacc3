// The window wires the widgets to one DesignDocument: every widget edits through it, and
// every change of it refreshes the canvas, the inspector and the status line.
#include "report/designer/DesignerWindow.h"

#include "report/designer/DataTree.h"
#include "report/designer/DesignerError.h"
#include "report/designer/MemoEditor.h"
#include "report/designer/MenuBarStyle.h"
#include "report/designer/ObjectInspector.h"
#include "report/designer/PageCanvas.h"
#include "report/designer/Ruler.h"
#include "report/designer/ScriptEditor.h"
#include "report/designer/ScrollBarStyle.h"
#include "report/designer/ToolStrip.h"
#include "report/designer/ZoomField.h"
#include "report/layout/ReportPreparer.h"
#include "report/model/Band.h"
#include "report/model/MemoView.h"
#include "report/model/Report.h"
#include "report/model/ReportPage.h"
#include "report/model/Units.h"
#include "report/model/View.h"
#include "report/preview/FileDialog.h"
#include "report/preview/PreviewWindow.h"
#include "report/xml/LayoutReader.h"
#include "report/xml/LayoutWriter.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

namespace vgn::report {
namespace {

// Private clipboard format of a copied layout fragment. copy() stores the same bytes as plain text
// too, and paste() asks for this format first and then falls back to the text.
constexpr const char* fragmentMime = "application/x-vgn-fr3-fragment";

// One line of the Insert > Band submenu. The text stays a plain literal here and goes through tr()
// when buildActions() makes the action, so it follows the translation in force at that time.
struct BandEntry
{
    BandKind kind;
    const char* text;
};

// The order here is the order of the submenu. A kind left out of the table has no insert action in
// this window.
const BandEntry bandEntries[] = {
    {BandKind::ReportTitle, "Report title"},     {BandKind::ReportSummary, "Report summary"},
    {BandKind::PageHeader, "Page header"},       {BandKind::PageFooter, "Page footer"},
    {BandKind::Header, "Header"},                {BandKind::Footer, "Footer"},
    {BandKind::MasterData, "Master data"},       {BandKind::DetailData, "Detail data"},
    {BandKind::SubdetailData, "Subdetail data"}, {BandKind::GroupHeader, "Group header"},
    {BandKind::GroupFooter, "Group footer"},     {BandKind::Child, "Child"},
    {BandKind::ColumnHeader, "Column header"},   {BandKind::ColumnFooter, "Column footer"},
    {BandKind::Overlay, "Overlay"},
};

} // namespace

// Order matters here. buildLayout() makes the menus, the tool strip and the canvas that
// buildActions() fills and captures. The document's callbacks are set after both, as they touch
// those widgets, and layoutReplaced() then loads the report into them through the same path that
// open() and newReport() use.
DesignerWindow::DesignerWindow(Report& report, const DesignerSettings& settings, const DesignerDialogs& dialogs,
                               QWidget* parent)
    : QDialog(parent, Qt::Window), report_(report), dialogs_(dialogs), doc_(report, settings)
{
    setObjectName(QStringLiteral("DesignerWindow"));
    setWindowTitle(tr("Report designer"));
    setLayoutDirection(settings.rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    check_.setFieldSource(dialogs_.fieldNames);
    check_.setApplicationVariables(dialogs_.applicationVariables);
    // A report with nothing in it starts as a new one; a layout without pages of its own (an
    // inherited one) is shown as it is and left alone.
    if (report_.childCount() == 0 && report_.properties().isEmpty())
        settings.applyToNewReport(report_);
    // An empty report has its new page by now, so the canvas can take the first page while it is
    // being built.
    buildLayout();
    buildActions();
    // modified_ is sticky: once an edit has set it, undoing back to the start does not clear it.
    // The page tabs are synchronised before the canvas is told of the change, so that when the
    // page on show was deleted, the canvas is moved to one still in the report first.
    doc_.onChanged = [this] {
        modified_ = modified_ || doc_.undoStack().count() > 0;
        syncPageTabs();
        canvas_->layoutChanged(doc_.lastTouched());
        inspector_->scheduleRefresh();
        updateStatus();
    };
    doc_.onSelectionChanged = [this] {
        // Selecting an object on another page shows that page.
        if (!doc_.selection().empty()) {
            ReportPage* page = doc_.pageOf(doc_.selection().front());
            const std::vector<ReportPage*> pages = report_.pages();
            // The page may be absent from the report's list, and an index past the last tab would
            // then come out. When it is found, changing the tab emits currentChanged, which runs
            // showPage().
            const auto it = std::find(pages.begin(), pages.end(), page);
            if (page && page != canvas_->page() && it != pages.end())
                pageTabs_->setCurrentIndex(int(it - pages.begin()));
        }
        canvas_->update();
        inspector_->scheduleRefresh();
        updateStatus();
    };
    layoutReplaced();
    // layoutReplaced() leaves the inspector's refresh scheduled; flushing it here fills the
    // inspector before the window is shown.
    inspector_->flushRefresh();
    // layoutReplaced() sets the flag, because a layout opened or begun anew counts as a change.
    // The first load of the caller's report does not, so the flag is taken back.
    modified_ = false;
    resize(1440, 900);
}

DesignerWindow::~DesignerWindow()
{
    // The zoom field applies what was typed when it loses the focus, as the window going takes it
    // away; by then there is no page left to zoom.
    if (zoomBox_)
        zoomBox_->blockSignals(true);
}

// Builds the widgets from the inside out: canvas and rulers, page tabs, side panes, splitters,
// then menu bar, tool strip and status line. The menus stay empty here; buildActions() queues
// their entries and fillMenu() puts them in when a menu is first opened.
void DesignerWindow::buildLayout()
{
    canvas_ = new PageCanvas(doc_);
    // The first page's pictures start decoding now, while the rest of the window is built.
    if (const std::vector<ReportPage*> pages = report_.pages(); !pages.empty())
        canvas_->setPage(pages.front());
    canvas_->onError = [this](const QString& t) { error(t); };
    // A double click on an object that is not a memo does nothing here.
    canvas_->onObjectDoubleClicked = [this](ReportComponent* c) {
        if (dynamic_cast<MemoView*>(c))
            editMemo(c);
    };
    scroll_ = new QScrollArea;
    scroll_->setObjectName(QStringLiteral("CanvasScroll"));
    scroll_->setWidget(canvas_);
    // The canvas keeps the size it gives itself instead of being stretched to the viewport, so the
    // scroll bars cover whatever part of it does not fit.
    scroll_->setWidgetResizable(false);
    scroll_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    hRuler_ = new Ruler(Qt::Horizontal, canvas_);
    vRuler_ = new Ruler(Qt::Vertical, canvas_);
    // The rulers lie outside the scroll area and do not move with it, so they follow the scroll
    // bars' values to stay in line with the canvas.
    connect(scroll_->horizontalScrollBar(), &QScrollBar::valueChanged, hRuler_, &Ruler::setOffset);
    connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, vRuler_, &Ruler::setOffset);
    // The rulers hold the canvas and are just repainted; the new zoom is not passed to them. The
    // zoom field is made at the end of this method, hence the test for it.
    connect(canvas_, &PageCanvas::zoomChanged, this, [this](double z) {
        hRuler_->update();
        vRuler_->update();
        if (zoomBox_)
            zoomBox_->showZoom(z);
    });

    pageTabs_ = new QTabBar;
    pageTabs_->setObjectName(QStringLiteral("PageTabs"));
    // Clicks on a tab and setCurrentIndex() both arrive here. Code that refills the tab bar blocks
    // its signals and calls showPage() itself.
    connect(pageTabs_, &QTabBar::currentChanged, this, [this](int i) { showPage(i); });

    auto* center = new QWidget;
    auto* grid = new QGridLayout(center);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    grid->addWidget(pageTabs_, 0, 0, 1, 2);
    // An empty widget takes the corner where the two rulers meet.
    grid->addWidget(new QWidget, 1, 0);
    grid->addWidget(hRuler_, 1, 1);
    grid->addWidget(vRuler_, 2, 0);
    grid->addWidget(scroll_, 2, 1);

    tree_ = new DataTree;
    tree_->setFieldSource(dialogs_.fieldNames);
    connect(tree_, &DataTree::insertRequested, this, [this](const QString& text) {
        // With one memo selected, the chosen item's text goes at the end of its text.
        if (doc_.selection().size() == 1)
            if (auto* memo = dynamic_cast<MemoView*>(doc_.selection().front())) {
                // This slot is not reached through an action, so it needs its own guard: a refused
                // edit throws DesignerError, which must not travel out through Qt's signal call.
                // With no object, several objects or something other than a memo selected, the
                // request is dropped.
                guarded([&] {
                    doc_.editObjects(QStringLiteral("insert %1").arg(text), {memo},
                                     [&](ReportComponent&) { memo->setText(memo->text() + text); });
                });
            }
    });
    inspector_ = new ObjectInspector(doc_);
    inspector_->onError = [this](const QString& t) { error(t); };
    // The check panel's list is made when there is something to list; until then an empty panel
    // that looks as the empty list does stands in its place.
    auto* emptyPanel = new QFrame;
    // The list made later in checkPanel() carries the same object name, so a lookup by name finds
    // whichever of the two is in place.
    emptyPanel->setObjectName(QStringLiteral("CheckPanel"));
    emptyPanel->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    emptyPanel->setBackgroundRole(QPalette::Base);
    emptyPanel->setAutoFillBackground(true);
    emptyPanel->setMaximumHeight(checkPanelHeight);
    checkHolder_ = emptyPanel;

    // Every scrolling view of the window draws its scroll bars in short bands, and its frame as lines.
    barStyle_ = ScrollBarStyle::forApplicationStyle(this);
    if (barStyle_)
        emptyPanel->setStyle(barStyle_);
    // The check list does not exist yet; checkPanel() styles it when it is made. barStyle_ must be
    // set before this loop, or styleView() returns without doing anything.
    for (QAbstractScrollArea* area : std::initializer_list<QAbstractScrollArea*>{scroll_, tree_, inspector_})
        styleView(area);

    middle_ = new QSplitter(Qt::Vertical);
    middle_->addWidget(center);
    middle_->addWidget(emptyPanel);
    // Extra height goes to the page area and not to the check panel, which is also held to its
    // maximum height.
    middle_->setStretchFactor(0, 1);
    middle_->setSizes({700, 100});
    auto* split = new QSplitter;
    split->addWidget(tree_);
    split->addWidget(middle_);
    split->addWidget(inspector_);
    split->setStretchFactor(1, 1);
    // The three widths add up to 1440, the width the constructor gives the window. When the window
    // is resized, the stretch factor above lets the middle pane take the difference.
    split->setSizes({210, 950, 280});

    status_ = new QLabel;
    status_->setObjectName(QStringLiteral("DesignerStatus"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    auto* menus = new QMenuBar;
    menus->setObjectName(QStringLiteral("DesignerMenuBar"));
    // The titles are drawn once for the application and copied from then on.
    if (MenuBarStyle* style = MenuBarStyle::forApplicationStyle(menus))
        menus->setStyle(style);
    layout->setMenuBar(menus);
    fileMenu_ = menus->addMenu(tr("&File"));
    editMenu_ = menus->addMenu(tr("&Edit"));
    insertMenu_ = menus->addMenu(tr("&Insert"));
    arrangeMenu_ = menus->addMenu(tr("&Arrange"));
    reportMenu_ = menus->addMenu(tr("&Report"));
    viewMenu_ = menus->addMenu(tr("&View"));
    // The menu is captured by value, so each connection fills its own menu.
    for (QMenu* menu : {fileMenu_, editMenu_, insertMenu_, arrangeMenu_, reportMenu_, viewMenu_})
        connect(menu, &QMenu::aboutToShow, this, [this, menu] { fillMenu(menu); });
    tools_ = new ToolStrip;
    tools_->setObjectName(QStringLiteral("DesignerToolBar"));
    layout->addWidget(tools_);
    layout->addWidget(split, 1);
    layout->addWidget(status_);
    zoomBox_ = new ZoomField;
    zoomBox_->setObjectName(QStringLiteral("ZoomBox"));
    connect(zoomBox_, &ZoomField::zoomRequested, this, [this](double z) {
        canvas_->setZoom(z);
        zoomBox_->showZoom(canvas_->zoom()); // a zoom out of range shows as the nearest one
    });
    tools_->setLeadingWidget(zoomBox_);
}

// Makes an action, queues it for its menu and registers it under its name for action() and the
// tool strip. The window owns it. Its work runs through guarded(), so the functions passed in may
// throw to refuse, as insertObject() does when there is no band.
QAction* DesignerWindow::addAction(QMenu* menu, const QString& name, const QString& text, const QKeySequence& key,
                                   const std::function<void()>& run)
{
    auto* a = new QAction(text, this);
    a->setObjectName(name);
    if (!key.isEmpty()) {
        a->setShortcut(key);
        a->setShortcutContext(Qt::WindowShortcut);
    }
    connect(a, &QAction::triggered, this, [this, run] { guarded(run); });
    menuEntries_[menu].append(a);
    // The menu does not hold the action until it is first opened, and a shortcut works only for an
    // action that belongs to some widget. Adding it to the window makes the keys work from the
    // start.
    QWidget::addAction(a);
    actions_.insert(name, a);
    return a;
}

// Entries are queued in call order, so the order of calls within one menu is the order the user
// sees. The tool strip comes last because it looks its actions up by name.
void DesignerWindow::buildActions()
{
    addAction(fileMenu_, QStringLiteral("actNew"), tr("&New"), QKeySequence::New, [this] { newReport(); });
    addAction(fileMenu_, QStringLiteral("actOpen"), tr("&Open..."), QKeySequence::Open, [this] { open(); });
    addAction(fileMenu_, QStringLiteral("actSave"), tr("&Save"), QKeySequence::Save, [this] { save(); });
    addAction(fileMenu_, QStringLiteral("actSaveAs"), tr("Save &as..."), QKeySequence::SaveAs, [this] { saveAs(); });
    addSeparator(fileMenu_);
    addAction(fileMenu_, QStringLiteral("actPreview"), tr("&Preview"), QKeySequence(Qt::CTRL | Qt::Key_P),
              [this] { preview(); });
    addSeparator(fileMenu_);
    addAction(fileMenu_, QStringLiteral("actClose"), tr("&Close"), QKeySequence(), [this] { close(); });

    addAction(editMenu_, QStringLiteral("actUndo"), tr("&Undo"), QKeySequence::Undo, [this] { doc_.undo(); });
    addAction(editMenu_, QStringLiteral("actRedo"), tr("&Redo"), QKeySequence::Redo, [this] { doc_.redo(); });
    addSeparator(editMenu_);
    addAction(editMenu_, QStringLiteral("actCut"), tr("Cu&t"), QKeySequence::Cut, [this] { cut(); });
    addAction(editMenu_, QStringLiteral("actCopy"), tr("&Copy"), QKeySequence::Copy, [this] { copy(); });
    addAction(editMenu_, QStringLiteral("actPaste"), tr("&Paste"), QKeySequence::Paste, [this] { paste(); });
    addAction(editMenu_, QStringLiteral("actDelete"), tr("&Delete"), QKeySequence(),
              [this] { doc_.deleteObjects(doc_.selection()); });
    addAction(editMenu_, QStringLiteral("actSelectAll"), tr("Select &all"), QKeySequence::SelectAll, [this] {
        // Collects the views that sit directly on the page's children. The bands themselves are
        // left out, and so is anything nested deeper.
        std::vector<ReportComponent*> all;
        if (ReportPage* page = canvas_->page())
            for (const auto& band : page->children())
                for (const auto& c : band->children())
                    if (dynamic_cast<View*>(c.get()))
                        all.push_back(c.get());
        doc_.select(all);
    });

    QMenu* bands = addSubmenu(insertMenu_, tr("&Band"));
    for (const BandEntry& e : bandEntries) {
        const BandKind kind = e.kind;
        // The band's class name completes the action name, which keeps the names apart in
        // actions_, where a second insert under the same name would replace the first.
        addAction(bands, QStringLiteral("actBand_") + Band::classNameOf(kind), tr(e.text), QKeySequence(),
                  [this, kind] { doc_.addBand(canvas_->page(), kind); });
    }
    // addPage() reports the change, so the page's tab exists by the time showPage() selects it.
    addAction(insertMenu_, QStringLiteral("actInsertPage"), tr("P&age"), QKeySequence(), [this] {
        ReportPage* page = doc_.addPage();
        const std::vector<ReportPage*> pages = report_.pages();
        showPage(int(std::find(pages.begin(), pages.end(), page) - pages.begin()));
    });
    // Queued after "Select all", so it closes the Edit menu although it is made among the insert
    // actions.
    addAction(editMenu_, QStringLiteral("actDeletePage"), tr("Delete pa&ge"), QKeySequence(),
              [this] { doc_.deletePage(canvas_->page()); });
    addAction(insertMenu_, QStringLiteral("actInsertMemo"), tr("&Memo"), QKeySequence(),
              [this] { insertObject(QStringLiteral("TfrxMemoView")); });
    addAction(insertMenu_, QStringLiteral("actInsertSysMemo"), tr("&System memo"), QKeySequence(),
              [this] { insertObject(QStringLiteral("TfrxSysMemoView")); });
    addAction(insertMenu_, QStringLiteral("actInsertPicture"), tr("&Picture from file..."), QKeySequence(),
              [this] { insertPicture(); });
    addAction(insertMenu_, QStringLiteral("actInsertCheckBox"), tr("&Check box"), QKeySequence(),
              [this] { insertObject(QStringLiteral("TfrxCheckBoxView")); });
    addAction(insertMenu_, QStringLiteral("actInsertLine"), tr("&Line"), QKeySequence(),
              [this] { insertObject(QStringLiteral("TfrxLineView")); });
    addAction(insertMenu_, QStringLiteral("actInsertShape"), tr("S&hape"), QKeySequence(),
              [this] { insertObject(QStringLiteral("TfrxShapeView")); });

    // The name serves twice: "Left" gives the action name actAlignLeft, which the tool strip uses
    // below, and the menu text "Align Left".
    const std::pair<const char*, AlignMode> aligns[] = {
        {"Left", AlignMode::Left},     {"Right", AlignMode::Right},   {"Top", AlignMode::Top},
        {"Bottom", AlignMode::Bottom}, {"HCenter", AlignMode::HorizontalCenter}, {"VCenter", AlignMode::VerticalCenter}};
    for (const auto& [name, mode] : aligns) {
        // A copy with a name of its own, as a C++17 lambda cannot capture a structured binding.
        const AlignMode m = mode;
        addAction(arrangeMenu_, QStringLiteral("actAlign") + QLatin1String(name), tr("Align %1").arg(QLatin1String(name)),
                  QKeySequence(), [this, m] { doc_.align(doc_.selection(), m); });
    }
    addSeparator(arrangeMenu_);
    addAction(arrangeMenu_, QStringLiteral("actSameWidth"), tr("Same width"), QKeySequence(),
              [this] { doc_.sameSize(doc_.selection(), SizeMode::Width); });
    addAction(arrangeMenu_, QStringLiteral("actSameHeight"), tr("Same height"), QKeySequence(),
              [this] { doc_.sameSize(doc_.selection(), SizeMode::Height); });
    addAction(arrangeMenu_, QStringLiteral("actSameSize"), tr("Same size"), QKeySequence(),
              [this] { doc_.sameSize(doc_.selection(), SizeMode::Both); });
    addSeparator(arrangeMenu_);
    addAction(arrangeMenu_, QStringLiteral("actBringToFront"), tr("Bring to front"), QKeySequence(),
              [this] { doc_.bringToFront(doc_.selection()); });
    addAction(arrangeMenu_, QStringLiteral("actSendToBack"), tr("Send to back"), QKeySequence(),
              [this] { doc_.sendToBack(doc_.selection()); });

    addAction(reportMenu_, QStringLiteral("actScript"), tr("&Script..."), QKeySequence(Qt::Key_F11),
              [this] { editScript(); });
    addAction(reportMenu_, QStringLiteral("actCheck"), tr("&Check layout"), QKeySequence(Qt::Key_F7),
              [this] { runCheck(); });

    // Zooming in and out use the same factor, so one step each way comes back to the start: 1 to
    // 1.25 and back to 1, as long as the canvas does not limit the zoom in between.
    addAction(viewMenu_, QStringLiteral("actZoomIn"), tr("Zoom &in"), QKeySequence::ZoomIn,
              [this] { canvas_->setZoom(canvas_->zoom() * 1.25); });
    addAction(viewMenu_, QStringLiteral("actZoomOut"), tr("Zoom &out"), QKeySequence::ZoomOut,
              [this] { canvas_->setZoom(canvas_->zoom() / 1.25); });
    // The action's own function is empty because the work hangs on toggled, which carries the new
    // state.
    QAction* snap = addAction(viewMenu_, QStringLiteral("actSnap"), tr("&Snap to grid"), QKeySequence(), [] {});
    snap->setCheckable(true);
    // Set before toggled is connected, so taking the initial state from the settings does not
    // write it back.
    snap->setChecked(doc_.settings().snapToGrid);
    connect(snap, &QAction::toggled, this, [this](bool on) {
        DesignerSettings s = doc_.settings();
        s.snapToGrid = on;
        const_cast<DesignerSettings&>(doc_.settings()) = s;
    });

    // The names must match those registered above: an unknown one yields a null action. The strip
    // shows the same action objects as the menus, so enabling or disabling one applies to both.
    for (const char* name : {"actNew", "actOpen", "actSave", "actUndo", "actRedo", "actCut", "actCopy", "actPaste",
                             "actInsertMemo", "actInsertPicture", "actAlignLeft", "actAlignTop", "actBringToFront",
                             "actScript", "actCheck", "actPreview"})
        tools_->addAction(actions_.value(QLatin1String(name)));
}

// Separators are owned by their menu and have no name, so action() does not find them.
void DesignerWindow::addSeparator(QMenu* menu)
{
    auto* separator = new QAction(menu);
    separator->setSeparator(true);
    menuEntries_[menu].append(separator);
}

// The submenu's title entry is queued in the parent menu, while its own entries form a separate
// queue that is emptied when the submenu itself opens.
QMenu* DesignerWindow::addSubmenu(QMenu* menu, const QString& title)
{
    auto* sub = new QMenu(title, menu);
    menuEntries_[menu].append(sub->menuAction());
    connect(sub, &QMenu::aboutToShow, this, [this, sub] { fillMenu(sub); });
    return sub;
}

// Moves a menu's queued entries into it just before it shows. The queue is erased afterwards, so
// the next opening finds nothing and returns, and the entries are not added twice.
void DesignerWindow::fillMenu(QMenu* menu)
{
    const auto it = menuEntries_.find(menu);
    if (it == menuEntries_.end())
        return;
    menu->addActions(*it);
    menuEntries_.erase(it);
}

// Returns nullptr for a name that was not registered, which callers test for.
QAction* DesignerWindow::action(const QString& name) const
{
    return actions_.value(name);
}

// The common door for user actions. While an object is being dragged the action is dropped
// silently, because a drag changes attributes live and is recorded as one step afterwards; a
// command in between would work on a half-finished change. Exceptions derived from std::exception
// end here as a message instead of passing through Qt's event handling.
void DesignerWindow::guarded(const std::function<void()>& action)
{
    if (canvas_ && canvas_->isDragging())
        return;
    try {
        action();
    } catch (const std::exception& e) {
        error(QString::fromUtf8(e.what()));
    }
}

void DesignerWindow::error(const QString& text)
{
    if (dialogs_.showError)
        dialogs_.showError(text);
    else
        QMessageBox::critical(this, windowTitle(), text);
}

// Brings the window in line after the report's contents were exchanged as a whole. The undo stack
// and the selection refer to objects of the previous layout, so they are emptied before anything
// is rebuilt.
void DesignerWindow::layoutReplaced()
{
    doc_.undoStack().clear();
    doc_.clearSelection();
    tree_->rebuild(report_);
    {
        // Emptying the tabs first makes syncPageTabs() see a difference and rebuild them, even if
        // a new page happened to match an old tab by address and name. A layout without pages
        // matches zero tabs, so syncPageTabs() returns early; the showPage(0) below then sets the
        // canvas to no page.
        QSignalBlocker block(pageTabs_);
        while (pageTabs_->count() > 0)
            pageTabs_->removeTab(0);
    }
    syncPageTabs();
    showPage(0);
    if (checkList_)
        checkList_->clear();
    // The findings point at objects of the previous layout, so they go together with the list that
    // shows them.
    problems_.clear();
    modified_ = true;
}

// Runs after each change of the layout, so it first compares tabs and pages by address, label and
// order, and returns when they agree. An added, removed, moved or renamed page makes it rebuild
// all the tabs.
void DesignerWindow::syncPageTabs()
{
    const std::vector<ReportPage*> pages = report_.pages();
    bool same = int(pages.size()) == pageTabs_->count();
    // With unequal counts the loop does not start, which keeps the index inside pages.
    for (int i = 0; same && i < pageTabs_->count(); ++i)
        same = pageTabs_->tabData(i).value<void*>() == pages[size_t(i)] &&
               pageTabs_->tabText(i) == (pages[size_t(i)]->name().isEmpty() ? tr("Page") : pages[size_t(i)]->name());
    if (same)
        return;
    // The page on show is kept by identity and not by position. With pages A, B, C and C showing,
    // deleting A gives tabs B, C and index 1, still C. Deleting C instead finds no match and index
    // 0 shows A. The pointer is only compared here, as its page may have left the report.
    ReportPage* current = canvas_->page();
    int currentIndex = 0;
    {
        // Each tab removed or added could emit currentChanged and run showPage() on a half-built
        // tab bar, so signals wait until the bar is complete.
        QSignalBlocker block(pageTabs_);
        while (pageTabs_->count() > 0)
            pageTabs_->removeTab(0);
        for (size_t i = 0; i < pages.size(); ++i) {
            const int t = pageTabs_->addTab(pages[i]->name().isEmpty() ? tr("Page") : pages[i]->name());
            pageTabs_->setTabData(t, QVariant::fromValue<void*>(pages[i]));
            if (pages[i] == current)
                currentIndex = int(i);
        }
    }
    if (!pages.empty() && (current != pages[size_t(currentIndex)]))
        currentIndex = 0;
    showPage(currentIndex);
}

// Points the canvas, the inspector and the rulers at one page. An index out of range, such as the
// -1 a tab bar without tabs reports, means no page.
void DesignerWindow::showPage(int index)
{
    const std::vector<ReportPage*> pages = report_.pages();
    ReportPage* page = index >= 0 && index < int(pages.size()) ? pages[size_t(index)] : nullptr;
    canvas_->setPage(page);
    inspector_->setFallbackObject(page);
    inspector_->scheduleRefresh();
    hRuler_->update();
    vRuler_->update();
    // When the call came from the tab bar its index already agrees. Otherwise the tab is moved
    // with signals blocked, so this method is not entered a second time.
    if (pageTabs_->currentIndex() != index && index < pageTabs_->count()) {
        QSignalBlocker block(pageTabs_);
        pageTabs_->setCurrentIndex(index);
    }
}

// Writes the status line from the selection and the undo stack. Geometry is stored in pixels at 96
// dpi and shown in millimetres, so 96 pixels read as 25.4 mm. Three spaces set off the undo text
// when something stands before it.
void DesignerWindow::updateStatus()
{
    QString text;
    if (doc_.selection().size() == 1) {
        const ReportComponent* c = doc_.selection().front();
        const PropertyList& p = c->properties();
        text = QStringLiteral("%1 (%2)  left %3 mm, top %4 mm, %5 × %6 mm")
                   .arg(c->name(), c->className())
                   .arg(units::pxToMm(p.number(u"Left")), 0, 'f', 1)
                   .arg(units::pxToMm(p.number(u"Top")), 0, 'f', 1)
                   .arg(units::pxToMm(p.number(u"Width")), 0, 'f', 1)
                   .arg(units::pxToMm(p.number(u"Height")), 0, 'f', 1);
    } else if (!doc_.selection().empty()) {
        text = tr("%1 objects selected").arg(doc_.selection().size());
    }
    if (doc_.undoStack().canUndo())
        text += (text.isEmpty() ? QString() : QStringLiteral("   ")) + tr("undo: %1").arg(doc_.undoStack().undoText());
    status_->setText(text);
    // Disabling the action also switches off its shortcut, so the undo and redo keys do nothing
    // while there is no step to take.
    if (QAction* a = action(QStringLiteral("actUndo")))
        a->setEnabled(doc_.undoStack().canUndo());
    if (QAction* a = action(QStringLiteral("actRedo")))
        a->setEnabled(doc_.undoStack().canRedo());
}

// Picks the band that new and pasted objects go on: the first selected object that is a band or
// sits directly on one, otherwise the first band of the page on show. Returns nullptr when there
// is no page or it has no band, which the insert methods turn into an error.
Band* DesignerWindow::targetBand() const
{
    for (ReportComponent* c : doc_.selection()) {
        if (auto* b = dynamic_cast<Band*>(c))
            return b;
        if (auto* b = dynamic_cast<Band*>(c->parent()))
            return b;
    }
    if (ReportPage* page = canvas_->page())
        for (const auto& c : page->children())
            if (auto* b = dynamic_cast<Band*>(c.get()))
                return b;
    return nullptr;
}

// Places a new object at the band's top left corner with a default size for its class, then leaves
// moving and sizing to the user. Throws when there is no band, so it has to be called through
// guarded().
void DesignerWindow::insertObject(const QString& className)
{
    Band* band = targetBand();
    if (!band)
        throw DesignerError(tr("objects go on a band: add a band first"));
    // The size for memos and for other classes not named below: 30 by 5 mm.
    QSizeF size(units::mmToPx(30), units::mmToPx(5));
    if (className == QLatin1String("TfrxCheckBoxView"))
        size = QSizeF(units::mmToPx(5), units::mmToPx(5));
    else if (className == QLatin1String("TfrxLineView"))
        size = QSizeF(units::mmToPx(30), 0);
    else if (className == QLatin1String("TfrxShapeView"))
        size = QSizeF(units::mmToPx(20), units::mmToPx(10));
    // The height is cut to the band's, so the new object does not reach below it: a shape of 10 mm
    // on a band of 6 mm becomes 6 mm high. The width is not limited.
    size.setHeight(std::min(size.height(), band->height()));
    View* v = doc_.addObject(className, band, QRectF(QPointF(0, 0), size));
    // A line is an object without height, so the top side of its frame is switched on for it. This
    // is a second edit after the insert and forms an undo step of its own.
    if (className == QLatin1String("TfrxLineView"))
        doc_.editObjects(tr("line frame"), {v}, [](ReportComponent& c) {
            static_cast<View&>(c).setFrameSides(FrameTop);
        });
}

void DesignerWindow::insertPicture()
{
    Band* band = targetBand();
    if (!band)
        throw DesignerError(tr("objects go on a band: add a band first"));
    // The application's file chooser takes precedence when it is set; otherwise the designer shows
    // its own. Both give an empty path on cancel.
    const QString path = dialogs_.chooseFile
                             ? dialogs_.chooseFile(tr("Picture"), tr("Pictures (*.png *.jpg *.jpeg *.bmp)"), false)
                             : chooseFileName(this, tr("Picture"), tr("Pictures (*.png *.jpg *.jpeg *.bmp)"),
                                              FileDialogMode::Open);
    if (path.isEmpty())
        return;
    // 30 by 20 mm, or lower on a band of less than 20 mm. The picture's own proportions are not
    // looked at here.
    doc_.addPictureFromFile(band, QRectF(0, 0, units::mmToPx(30), std::min(units::mmToPx(20), band->height())), path);
}

// With nothing selected the clipboard is left as it is. The plain text beside the private format
// lets a fragment be pasted into a text editor, and the clipboard takes ownership of the mime
// object.
void DesignerWindow::copy()
{
    if (doc_.selection().empty())
        return;
    auto* mime = new QMimeData;
    const QByteArray bytes = doc_.copy(doc_.selection());
    mime->setData(QLatin1String(fragmentMime), bytes);
    mime->setText(QString::fromUtf8(bytes));
    QApplication::clipboard()->setMimeData(mime);
}

void DesignerWindow::cut()
{
    // Copying comes first, as the objects must still be selected and in the layout when the
    // fragment is written.
    copy();
    doc_.deleteObjects(doc_.selection());
}

void DesignerWindow::paste()
{
    const QMimeData* mime = QApplication::clipboard()->mimeData();
    if (!mime)
        return;
    QByteArray bytes = mime->data(QLatin1String(fragmentMime));
    // Without the private format the clipboard's text is tried, so a fragment kept or edited as
    // text can be pasted back. Blank content is ignored instead of being handed on for parsing.
    if (bytes.isEmpty())
        bytes = mime->text().toUtf8();
    if (bytes.trimmed().isEmpty())
        return;
    doc_.paste(bytes, canvas_->page(), targetBand());
}

void DesignerWindow::editMemo(ReportComponent* c)
{
    auto* memo = dynamic_cast<MemoView*>(c);
    if (!memo)
        return;
    MemoEditor editor(report_, check_, dialogs_.fieldNames, memo->text(), this);
    // Cancelling or leaving the text as it was makes no edit, so no empty step lands on the undo
    // stack.
    if (editor.exec() != QDialog::Accepted || editor.text() == memo->text())
        return;
    const QString text = editor.text();
    // Reached from a double click on the canvas and not from an action, so the edit carries its
    // own guard against a refusal.
    guarded([&] { doc_.editObjects(tr("edit memo"), {memo}, [&](ReportComponent&) { memo->setText(text); }); });
}

void DesignerWindow::editScript()
{
    ScriptEditor editor(report_.scriptText(), this);
    if (editor.exec() != QDialog::Accepted || editor.script() == report_.scriptText())
        return;
    doc_.setScript(editor.script());
}

// Replaces the previous findings and lists them. Each row keeps its index into problems_, which is
// how a click leads back to the object, so the list and the vector must be refilled together.
void DesignerWindow::runCheck()
{
    problems_ = check_.run(report_);
    QListWidget* list = checkPanel();
    list->clear();
    for (size_t i = 0; i < problems_.size(); ++i) {
        auto* item = new QListWidgetItem(problems_[i].toLine(), list);
        item->setData(Qt::UserRole, int(i));
    }
    // This row has no index stored, so a click on it reads as 0; problems_ is empty then, and
    // selectProblem() refuses the index.
    if (problems_.empty())
        new QListWidgetItem(tr("no problems"), list);
}

// Makes the list on first use and puts it in the splitter in place of the empty panel. Later calls
// return the same list.
QListWidget* DesignerWindow::checkPanel()
{
    if (checkList_)
        return checkList_;
    checkList_ = new QListWidget;
    checkList_->setObjectName(QStringLiteral("CheckPanel"));
    checkList_->setMaximumHeight(checkPanelHeight);
    connect(checkList_, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { selectProblem(item->data(Qt::UserRole).toInt()); });
    connect(checkList_, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { selectProblem(item->data(Qt::UserRole).toInt()); });
    styleView(checkList_);
    // replaceWidget() hands back the panel it took out, without a parent, so it has to be deleted
    // here.
    delete middle_->replaceWidget(middle_->indexOf(checkHolder_), checkList_);
    checkHolder_ = checkList_;
    return checkList_;
}

// A style set on a widget does not pass to its children, so both scroll bars get it separately.
// Without a bar style for the application's style the view keeps its usual look.
void DesignerWindow::styleView(QAbstractScrollArea* area)
{
    if (!barStyle_)
        return;
    area->setStyle(barStyle_); // its frame
    area->verticalScrollBar()->setStyle(barStyle_);
    area->horizontalScrollBar()->setStyle(barStyle_);
}

void DesignerWindow::selectProblem(int index)
{
    if (index < 0 || index >= int(problems_.size()))
        return;
    const DesignProblem& p = problems_[size_t(index)];
    // Findings hold const pointers because the check reads the report only, while the selection
    // takes objects that can be edited.
    auto* c = const_cast<ReportComponent*>(p.object);
    // The layout may have been edited since the check ran, so the object is looked up in the
    // report's tree before it is used. A finding whose object has gone is ignored.
    if (!c || !doc_.contains(c))
        return;
    // A script problem names the report itself as its object, so it opens the script instead of
    // selecting anything. Other objects are selected, which also turns to their page through
    // onSelectionChanged.
    if (c == &report_) {
        editScript();
        return;
    }
    doc_.select({c});
}

bool DesignerWindow::saveAs()
{
    const QString ext = doc_.settings().fileExtension;
    const QString filter = tr("Layouts (*.%1)").arg(ext);
    QString path = dialogs_.chooseFile ? dialogs_.chooseFile(tr("Save layout"), filter, true)
                                       : chooseFileName(this, tr("Save layout"), filter, FileDialogMode::Save, filePath_);
    if (path.isEmpty())
        return false;
    // The extension is added to a name without one: "invoice" becomes "invoice.fr3" with the
    // default settings, while "invoice.v2" already counts as having a suffix and stays as typed.
    if (QFileInfo(path).suffix().isEmpty())
        path += QLatin1Char('.') + ext;
    // Set before save() is called, as save() would come back here while the path is empty.
    filePath_ = path;
    return save();
}

// Returns whether the file was written; false covers a cancelled name as well. It catches failures
// itself, and not through guarded(), so that the message can name the file and the caller gets its
// answer.
bool DesignerWindow::save()
{
    if (filePath_.isEmpty())
        return saveAs();
    try {
        LayoutWriter().writeFile(report_, filePath_);
    } catch (const std::exception& e) {
        error(tr("The layout was not saved to %1: %2").arg(filePath_, QString::fromUtf8(e.what())));
        return false;
    }
    // modified_ stays as it is: it tells whether the layout was changed in this window, not
    // whether there are changes still to be saved.
    updateStatus();
    return true;
}

void DesignerWindow::open()
{
    const QString filter = tr("Layouts (*.%1)").arg(doc_.settings().fileExtension);
    const QString path = dialogs_.chooseFile ? dialogs_.chooseFile(tr("Open layout"), filter, false)
                                             : chooseFileName(this, tr("Open layout"), filter, FileDialogMode::Open);
    if (path.isEmpty())
        return;
    // Read into a scratch report first: a file that does not load leaves the layout on screen.
    LayoutReader reader;
    {
        Report probe;
        reader.readFile(path, probe);
    }
    // The read below replaces the report's objects, so the selection lets go of them first. A
    // failure while reading the scratch report throws before this line, with selection, path and
    // layout untouched.
    doc_.clearSelection();
    reader.readFile(path, report_);
    filePath_ = path;
    layoutReplaced();
}

void DesignerWindow::newReport()
{
    doc_.clearSelection();
    doc_.settings().applyToNewReport(report_);
    // Without a path the next save asks for a name instead of writing over the file of the
    // previous layout.
    filePath_.clear();
    layoutReplaced();
}

// Prepares the report as it stands in the designer, unsaved edits included. The datasets have to
// be bound before prepare() runs. The result is moved into the preview window, which outlives this
// call: show() returns at once and the window deletes itself on closing.
void DesignerWindow::preview()
{
    ReportPreparer preparer(report_);
    if (dialogs_.bindPreview)
        dialogs_.bindPreview(preparer);
    PreparedReport prepared = preparer.prepare();
    auto* window = new PreviewWindow(std::move(prepared), this);
    window->setWindowFlag(Qt::Window, true);
    window->setAttribute(Qt::WA_DeleteOnClose);
    // Blocks the designer while the preview is open, although this method has already returned.
    window->setWindowModality(Qt::ApplicationModal);
    window->applyOptions(report_);
    window->onError = [this](const QString& t) { error(t); };
    if (dialogs_.chooseFile)
        window->askFileName = dialogs_.chooseFile;
    if (dialogs_.askMail && dialogs_.mailServer)
        window->setMailHooks({dialogs_.askMail, dialogs_.mailServer});
    window->show();
}

void DesignerWindow::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Show events come again when a hidden window is shown once more; the steps below belong to
    // the first time.
    if (shownOnce_)
        return;
    shownOnce_ = true;
    canvas_->setFocus();
    // A scripted session looks at a complete page: the pictures still decoding are waited for.
    if (dialogs_.onShown)
        QTimer::singleShot(0, this, [this] {
            canvas_->finishPictures();
            guarded([this] { dialogs_.onShown(*this); });
        });
}

// Accepting, rejecting and closing the dialog all end here.
void DesignerWindow::done(int result)
{
    // The check runs on the way out and says what it found; closing goes ahead regardless.
    guarded([this] { runCheck(); });
    if (!problems_.empty()) {
        QStringList lines;
        for (const DesignProblem& p : problems_)
            lines << p.toLine();
        const QString text = tr("The layout has %n problem(s):", nullptr, int(problems_.size())) + QStringLiteral("\n") +
                             lines.join(QLatin1Char('\n'));
        if (dialogs_.showMessage)
            dialogs_.showMessage(text);
        else
            QMessageBox::information(this, windowTitle(), text);
    }
    QDialog::done(result);
}

} // namespace vgn::report
