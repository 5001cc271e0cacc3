// The lookup button.
#include "suite/widgets/TVPField.h"

#include "suite/core/ApplicationObject.h"

#include <stdexcept>

namespace vgn::suite {

TVPField::TVPField(QWidget* parent, const QString& name) : QToolButton(parent)
{
    setObjectName(name);
    setText(QStringLiteral("..."));
    setToolTip(QStringLiteral("Buscar"));
    connect(this, &QToolButton::clicked, this, [this] { Click(); });
}

void TVPField::Click()
{
    if (!onClick)
        return;
    try {
        onClick(*this);
    } catch (const std::exception& e) {
        ApplicationObject::instance().showException(QString::fromUtf8(e.what()));
    }
}

} // namespace vgn::suite
