// The template data module over a seeded demo database, with a recording stand-in for
// the screen (tab visibility, page switches, query-button state), the master form's
// company list and the relations module's catalogue query; requests are counted by name.
#pragma once

#include "TestDatabase.h"

#include "data/SClientDataSet.h"
#include "data/SDCOMConnection.h"
#include "module/core/DGnPplad.h"
#include "module/core/ScreenControls.h"
#include "suite/core/ApplicationObject.h"
#include "suite/core/TVMDBQbe.h"
#include "suite/core/Ugnnorma.h"

#include <QMap>
#include <optional>
#include <stdexcept>

namespace vgn::testing {

// Builds a complete test bench around TDtmGnPplad. FakeScreen answers the module's screen calls
// from plain public members, so a test can both set up what the module reads and look at what it
// wrote. DtmFixture seeds a database, connects the client datasets to it through one connection,
// sets the current company and user, and hands the screen and the catalogue query to the module.
// Tests then move through the template list with at(), act on dtm, and check the database through
// stored(), stages() and graphs(), which bypass the datasets.
class FakeScreen : public module::ScreenControls
{
public:
    QString CodUsua() const override { return suite::gStCodiUsua; }
    QString NomProg() const override { return QStringLiteral("VGnPplad"); }
    data::SDCOMConnection* DCOMCnction() const override { return connection; }
    data::SClientDataSet* CdsGnEmpre() const override { return companies; }

    void setQueryDesignTabVisible(bool visible) override { tabVisible = visible; }
    bool isQueryDesignTabVisible() const override { return tabVisible.value_or(false); }
    void activateQueryDesignTab() override {}
    void activateFieldsPage() override { ++fieldsPageActivations; }
    void activateSqlPage() override {}
    bool isFieldsPageVisible() const override { return fieldsPageActivations > 0; }
    bool isSqlPageVisible() const override { return false; }
    suite::TVMDBQbe& VmDBQbeSQL() override { return queryButton; }
    void setQueryButtonEnabled(bool enabled) override { queryButton.setEnabled(enabled); }
    QString memoSqlText() const override { return {}; }
    void setMemoSqlText(const QString&) override {}
    void setBusyCursor(bool) override {}

    data::SDCOMConnection* connection = nullptr;
    data::SClientDataSet* companies = nullptr;
    // Empty until the module first sets the tab, so a test can tell an untouched tab from a hidden
    // one.
    std::optional<bool> tabVisible;
    int fieldsPageActivations = 0;
    suite::TVMDBQbe queryButton{nullptr, QStringLiteral("VmDBQbeSQL")};
};

struct DtmFixture
{
    explicit DtmFixture(const QString& backend) : db(backend)
    {
        // Seeding comes before the connection is used, because companies.open() further down reads
        // the seeded rows.
        db.seedDemo();
        connection.attach(db.server());
        // Names are counted in upper case, matching count(). The hook is in place before companies
        // is opened, so tests that count call resetCounts() just before the step they measure.
        connection.onRequest = [this](const QString& what) { requests[what.toUpper()]++; };
        // Tag and user are process-wide and some tests change them, so the fixture puts back
        // company 1 and TESTER.
        suite::ApplicationObject::instance().setTag(1);
        suite::gStCodiUsua = QStringLiteral("TESTER");

        companies.setProviderName(QStringLiteral("DtsPFrmGnEmpre"));
        companies.setRemoteServer(&connection);
        companies.open();
        catalogue.setProviderName(QStringLiteral("DtsPConsGnRelac"));
        catalogue.setRemoteServer(&connection);
        catalogue.params().add(QStringLiteral("PIN_COD_OPCI"), data::ParamType::Integer);

        screen.connection = &connection;
        screen.companies = &companies;
        dtm.setScreen(&screen);
        dtm.setCatalogueQuery(&catalogue);
    }

    int count(const char* what) const { return requests.value(QString::fromLatin1(what).toUpper()); }
    void resetCounts() { requests.clear(); }

    // Opens the template list (every company's templates, ordered by company and code).
    data::SClientDataSet& templates()
    {
        dtm.QryGnPplad->open();
        return *dtm.QryGnPplad;
    }
    // Makes the template (empr, ppla) current; fails the test when it is not listed.
    data::SClientDataSet& at(int empr, int ppla)
    {
        data::SClientDataSet& t = templates();
        // Both key columns are needed: the list spans companies, and template code 2, for one,
        // exists in companies 1 and 2.
        if (!t.locate(QStringLiteral("COD_EMPR;COD_PPLA"), QVariantList{empr, ppla}))
            throw std::runtime_error("template not listed");
        return t;
    }
    QVariant stored(const char* column, int empr, int ppla)
    {
        // The column name is spliced into the text because SQL cannot bind identifiers; the two
        // codes are bound.
        return db.scalar(QStringLiteral("SELECT %1 FROM GN_PPLAD WHERE COD_EMPR = :E AND COD_PPLA = :P")
                             .arg(QString::fromLatin1(column)),
                         {empr, ppla});
    }
    int stages(int empr, int ppla) { return db.count(QStringLiteral("GN_DFADC"), QStringLiteral("COD_EMPR = :E AND COD_PPLA = :P"), {empr, ppla}); }
    int graphs(int empr, int ppla) { return db.count(QStringLiteral("GN_GRPLA"), QStringLiteral("COD_EMPR = :E AND COD_PPLA = :P"), {empr, ppla}); }

    // Declared first and so destroyed last: the connection, the datasets and the module go before
    // the database they use.
    TestDatabase db;
    data::SDCOMConnection connection;
    data::SClientDataSet companies{nullptr, QStringLiteral("CdsGnEmpre")};
    data::SClientDataSet catalogue{nullptr, QStringLiteral("QryConsGnRelac")};
    FakeScreen screen;
    module::TDtmGnPplad dtm;
    QMap<QString, int> requests;
};

} // namespace vgn::testing
