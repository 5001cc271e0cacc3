// A started module over a fresh demo database (SQLite or PostgreSQL, by the test's global
// row): the real screen and picker, found by their given names, with people's answers
// scripted through the dialog door.
#pragma once

#include "TestDatabase.h"

#include "data/SClientDataSet.h"
#include "module/core/DGnPplad.h"
#include "module/core/ModuleReferences.h"
#include "module/library/CGnPplad.h"
#include "module/library/DLLUFORM.h"
#include "module/library/UGnPplad.h"
#include "suite/core/ApplicationObject.h"
#include "suite/core/DialogService.h"
#include "suite/core/Ugnnorma.h"

#include <QTest>
#include <memory>

namespace vgn::testing {

class ScreenFixture
{
public:
    // Seeds the demo, runs `prepare` on the database, then starts the module for company 1.
    explicit ScreenFixture(const QString& backend, const std::function<void(TestDatabase&)>& prepare = {})
        : db_(backend)
    {
        db_.seedDemo();
        if (prepare)
            prepare(db_);
        auto scripted = std::make_unique<suite::ScriptedDialogService>();
        dialogs_ = scripted.get();
        suite::ApplicationObject::instance().setDialogs(std::move(scripted));
        const server::ConnectionParams& p = db_.params();
        module::LoginValues login;
        if (p.dialect == server::Dialect::PostgreSQL) {
            login.protocolo = QStringLiteral("PGSQL");
            login.servidor = p.port > 0 ? p.host + QLatin1Char(':') + QString::number(p.port) : p.host;
            login.usuario = p.user;
            login.clave = p.password;
        } else {
            login.protocolo = QStringLiteral("SQLITE");
            login.usuario = QStringLiteral("ADMIN");
        }
        login.aliasCnx = p.database;
        login.empresa = QStringLiteral("1");
        login.versionFecha = QStringLiteral("26.0;01/01/2026");
        module::startModule(login);
        // The application's user code is ADMIN on both databases, whatever role the
        // PostgreSQL server is logged in with.
        suite::gStCodiUsua = QStringLiteral("ADMIN");
    }
    ~ScreenFixture() { module::unloadModule(); }

    module::TFrmGnPplad& screen() const { return *module::FrmGnPplad; }
    module::TCaptura& picker() const { return *module::Captura; }
    module::TDtmGnPplad& pplad() const { return *module::DtmGnPplad; }
    data::SClientDataSet& plantillas() const { return *module::DtmGnPplad->QryGnPplad; }
    suite::ScriptedDialogService& dialogs() const { return *dialogs_; }
    TestDatabase& db() { return db_; }

    template <typename T>
    T* find(const char* name) const
    {
        T* w = screen().findChild<T*>(QString::fromLatin1(name));
        if (!w)
            qFatal("no control %s", name);
        return w;
    }
    // Makes the template with this code current.
    void show(int code) const
    {
        if (!plantillas().locate(QStringLiteral("COD_PPLA"), code))
            qFatal("no template %d", code);
    }

private:
    TestDatabase db_;
    suite::ScriptedDialogService* dialogs_ = nullptr;
};

} // namespace vgn::testing
