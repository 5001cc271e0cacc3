// The zoom of the page as a percentage the user types or picks from a short list. A line edit
// with the list behind an arrow in its right end: an editable combo box builds a completer, a
// list model and a line edit, several times what this field costs to build.
#pragma once

#include <QLineEdit>

class QMenu;

namespace vgn::report {

class ZoomField : public QLineEdit
{
    Q_OBJECT
public:
    explicit ZoomField(QWidget* parent = nullptr);

    // Shows a zoom (1.0 is 100%) without asking for it.
    void showZoom(double zoom);
    // The zooms offered in the list, in percent.
    static QList<int> presets() { return {50, 75, 100, 150, 200}; }
    // The list as it pops up from the arrow; made when first asked for.
    QMenu* presetMenu();

signals:
    // The user typed a zoom and pressed Enter or left the field, or picked one from the list.
    void zoomRequested(double zoom);

private:
    void applyTyped();

    QMenu* menu_ = nullptr;
    QString shown_;
};

} // namespace vgn::report
