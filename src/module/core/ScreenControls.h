// The narrow interface through which the data modules reach the template screen's
// controls. The screen implements it; tests implement it without widgets. Add methods
// here when a rule needs another control, never widgets themselves.
#pragma once

#include <QString>

namespace vgn::data {
class SDCOMConnection;
class SClientDataSet;
} // namespace vgn::data

namespace vgn::suite {
class TVMDBQbe;
}

namespace vgn::module {

class ScreenControls
{
public:
    virtual ~ScreenControls() = default;

    // Login values as the screen offers them (CodUsua: the login user code).
    virtual QString CodUsua() const = 0;
    virtual QString NomProg() const = 0;
    virtual data::SDCOMConnection* DCOMCnction() const = 0;
    // The master form's company list (COD_EMPR, NOM_EMPR, ...), source of DtfNmbEmpresa.
    virtual data::SClientDataSet* CdsGnEmpre() const = 0;

    // The query-design tab TbsSQLQbe ("Diseño de Consulta") of PageControl2.
    virtual void setQueryDesignTabVisible(bool visible) = 0;
    virtual bool isQueryDesignTabVisible() const = 0;
    virtual void activateQueryDesignTab() = 0; // TbsSQLQbe becomes PageControl2's active page

    // The page control PgCDatos with its tabs Campos and SQL.
    virtual void activateFieldsPage() = 0;
    virtual void activateSqlPage() = 0;
    virtual bool isFieldsPageVisible() const = 0;
    virtual bool isSqlPageVisible() const = 0;

    // The query-by-example button VmDBQbeSQL of the SQL page.
    virtual suite::TVMDBQbe& VmDBQbeSQL() = 0;
    // The enabled state of VmDBQbeSQL, for the data modules that do not know the button's
    // class (the screen forwards it to VmDBQbeSQL().setEnabled).
    virtual void setQueryButtonEnabled(bool enabled) = 0;

    // The read-only statement memo memoSql of the SQL page.
    virtual QString memoSqlText() const = 0;
    virtual void setMemoSqlText(const QString& text) = 0;

    // The hourglass cursor while a long operation talks to the server.
    virtual void setBusyCursor(bool busy) = 0;
};

} // namespace vgn::module
