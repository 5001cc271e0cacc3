// The dataset navigator.
#include "suite/widgets/TVNavegador.h"

#include "data/SClientDataSet.h"
#include "suite/core/ApplicationObject.h"
#include "suite/core/UserAction.h"

#include <QHBoxLayout>
#include <QStyle>
#include <QToolButton>
#include <stdexcept>

namespace vgn::suite {
namespace {

// Builds a row of tool buttons from one table and keeps them in step with the linked dataset. A
// button press goes through btnClick to run, which performs the dataset action inside
// runUserAction; updateButtons then sets which buttons are enabled. The link calls updateButtons
// too, so moves made elsewhere also reach the buttons.
struct ButtonInfo
{
    NavigateBtn which;
    const char* name;
    const char* text;
    const char* hint;
};

// Gives the buttons' order from left to right and the initial visible set. It must hold every
// NavigateBtn value: updateButtons looks up each one in buttons_ and uses the pointer without a
// null check.
const ButtonInfo kButtons[] = {
    {NavigateBtn::First, "First", "|<", "Primero"},     {NavigateBtn::Prior, "Prior", "<", "Anterior"},
    {NavigateBtn::Next, "Next", ">", "Siguiente"},      {NavigateBtn::Last, "Last", ">|", "Último"},
    {NavigateBtn::Insert, "Insert", "+", "Insertar"},   {NavigateBtn::Delete, "Delete", "-", "Eliminar"},
    {NavigateBtn::Edit, "Edit", "^", "Editar"},         {NavigateBtn::Post, "Post", "\u2713", "Grabar"},
    {NavigateBtn::Cancel, "Cancel", "x", "Cancelar"},   {NavigateBtn::Refresh, "Refresh", "\u21bb", "Refrescar"},
};

} // namespace

TVNavegador::TVNavegador(QWidget* parent, const QString& name) : QWidget(parent), link_([this] { updateButtons(); })
{
    setObjectName(name);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    for (const ButtonInfo& info : kButtons) {
        auto* b = new QToolButton(this);
        // The navigator's own name is the prefix: "Nav" gives "NavFirst", "NavPrior" and so on.
        b->setObjectName(name + QLatin1String(info.name));
        // The texts and hints hold characters beyond ASCII, such as the check mark and "Último",
        // so they are decoded as UTF-8.
        b->setText(QString::fromUtf8(info.text));
        b->setToolTip(QString::fromUtf8(info.hint));
        b->setMinimumWidth(24);
        const NavigateBtn which = info.which;
        connect(b, &QToolButton::clicked, this, [this, which] { btnClick(which); });
        layout->addWidget(b);
        buttons_.insert(info.which, b);
        visible_.append(info.which);
    }
    layout->addStretch();
    // Runs only after the loop, when every button it looks up exists.
    updateButtons();
}

void TVNavegador::setVisibleButtons(const QList<NavigateBtn>& buttons)
{
    // The list is kept as given, but its order does not move the buttons; they stay in the order
    // of kButtons.
    visible_ = buttons;
    for (auto it = buttons_.begin(); it != buttons_.end(); ++it)
        it.value()->setVisible(buttons.contains(it.key()));
}

void TVNavegador::updateButtons()
{
    // Without a dataset, or with an inactive one, every flag below is false and all the buttons
    // are disabled.
    data::SClientDataSet* ds = link_.dataSet();
    const bool active = ds && ds->isActive();
    const bool editing = active && ds->isEditing();
    const bool browse = active && !editing;
    const bool rows = active && !ds->isEmpty();
    // By the row number, not by bof/eof: the dataset tells its links of a move before it
    // sets those flags, so they still describe the previous row here.
    const bool back = rows && ds->recNo() > 1;
    // With five rows, row 1 allows only next and last, row 5 only first and prior, and row 3 all
    // four. A single row allows none of them.
    const bool ahead = rows && ds->recNo() < ds->recordCount();
    buttons_[NavigateBtn::First]->setEnabled(browse && back);
    buttons_[NavigateBtn::Prior]->setEnabled(browse && back);
    buttons_[NavigateBtn::Next]->setEnabled(browse && ahead);
    buttons_[NavigateBtn::Last]->setEnabled(browse && ahead);
    buttons_[NavigateBtn::Insert]->setEnabled(browse);
    buttons_[NavigateBtn::Delete]->setEnabled(browse && rows);
    buttons_[NavigateBtn::Edit]->setEnabled(browse && rows);
    buttons_[NavigateBtn::Post]->setEnabled(editing);
    buttons_[NavigateBtn::Cancel]->setEnabled(editing);
    buttons_[NavigateBtn::Refresh]->setEnabled(browse);
}

// The signal follows the action and the button update, and it is sent even when the person
// declined the delete, so a listener cannot take it as proof that the action was done.
void TVNavegador::btnClick(NavigateBtn which)
{
    runUserAction([&] { run(which); });
    updateButtons();
    emit clicked(which);
}

void TVNavegador::run(NavigateBtn which)
{
    data::SClientDataSet* ds = link_.dataSet();
    // Needed because btnClick can be called directly, whatever the state of the button.
    if (!ds || !ds->isActive())
        return;
    switch (which) {
    case NavigateBtn::First: ds->first(); break;
    case NavigateBtn::Prior: ds->prior(); break;
    case NavigateBtn::Next: ds->next(); break;
    case NavigateBtn::Last: ds->last(); break;
    case NavigateBtn::Insert: ds->insert(); break;
    case NavigateBtn::Edit: ds->edit(); break;
    case NavigateBtn::Post: ds->post(); break;
    case NavigateBtn::Cancel: ds->cancel(); break;
    case NavigateBtn::Refresh: ds->refresh(); break;
    case NavigateBtn::Delete:
        if (confirmDelete_) {
            ApplicationObject& app = ApplicationObject::instance();
            const Answer a = app.dialogs().message(
                {app.title(), QStringLiteral("¿Borrar el registro?"), MessageIcon::Question, MessageButtons::YesNo});
            // Any answer other than Yes keeps the record.
            if (a != Answer::Yes)
                return;
        }
        ds->deleteRecord();
        break;
    }
}

} // namespace vgn::suite
