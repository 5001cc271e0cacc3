// The stand-in screen: the list of the current company's templates in the master frame.
#include "module/library/TFrmGnPpladShell.h"

#include "data/SClientDataSet.h"
#include "data/SDataSource.h"
#include "module/core/DGnPplad.h"
#include "module/core/DGnRelac.h"
#include "module/core/ModuleCore.h"
#include "module/core/ModuleReferences.h"
#include "suite/core/TVMDBQbe.h"
#include "suite/widgets/TVMDBQbeButton.h"
#include "suite/widgets/TVNotas.h"
#include "suite/widgets/TVelmorDBgrid.h"
#include "suite/core/Ugnnorma.h"

#include <QApplication>
#include <QCursor>

namespace vgn::module {

// Puts the master form over the template list and registers it with the template data module as
// its screen. The constructor needs no data module; the binding waits for FormCreate, which leaves
// it out when DtmGnPplad is null, so the modules must exist by then. The destructor takes the
// registration back. The user code and program name are read from the suite's globals, and
// FormCreate sets the program name.
TFrmGnPpladShell::TFrmGnPpladShell(QWidget* parent)
    : suite::TfrmFormaMaestro(parent), vmDBQbeSQL_(new suite::TVMDBQbe(this, QStringLiteral("VmDBQbeSQL")))
{
    setObjectName(QStringLiteral("FrmGnPplad"));
    setWindowTitle(QStringLiteral("GESTIÓN GENERAL - Parametrización Plantillas Dinámicas"));
    resize(966, 758);
}

TFrmGnPpladShell::~TFrmGnPpladShell()
{
    // If another screen has registered since, its registration is left in place.
    if (DtmGnPplad && DtmGnPplad->screen() == this)
        DtmGnPplad->setScreen(nullptr);
}

void TFrmGnPpladShell::FormCreate()
{
    suite::gStNombProg = QString::fromLatin1(kProgramName);
    if (DtmGnPplad) {
        // The dataset is bound before the base FormCreate runs, because that call opens the list.
        dtsFrm->setDataSet(DtmGnPplad->QryGnPplad);
        DtmGnPplad->setScreen(this);
        if (DtmGnRelac) {
            DtmGnRelac->QryConsGnRelac->setRemoteServer(suite::TfrmFormaMaestro::DCOMCnction);
            DtmGnPplad->setCatalogueQuery(DtmGnRelac->QryConsGnRelac);
        }
    }
    suite::TVelmorDBgrid* grid = DBGFrm;
    grid->columns().clear();
    grid->addColumn(QStringLiteral("COD_PPLA"));
    grid->addColumn(QStringLiteral("NOM_PPLA")).Width = 350;
    // The reference is finished with before the next addColumn, which may move the stored columns.
    suite::TColumn& flwt = grid->addColumn(QStringLiteral("MAN_FLWT"));
    flwt.PickList = {QStringLiteral("Si"), QStringLiteral("No")};
    suite::TColumn& dqbe = grid->addColumn(QStringLiteral("USA_DQBE"));
    dqbe.PickList = {QStringLiteral("Si"), QStringLiteral("No")};
    dqbe.Width = 64;
    grid->applyColumns();

    suite::TfrmFormaMaestro::FormCreate();

    if (DtmGnPplad) {
        DtmGnPplad->attachTemplateRules();
        BwAsignarRptPreview({DtmGnPplad});
        DBQbe1->SetDataset(DtmGnPplad->QryGnPplad);
        DBQbe1->core().setExcludedFields({QStringLiteral("ACT_USUA"), QStringLiteral("ACT_HORA"),
                                          QStringLiteral("ACT_ESTA"), QStringLiteral("COD_EMPR"),
                                          QStringLiteral("PLA_PPLA")});
        NotasVelmor->setDataSet(DtmGnPplad->QryGnPplad);
        VDatasetLog.setDataSet(DtmGnPplad->SClntGnPplad);
    }
    NotasVelmor->setFormTitle(QStringLiteral("Parametrización Plantillas Dinámicas"));
    NotasVelmor->setFormName(QStringLiteral("FrmGnPplad"));
}

QString TFrmGnPpladShell::CodUsua() const { return suite::gStCodiUsua; }

QString TFrmGnPpladShell::NomProg() const { return suite::gStNombProg; }

void TFrmGnPpladShell::setQueryButtonEnabled(bool enabled) { vmDBQbeSQL_->setEnabled(enabled); }

void TFrmGnPpladShell::setBusyCursor(bool busy)
{
    // Qt stacks override cursors, so each call with true needs its own call with false: two nested
    // waits need two restores.
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

} // namespace vgn::module
