// The data-aware memo.
#include "suite/widgets/TDBMemo.h"

#include "data/Field.h"
#include "suite/core/ApplicationObject.h"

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
    try {
        // Starting the edit repaints the controls; the memo keeps what was typed meanwhile.
        typing_ = true;
        const bool editing = link_.beginChange(autoEdit_);
        if (editing)
            link_.field()->setValue(toPlainText());
        typing_ = false;
        if (!editing)
            refresh();
    } catch (const std::exception& e) {
        typing_ = false;
        ApplicationObject::instance().showException(QString::fromUtf8(e.what()));
        refresh();
    }
}

} // namespace vgn::suite
