// The data-aware check box.
#include "suite/widgets/TDBCheckBox.h"

#include "data/Field.h"
#include "data/SClientDataSet.h"
#include "suite/core/ApplicationObject.h"

#include <QSignalBlocker>
#include <stdexcept>

namespace vgn::suite {

TDBCheckBox::TDBCheckBox(const QString& caption, QWidget* parent, const QString& name)
    : QCheckBox(caption, parent), link_([this] { refresh(); })
{
    setObjectName(name);
    connect(this, &QCheckBox::clicked, this, &TDBCheckBox::onClicked);
}

void TDBCheckBox::refresh()
{
    if (storing_)
        return;
    const data::Field* f = link_.field();
    const QSignalBlocker block(this);
    setChecked(f && !f->isNull() && f->asString().trimmed() == valueChecked_.trimmed());
}

void TDBCheckBox::onClicked(bool checked)
{
    try {
        if (link_.beginChange(autoEdit_)) {
            storing_ = true;
            try {
                link_.field()->setValue(checked ? valueChecked_ : valueUnchecked_);
            } catch (...) {
                storing_ = false;
                throw;
            }
            storing_ = false;
        }
        refresh();
    } catch (const std::exception& e) {
        storing_ = false;
        refresh();
        ApplicationObject::instance().showException(QString::fromUtf8(e.what()));
    }
    emit clickedAfterStore();
}

} // namespace vgn::suite
