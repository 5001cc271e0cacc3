// The template screen's report buttons: "Editar Plantilla" and the master frame's print,
// preview and printer set-up controls. Until the layout editing and the list report are
// reachable from here, each says plainly that it is not available rather than doing
// nothing.
#include "module/library/UGnPplad.h"

#include "suite/core/ApplicationObject.h"

namespace vgn::module {

namespace {
void notAvailable(const QString& what)
{
    suite::ShownMessage m;
    m.caption = suite::ApplicationObject::instance().title();
    m.text = QStringLiteral("%1: función no disponible en esta versión.").arg(what);
    m.icon = suite::MessageIcon::Warning;
    m.buttons = suite::MessageButtons::Ok;
    suite::ApplicationObject::instance().dialogs().message(m);
}
} // namespace

void TFrmGnPplad::SpdBtnEdtRepoClick() { notAvailable(QStringLiteral("Editar Plantilla")); }

void TFrmGnPplad::BtnReporteClick(ReportControl sender)
{
    switch (sender) {
    case ReportControl::spbPreview:
    case ReportControl::Imprimir3:
        notAvailable(QStringLiteral("Vista Previa"));
        break;
    case ReportControl::spbReporte:
    case ReportControl::Imprimir1:
        notAvailable(QStringLiteral("Imprimir"));
        break;
    case ReportControl::PrepararPgina1:
        notAvailable(QStringLiteral("Preparar Página"));
        break;
    }
}

} // namespace vgn::module
