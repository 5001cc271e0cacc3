// A stand-in for the template screen until it arrives: the master form over the template
// list QryGnPplad of the template data module, serving the data modules' narrow screen
// interface with plain state. The real screen replaces it through the start's factory.
#pragma once

#include "module/core/ScreenControls.h"
#include "suite/widgets/TfrmFormaMaestro.h"

#include <memory>

namespace vgn::module {

class TFrmGnPpladShell : public suite::TfrmFormaMaestro, public ScreenControls
{
    Q_OBJECT
public:
    explicit TFrmGnPpladShell(QWidget* parent = nullptr);
    ~TFrmGnPpladShell() override;

    void FormCreate() override;

    // --- ScreenControls ---------------------------------------------------------------
    QString CodUsua() const override;
    QString NomProg() const override;
    data::SDCOMConnection* DCOMCnction() const override { return suite::TfrmFormaMaestro::DCOMCnction; }
    data::SClientDataSet* CdsGnEmpre() const override { return suite::TfrmFormaMaestro::CdsGnEmpre; }
    void setQueryDesignTabVisible(bool visible) override { queryTab_ = visible; }
    bool isQueryDesignTabVisible() const override { return queryTab_; }
    void activateQueryDesignTab() override {}
    void activateFieldsPage() override { fieldsPage_ = true; }
    void activateSqlPage() override { fieldsPage_ = false; }
    bool isFieldsPageVisible() const override { return fieldsPage_; }
    bool isSqlPageVisible() const override { return !fieldsPage_; }
    suite::TVMDBQbe& VmDBQbeSQL() override { return *vmDBQbeSQL_; }
    void setQueryButtonEnabled(bool enabled) override;
    QString memoSqlText() const override { return memoSql_; }
    void setMemoSqlText(const QString& text) override { memoSql_ = text; }
    void setBusyCursor(bool busy) override;

private:
    suite::TVMDBQbe* vmDBQbeSQL_;
    bool queryTab_ = false;
    bool fieldsPage_ = true;
    QString memoSql_;
};

} // namespace vgn::module
