// The query-by-example button.
#include "suite/widgets/TVMDBQbeButton.h"

#include "data/Field.h"
#include "data/SClientDataSet.h"
#include "suite/core/ApplicationObject.h"
#include "suite/core/UserAction.h"
#include "suite/widgets/TVMDBQbeDialog.h"

#include <stdexcept>

namespace vgn::suite {

// Joins a tool button to a TVMDBQbe core. A click goes through clickButton to the core's click;
// when the core asks for criteria, runDialog collects them, and the core's enabled state is copied
// onto the button. The criteria of an accepted dialog stay in last_ and fill the rows of the next
// one.
TVMDBQbeButton::TVMDBQbeButton(QWidget* parent, const QString& name)
    : QToolButton(parent), core_(new TVMDBQbe(this, name))
{
    setObjectName(name);
    setText(QStringLiteral("QBE"));
    setToolTip(QStringLiteral("Query By Example"));
    core_->criteriaProvider = [this](TVMDBQbe&, QList<QbeCriterion>& criteria) { return runDialog(criteria); };
    core_->onEnabledChanged = [this](TVMDBQbe&, bool enabled) { QToolButton::setEnabled(enabled); };
    connect(this, &QToolButton::clicked, this, [this] { clickButton(); });
}

bool TVMDBQbeButton::clickButton()
{
    bool clicked = false;
    // The result stays false when the core's click throws, since the assignment is then never
    // reached.
    runUserAction([&] { clicked = core_->click(); });
    return clicked;
}

bool TVMDBQbeButton::runDialog(QList<QbeCriterion>& criteria)
{
    TVMDBQbeDialog dialog(window());
    QStringList labels;
    const QStringList names = core_->criteriaFields();
    for (const QString& n : names) {
        const data::Field* f = core_->dataset() ? core_->dataset()->findField(n) : nullptr;
        labels << (f ? f->displayLabel() : n);
    }
    dialog.setFields(names, labels);
    dialog.checkCriteria = [this](const QList<QbeCriterion>& given) { core_->checkCriteria(given); };
    dialog.setUpperCase(core_->SQLUpperCase());
    for (const QbeCriterion& c : last_)
        dialog.addRow(c.field, c.op, c.value.toString());
    if (dialog.rowCount() == 0)
        dialog.addRow();
    const int result = execDialog ? execDialog(dialog) : dialog.exec();
    if (result != QDialog::Accepted)
        return false;
    // Nothing is kept before this point: a cancelled dialog returns above and leaves criteria,
    // last_ and the core's upper-case option as they were.
    core_->setSQLUpperCase(dialog.upperCase());
    criteria = dialog.criteria();
    last_ = criteria;
    return true;
}

} // namespace vgn::suite
