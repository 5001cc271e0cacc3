// The object inspector: every modelled property of the selected object, edited in place and
// applied at once as an undoable step; with several objects selected an edit goes to all of
// them. Attributes the table does not model are listed after, read-only, as stored.
#pragma once

#include "report/designer/PropertyTable.h"

#include <QTableWidget>
#include <functional>

namespace vgn::report {

class DesignDocument;

class ObjectInspector : public QTableWidget
{
    Q_OBJECT
public:
    explicit ObjectInspector(DesignDocument& document, QWidget* parent = nullptr);

    // Rebuilds the rows from the selection (or the page shown when nothing is selected).
    void refresh();
    // Refreshes once control returns to the event loop: edits arrive from the table's own signals.
    void scheduleRefresh();
    // Does a scheduled refresh now (before the window is first laid out, so it is laid out once).
    void flushRefresh();
    void setFallbackObject(ReportComponent* c) { fallback_ = c; }
    // The table row of a property id ("Left", "Font.Size"), or of a raw attribute; -1 when absent.
    int rowOf(const QString& id) const;
    bool isReadOnlyRow(int row) const;

    std::function<void(const QString&)> onError;

private:
    void apply(int row, const QString& value);
    ReportComponent* shown() const;

    DesignDocument& doc_;
    ReportComponent* fallback_ = nullptr;
    std::vector<PropertyRow> rows_;
    int rawStart_ = 0;
    bool updating_ = false;
    bool refreshPending_ = false;
};

} // namespace vgn::report
