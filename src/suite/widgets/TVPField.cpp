// The lookup button.
#include "suite/widgets/TVPField.h"

#include "suite/core/ApplicationObject.h"
#include "suite/core/UserAction.h"

#include <stdexcept>

namespace vgn::suite {

TVPField::TVPField(QWidget* parent, const QString& name) : QToolButton(parent)
{
    setObjectName(name);
    setText(QStringLiteral("..."));
    setToolTip(QStringLiteral("Buscar"));
    // A press of the button goes through Click(), so code that calls Click() itself gets the same
    // check for a handler and the same runUserAction wrapper.
    connect(this, &QToolButton::clicked, this, [this] { Click(); });
}

void TVPField::Click()
{
    if (!onClick)
        return;
    runUserAction([&] { onClick(*this); });
}

} // namespace vgn::suite
