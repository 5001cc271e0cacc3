// One person's template screen without widgets: a connection to the application server, the
// companies, the screen stub and the data modules, as the screen wires them. Tests of shared
// use build two or more of these on one database, each with its own connection.
#pragma once

#include "screen_write_fixture.h"
#include "TestDatabase.h"

#include "data/SClientDataSet.h"
#include "data/SDCOMConnection.h"
#include "module/core/DGnPplad.h"
#include "module/core/DGnRelac.h"
#include "module/core/QueryGeneration.h"
#include "suite/core/ApplicationObject.h"
#include "suite/core/DialogService.h"
#include "suite/core/Ugnnorma.h"
#include "suite/core/VirtualStringTree.h"

#include <memory>
#include <stdexcept>

namespace vgn::testing {

// Installs headless dialogs that record what the person is shown; every stack of one
// process shares them, as they share the application object.
inline suite::ScriptedDialogService& installScriptedDialogs()
{
    auto& app = suite::ApplicationObject::instance();
    app.setTag(1);
    app.setTitle(QStringLiteral("Velmor"));
    auto scripted = std::make_unique<suite::ScriptedDialogService>();
    suite::ScriptedDialogService& dialogs = *scripted;
    app.setDialogs(std::move(scripted));
    suite::gStCodiUsua = QStringLiteral("TESTER");
    return dialogs;
}

// Wires the companies, the screen and the data modules on a connection as the screen
// does when it starts: the companies opened, the catalogue tree loaded, the template
// data module bound.
template <class Screen>
void wireTemplateScreen(data::SDCOMConnection& connection, data::SClientDataSet& companies, Screen& screen,
                        module::TDtmGnPplad& dtm, module::TDtmGnRelac& relac, suite::VirtualStringTree& tree,
                        module::QueryGeneration& generation)
{
    companies.setProviderName(QStringLiteral("DtsPFrmGnEmpre"));
    companies.setRemoteServer(&connection);
    companies.open();
    screen.connection = &connection;
    screen.companies = &companies;
    dtm.setScreen(&screen);
    relac.CargarArbol(&connection, &tree, [&generation](QObject* s) { generation.VstGnRelacDblClick(s); });
    dtm.setCatalogueQuery(relac.QryConsGnRelac);
    dtm.bindConnection(&connection);
}

struct ModuleStack
{
    // `shared`: the database's one application server (a test watching its requests);
    // otherwise a connection of its own, as a second user on another machine has.
    ModuleStack(TestDatabase& db, bool shared)
    {
        if (shared)
            connection.attach(db.server());
        else
            connection.open(db.params());
        wireTemplateScreen(connection, companies, screen, dtm, relac, tree, generation);
    }

    // The template list read afresh, on the given template.
    data::SClientDataSet& at(int empr, int ppla)
    {
        data::SClientDataSet& t = *dtm.QryGnPplad;
        if (t.isActive())
            t.refresh();
        else
            t.open();
        if (!t.locate(QStringLiteral("COD_EMPR;COD_PPLA"), QVariantList{empr, ppla}))
            throw std::runtime_error("template not listed");
        return t;
    }

    data::SDCOMConnection connection;
    data::SClientDataSet companies{nullptr, QStringLiteral("CdsGnEmpre")};
    ScreenStub screen;
    module::TDtmGnPplad dtm;
    module::TDtmGnRelac relac;
    suite::VirtualStringTree tree{nullptr, QStringLiteral("VstGnRelac")};
    module::QueryGeneration generation{dtm, relac, screen};
};

} // namespace vgn::testing
