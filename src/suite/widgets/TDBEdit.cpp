// The data-aware edit. A value that cannot be converted yet (a sign alone in a number
// field) stays in the edit until the person leaves it; then the field's error is shown.
#include "suite/widgets/TDBEdit.h"

#include "data/Field.h"
#include "data/SClientDataSet.h"
#include "suite/core/ApplicationObject.h"
#include "suite/core/UserAction.h"

#include <stdexcept>

namespace vgn::suite {

TDBEdit::TDBEdit(QWidget* parent, const QString& name) : QLineEdit(parent), link_([this] { refresh(); })
{
    setObjectName(name);
    connect(this, &QLineEdit::textEdited, this, &TDBEdit::onTextEdited);
    connect(this, &QLineEdit::editingFinished, this, &TDBEdit::onEditingFinished);
    refresh();
}

QColor TDBEdit::color() const { return palette().color(QPalette::Base); }

void TDBEdit::setColor(const QColor& color)
{
    QPalette p = palette();
    p.setColor(QPalette::Base, color);
    setPalette(p);
}

void TDBEdit::refresh()
{
    if (pending_ && link_.isEditing())
        return; // keep what the person is typing
    pending_ = false;
    refreshing_ = true;
    const data::Field* f = link_.field();
    setText(f ? f->asString() : QString());
    // Only text has a length to stop at: a number's size is its storage, not its digits.
    const bool text = f && (f->dataType() == data::ColumnType::String || f->dataType() == data::ColumnType::FixedChar);
    if (text && f->size() > 0)
        setMaxLength(f->size());
    else
        setMaxLength(32767);
    refreshing_ = false;
}

void TDBEdit::updateRecord()
{
    if (!pending_)
        return;
    data::Field* f = link_.field();
    if (!f || !link_.isEditing())
        return;
    const QString typed = text();
    f->setValue(typed.isEmpty() ? QVariant() : QVariant(typed));
    pending_ = false;
}

void TDBEdit::onTextEdited(const QString& text)
{
    if (refreshing_)
        return;
    bool editing = false;
    const bool started = runUserAction([&] {
        // Set before the edit starts: the dataset's change of state repaints the controls,
        // and the edit must keep what was typed rather than show the field again.
        pending_ = true;
        editing = link_.beginChange(autoEdit_);
    });
    if (!started || !editing) {
        pending_ = false;
        refresh();
        return;
    }
    try {
        link_.field()->setValue(text.isEmpty() ? QVariant() : QVariant(text));
        pending_ = false;
    } catch (const std::exception&) {
        // Not a value yet (a lone sign, half a date): wait for the end of the typing.
    }
}

void TDBEdit::onEditingFinished()
{
    runUserAction([&] { updateRecord(); });
}

} // namespace vgn::suite
