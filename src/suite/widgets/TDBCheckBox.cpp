// The data-aware check box.
#include "suite/widgets/TDBCheckBox.h"

#include "data/Field.h"
#include "data/SClientDataSet.h"
#include "suite/core/ApplicationObject.h"
#include "suite/core/UserAction.h"

#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <stdexcept>

namespace vgn::suite {

TDBCheckBox::TDBCheckBox(const QString& caption, QWidget* parent, const QString& name)
    : QCheckBox(caption, parent), link_([this] { refresh(); })
{
    setObjectName(name);
    // Uses clicked and not toggled, because setChecked() in refresh() also toggles the box and
    // would store the value again.
    connect(this, &QCheckBox::clicked, this, &TDBCheckBox::onClicked);
}

void TDBCheckBox::refresh()
{
    // Storing a value can notify the link and come back here halfway; onClicked() refreshes once
    // it is done.
    if (storing_)
        return;
    const data::Field* f = link_.field();
    const QSignalBlocker block(this);
    // Padding is ignored, so "1  " matches a checked value of "1". A null, a missing field or any
    // other value shows unchecked.
    setChecked(f && !f->isNull() && f->asString().trimmed() == valueChecked_.trimmed());
}

void TDBCheckBox::onClicked(bool checked)
{
    // The box shows the field again whether or not the value was taken.
    runUserAction([&] {
        // Declared before the storing flag, so it runs after that flag is restored, even when
        // setValue() throws.
        const auto shown = qScopeGuard([this] { refresh(); });
        if (link_.beginChange(autoEdit_)) {
            const QScopedValueRollback storing(storing_, true);
            link_.field()->setValue(checked ? valueChecked_ : valueUnchecked_);
        }
    });
    emit clickedAfterStore();
}

} // namespace vgn::suite
