// The data-aware memo.
#include "suite/widgets/TDBMemo.h"

#include "data/Field.h"
#include "suite/core/ApplicationObject.h"
#include "suite/core/UserAction.h"

#include <QScopedValueRollback>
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
    if (typing_)
        return; // the person's text is on its way to the field: keep it and the cursor
    const data::Field* f = link_.field();
    const QString value = f ? f->asString() : QString();
    if (value == toPlainText())
        return;
    refreshing_ = true;
    setPlainText(value);
    refreshing_ = false;
}

void TDBMemo::onTextChanged()
{
    if (refreshing_)
        return;
    bool editing = false;
    const bool stored = runUserAction([&] {
        // Starting the edit repaints the controls; the memo keeps what was typed meanwhile.
        const QScopedValueRollback typing(typing_, true);
        editing = link_.beginChange(autoEdit_);
        if (editing)
            link_.field()->setValue(toPlainText());
    });
    if (!stored || !editing)
        refresh();
}

} // namespace vgn::suite
