// The designer window: menus and tool bar, the data tree, the page canvas with rulers and page
// tabs, the object inspector and the check panel. It is a dialog of its own, so the caller can
// run it modally; closing it runs the design-time check and reports what it finds, but never
// refuses to close.
#pragma once

#include "report/check/DesignCheck.h"
#include "report/designer/DesignDocument.h"
#include "report/designer/DesignerDialogs.h"

#include <QDialog>
#include <QHash>

class QAbstractScrollArea;
class QAction;
class QLabel;
class QListWidget;
class QMenu;
class QScrollArea;
class QSplitter;
class QTabBar;

namespace vgn::report {

class DataTree;
class ObjectInspector;
class PageCanvas;
class Report;
class Ruler;
class ScrollBarStyle;
class ToolStrip;
class ZoomField;

class DesignerWindow : public QDialog
{
    Q_OBJECT
public:
    DesignerWindow(Report& report, const DesignerSettings& settings, const DesignerDialogs& dialogs,
                   QWidget* parent = nullptr);
    ~DesignerWindow() override;

    DesignDocument& document() { return doc_; }
    PageCanvas* canvas() const { return canvas_; }
    ObjectInspector* inspector() const { return inspector_; }
    DataTree* dataTree() const { return tree_; }
    // The list of the last check's problems (made when first asked for).
    QListWidget* checkPanel();
    QTabBar* pageTabs() const { return pageTabs_; }
    // Actions by object name ("actUndo", "actBand_TfrxMasterData", "actInsertMemo" ...).
    QAction* action(const QString& name) const;
    const std::vector<DesignProblem>& problems() const { return problems_; }
    QString filePath() const { return filePath_; }
    void setFilePath(const QString& path) { filePath_ = path; }
    bool isModified() const { return modified_; }

    // The user's commands, also reachable through the actions.
    void runCheck();
    bool save();
    bool saveAs();
    void open();
    void newReport();
    void preview();
    void editScript();
    void editMemo(ReportComponent* memo);
    void copy();
    void cut();
    void paste();
    void insertObject(const QString& className);
    void insertPicture();
    void showPage(int index);

    void done(int result) override;

protected:
    void showEvent(QShowEvent*) override;

private:
    void buildActions();
    void buildLayout();
    QAction* addAction(QMenu* menu, const QString& name, const QString& text, const QKeySequence& key,
                       const std::function<void()>& run);
    // Menus take their entries when first opened: the actions (and their shortcuts) exist from
    // the start, but laying out menus nobody has opened is left until somebody does.
    void addSeparator(QMenu* menu);
    QMenu* addSubmenu(QMenu* menu, const QString& title);
    void fillMenu(QMenu* menu);
    void guarded(const std::function<void()>& action);
    void error(const QString& text);
    void layoutReplaced();
    void refreshAll();
    // Page tabs follow the report's pages (pages come and go with edits, undo and redo).
    void syncPageTabs();
    void updateStatus();
    Band* targetBand() const;
    void selectProblem(int index);
    void styleView(QAbstractScrollArea* area);

    Report& report_;
    DesignerDialogs dialogs_;
    DesignDocument doc_;
    DesignCheck check_;
    PageCanvas* canvas_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    Ruler* hRuler_ = nullptr;
    Ruler* vRuler_ = nullptr;
    ObjectInspector* inspector_ = nullptr;
    DataTree* tree_ = nullptr;
    QListWidget* checkList_ = nullptr;
    QWidget* checkHolder_ = nullptr; // what the check panel's place holds: the list, or the empty panel before it
    QSplitter* middle_ = nullptr;
    ScrollBarStyle* barStyle_ = nullptr;
    static constexpr int checkPanelHeight = 130;
    QTabBar* pageTabs_ = nullptr;
    ZoomField* zoomBox_ = nullptr;
    ToolStrip* tools_ = nullptr;
    QLabel* status_ = nullptr;
    QHash<QString, QAction*> actions_;
    QMenu* fileMenu_ = nullptr;
    QMenu* editMenu_ = nullptr;
    QMenu* insertMenu_ = nullptr;
    QMenu* arrangeMenu_ = nullptr;
    QMenu* reportMenu_ = nullptr;
    QMenu* viewMenu_ = nullptr;
    QHash<QMenu*, QList<QAction*>> menuEntries_; // entries of menus not opened yet, in order
    std::vector<DesignProblem> problems_;
    QString filePath_;
    bool modified_ = false;
    bool shownOnce_ = false;
};

} // namespace vgn::report
