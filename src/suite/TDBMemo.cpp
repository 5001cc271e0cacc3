// The data-aware memo.
#include "suite/TDBMemo.h"

#include "data/Field.h"
#include "suite/ApplicationObject.h"

#include <stdexcept>

namespace vgn::suite {

TDBMemo::TDBMemo(QWidget* parent, const QString& name) : QPlainTextEdit(parent), link_([this] { refresh(); })
{
    setObjectName(name);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    connect(this, &QPlainTextEdit::textChanged, this, &TDBMemo::onTextChanged);
}

void TDBMemo::refresh()
{
    const data::Field* f = link_.field();
    const QString value = f ? f->asString() : QString();
    // Equal text is left alone, because setPlainText would reset the cursor and the undo history.
    if (value == toPlainText())
        return;
    // setPlainText emits textChanged; without the flag, showing a record would count as typing and
    // could put the dataset in edit state.
    refreshing_ = true;
    setPlainText(value);
    refreshing_ = false;
}

void TDBMemo::onTextChanged()
{
    if (refreshing_)
        return;
    try {
        // When the change is refused, the field's text replaces what was typed.
        if (!link_.beginChange(autoEdit_)) {
            refresh();
            return;
        }
        const QString text = toPlainText();
        refreshing_ = true; // the field's change notice must not rewrite the text under the cursor
        link_.field()->setValue(text);
        refreshing_ = false;
    } catch (const std::exception& e) {
        // A throwing setValue skips the reset above; a flag left on could make later typing be
        // ignored.
        refreshing_ = false;
        ApplicationObject::instance().showException(QString::fromUtf8(e.what()));
        refresh();
    }
}

} // namespace vgn::suite
