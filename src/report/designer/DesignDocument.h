// The layout being designed, widget-free: the report edited in place, the selection and the
// undo stack. Every edit goes through here as one command, is checked before it is kept (names
// unique and well formed, numbers that read back as numbers) and can be undone; a refused edit
// leaves the layout as it was. Geometry is in layout pixels (96 dpi), as the model stores it.
#pragma once

#include "report/designer/DesignerSettings.h"
#include "report/designer/EditCommand.h"
#include "report/model/Band.h"

#include <QByteArray>
#include <QRectF>
#include <functional>
#include <vector>

namespace vgn::report {

class Report;
class ReportComponent;
class ReportPage;
class View;

enum class AlignMode { Left, Right, Top, Bottom, HorizontalCenter, VerticalCenter };
enum class SizeMode { Width, Height, Both };

class DesignDocument
{
public:
    DesignDocument(Report& report, const DesignerSettings& settings);

    Report& report() { return report_; }
    const DesignerSettings& settings() const { return settings_; }
    UndoStack& undoStack() { return undo_; }

    // Called after every change of the layout (an edit, undo, redo, a load) and of the selection.
    std::function<void()> onChanged;
    std::function<void()> onSelectionChanged;

    const std::vector<ReportComponent*>& selection() const { return selection_; }
    void select(const std::vector<ReportComponent*>& objects);
    void toggleSelected(ReportComponent* object);
    bool isSelected(const ReportComponent* object) const;
    void clearSelection() { select({}); }

    // Edits. Each is one undo step; each throws DesignerError when refused, with nothing changed.
    // Runs mutate on each object and keeps the result as one step when every object still
    // saves and reloads as it stands.
    void editObjects(const QString& text, const std::vector<ReportComponent*>& objects,
                     const std::function<void(ReportComponent&)>& mutate);
    void setProperty(const std::vector<ReportComponent*>& objects, const QString& name, const QString& value);
    void rename(ReportComponent* object, const QString& name);
    // Records attribute sets changed live (a mouse drag) as one step; befores in object order.
    void commitLiveEdit(const QString& text, const std::vector<ReportComponent*>& objects,
                        const std::vector<PropertyList>& befores);
    void moveBy(const std::vector<ReportComponent*>& objects, double dx, double dy);
    void resizeBy(const std::vector<ReportComponent*>& objects, double dw, double dh);

    // A new page with the settings' paper and margins, after the last page.
    ReportPage* addPage();
    // Removes a page with everything on it; the last page stays.
    void deletePage(ReportPage* page);
    Band* addBand(ReportPage* page, BandKind kind);
    // A new object of a view class inside a band, at a rectangle relative to the band.
    View* addObject(const QString& className, Band* band, const QRectF& rect);
    View* addMemo(Band* band, const QRectF& rect, const QString& text);
    // A picture holding the image file's bytes; throws DesignerError when the file is not an image.
    View* addPictureFromFile(Band* band, const QRectF& rect, const QString& path);
    void deleteObjects(const std::vector<ReportComponent*>& objects);

    // The selection as a layout fragment, and pasting one (bands onto the page, objects into the
    // band given, or the first band). Pasted objects get names free in this report.
    QByteArray copy(const std::vector<ReportComponent*>& objects) const;
    std::vector<ReportComponent*> paste(const QByteArray& fragment, ReportPage* page, Band* band);

    void align(const std::vector<ReportComponent*>& objects, AlignMode mode);
    void sameSize(const std::vector<ReportComponent*>& objects, SizeMode mode);
    void bringToFront(const std::vector<ReportComponent*>& objects);
    void sendToBack(const std::vector<ReportComponent*>& objects);

    void setScript(const QString& text);

    void undo();
    void redo();

    // A name of the form PrefixN that no component of the report has.
    QString uniqueName(const QString& prefix) const;
    ReportPage* pageOf(const ReportComponent* c) const;
    // Whether the component is in the report's tree now (not held by an undone insert).
    bool contains(const ReportComponent* c) const;
    // Prunes the selection to what is in the tree and tells the listeners.
    void layoutChanged();
    // What the last change touched (for a repaint of just that); empty means anything may have changed.
    const std::vector<ReportComponent*>& lastTouched() const { return touched_; }
    // Tells the listeners of attribute sets changed live (a drag in progress) on these objects.
    void notifyLiveEdit(const std::vector<ReportComponent*>& objects);

private:
    void push(std::unique_ptr<EditCommand> command);
    void validate(const ReportComponent& c) const;
    void insert(EditCommand& command, ReportComponent* parent, std::unique_ptr<ReportComponent> child, int index = -1);
    void giveFreeNames(ReportComponent& c, QStringList& taken) const;

    Report& report_;
    DesignerSettings settings_;
    UndoStack undo_;
    std::vector<ReportComponent*> selection_;
    std::vector<ReportComponent*> touched_;
};

} // namespace vgn::report
