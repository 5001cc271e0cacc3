// Walks the tree through Qt's own widget classes only, so the host needs nothing of the
// module's headers: data-aware controls derive from the line edit, check box, combo box,
// text edit, label, table and tree views and are described as those.
#include "host/WidgetDump.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSaveFile>
#include <QTabWidget>
#include <QTextEdit>
#include <QWidget>

namespace vgn::host {
namespace {

// Turns a widget and its descendants into nested JSON objects and saves them to a file.
// dumpWidgetTree records what every widget has, lets describeState add the keys that suit the
// widget's kind, and then calls itself for the children. writeWidgetTree serialises the finished
// tree. The widgets are only read, but as with all QWidget access this must happen on the GUI
// thread.
void describeState(const QWidget& w, QJsonObject& out)
{
    if (const auto* edit = qobject_cast<const QLineEdit*>(&w)) {
        out[QStringLiteral("text")] = edit->text();
        out[QStringLiteral("readOnly")] = edit->isReadOnly();
        // The background colour as #rrggbb, so a change of field colour shows up in the dump.
        out[QStringLiteral("base")] = edit->palette().color(QPalette::Base).name();
    } else if (const auto* plain = qobject_cast<const QPlainTextEdit*>(&w)) {
        out[QStringLiteral("text")] = plain->toPlainText();
    } else if (const auto* rich = qobject_cast<const QTextEdit*>(&w)) {
        out[QStringLiteral("text")] = rich->toPlainText();
    } else if (const auto* combo = qobject_cast<const QComboBox*>(&w)) {
        out[QStringLiteral("value")] = combo->currentText();
        // The index is -1 when nothing is selected; in an editable combo box the text above may be
        // typed and match no item.
        out[QStringLiteral("currentIndex")] = combo->currentIndex();
        out[QStringLiteral("count")] = combo->count();
    } else if (const auto* button = qobject_cast<const QAbstractButton*>(&w)) {
        out[QStringLiteral("text")] = button->text();
        // A plain push button gets no "checked" key, which keeps it apart from a checkable one
        // that is off.
        if (button->isCheckable())
            out[QStringLiteral("checked")] = button->isChecked();
    } else if (const auto* label = qobject_cast<const QLabel*>(&w)) {
        out[QStringLiteral("text")] = label->text();
    } else if (const auto* tabs = qobject_cast<const QTabWidget*>(&w)) {
        out[QStringLiteral("value")] = tabs->tabText(tabs->currentIndex());
        // Hidden tabs are listed too. "page" holds the page's objectName, which links the tab to
        // that widget's own entry deeper in the tree.
        QJsonArray list;
        for (int i = 0; i < tabs->count(); ++i)
            list.append(QJsonObject{{QStringLiteral("text"), tabs->tabText(i)},
                                    {QStringLiteral("visible"), tabs->isTabVisible(i)},
                                    {QStringLiteral("page"), tabs->widget(i)->objectName()}});
        out[QStringLiteral("tabs")] = list;
    } else if (const auto* view = qobject_cast<const QAbstractItemView*>(&w)) {
        if (const QAbstractItemModel* model = view->model()) {
            // Counted at the model's root, so a tree view reports its top-level rows only.
            out[QStringLiteral("rows")] = model->rowCount();
            out[QStringLiteral("columns")] = model->columnCount();
            // Is -1 when the view has no current item.
            out[QStringLiteral("currentRow")] = view->currentIndex().row();
        }
    }
}

} // namespace

QJsonObject dumpWidgetTree(const QWidget& root)
{
    QJsonObject out;
    out[QStringLiteral("objectName")] = root.objectName();
    // The class name comes from the meta-object at run time, so the module's own Q_OBJECT classes
    // appear by name although only Qt types are known here.
    out[QStringLiteral("class")] = QString::fromLatin1(root.metaObject()->className());
    // False also for a widget whose ancestor is hidden, even if it was never hidden itself.
    out[QStringLiteral("visible")] = root.isVisible();
    out[QStringLiteral("enabled")] = root.isEnabled();
    const QRect g = root.geometry();
    out[QStringLiteral("geometry")] = QJsonObject{{QStringLiteral("x"), g.x()},
                                                  {QStringLiteral("y"), g.y()},
                                                  {QStringLiteral("width"), g.width()},
                                                  {QStringLiteral("height"), g.height()}};
    describeState(root, out);
    QJsonArray children;
    // Layouts, actions and other non-widget children are passed over, and so are dialogs and other
    // separate windows that merely have this widget as parent.
    for (const QObject* child : root.children()) {
        if (const auto* w = qobject_cast<const QWidget*>(child); w && !w->isWindow())
            children.append(dumpWidgetTree(*w));
    }
    // A leaf has no "children" key rather than an empty array.
    if (!children.isEmpty())
        out[QStringLiteral("children")] = children;
    return out;
}

bool writeWidgetTree(const QWidget& root, const QString& fileName, QString* error)
{
    // Written whole or not at all: a reader never sees half a tree.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    // The result need not be tested here: QSaveFile remembers a failed write and commit then
    // returns false.
    file.write(QJsonDocument(dumpWidgetTree(root)).toJson(QJsonDocument::Indented));
    // Only commit puts the new content under fileName; until then an existing file there keeps its
    // old content.
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace vgn::host
