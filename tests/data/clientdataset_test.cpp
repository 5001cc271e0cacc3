// Client datasets against a real SQLite file and a real PostgreSQL server: fields from
// providers, navigation, posting and deleting through providers, events and their
// order, calculated and lookup fields, refusals that leave everything as it was.
#include "TestDatabase.h"

#include "data/DataError.h"
#include "data/SClientDataSet.h"
#include "data/SDCOMConnection.h"
#include "data/SDataSource.h"
#include "server/ServerError.h"

#include <QTest>
#include <algorithm>

using namespace vgn::data;
using vgn::server::ColumnType;
using vgn::testing::TestDatabase;

namespace {

// Joins a seeded test database to the connection that datasets read and post through. Members are
// destroyed in reverse order, so the connection goes before the database it is attached to.
// Datasets are given the connection's address, so a test must declare its Fixture before them and
// let them go first.
struct Fixture
{
    explicit Fixture(const QString& backend) : db(backend)
    {
        db.seedDemo();
        connection.attach(db.server());
        // The company is looked up through this callback rather than fixed here, so a test can
        // assign company and have the next open use it. The lambda captures this, so a Fixture
        // must not be copied or moved.
        connection.currentCompany = [this] { return company; };
    }
    // A dataset over the field rows of one template (declared fields, as the module does).
    std::unique_ptr<SClientDataSet> fieldRows(int empr, int ppla)
    {
        // Returns the dataset closed, with both parameters set; the caller opens it and may attach
        // handlers first, so that they also see the open.
        auto ds = std::make_unique<SClientDataSet>(nullptr, "QryGnDplad");
        ds->setProviderName("DtsPGnDplad");
        ds->setRemoteServer(&connection);
        ds->params().add("PSM_COD_EMPR", ParamType::SmallInt).setAsSmallInt(empr);
        ds->params().add("PIN_COD_PPLA", ParamType::Integer).setAsInteger(ppla);
        // These six fields are declared by hand, unlike in templates(). The flags and sizes set
        // here are what the refusal tests lean on: a null ACT_USUA stops a post, and a text longer
        // than 8 characters is refused on assignment.
        ds->addField("ACT_USUA", ColumnType::String, 8).setRequired(true);
        ds->addField("ACT_HORA", ColumnType::DateTime).setRequired(true);
        ds->addField("ACT_ESTA", ColumnType::String, 1).setRequired(true);
        ds->addField("COD_EMPR", ColumnType::SmallInt).setRequired(true);
        ds->addField("COD_PPLA", ColumnType::Integer).setRequired(true);
        ds->addField("COD_OPCI", ColumnType::Integer).setRequired(true);
        return ds;
    }
    // Declares no fields and no parameters: open() then builds the fields from the provider's
    // statement, and the company comes from the connection's callback. A test that adds fields of
    // its own must do it before opening.
    std::unique_ptr<SClientDataSet> templates()
    {
        auto ds = std::make_unique<SClientDataSet>(nullptr, "QryGnPplad");
        ds->setProviderName("DtsPGnPplad");
        ds->setRemoteServer(&connection);
        return ds;
    }
    // Fills the three required ACT_ fields, so that a later refusal can come only from the columns
    // a test sets itself. The dataset must already be in insert or edit, because assigning a field
    // in browse throws.
    void stamp(SClientDataSet& ds, const char* estado = "A")
    {
        ds.fieldByName("ACT_USUA").setAsString("TEST");
        ds.fieldByName("ACT_HORA").setAsDateTime(QDateTime(QDate(2026, 3, 1), QTime(9, 30)));
        ds.fieldByName("ACT_ESTA").setAsString(estado);
    }

    TestDatabase db;
    SDCOMConnection connection;
    int company = 1;
};

} // namespace

class ClientDataSetTest : public QObject
{
    Q_OBJECT
private slots:
    // Makes the backend a global data row, so every test below runs once per backend and reads its
    // name with QFETCH_GLOBAL.
    void initTestCase_data() { vgn::testing::addBackendRows(); }

    void fieldsFollowTheStatementWhenNoneAreDeclared()
    {
        QFETCH_GLOBAL(QString, backend);
        Fixture f(backend);
        auto ds = f.templates();
        ds->open();
        QCOMPARE(ds->state(), DataSetState::Browse);
        QCOMPARE(ds->recordCount(), 6); // company 1 only
        QCOMPARE(ds->fieldByName("COD_EMPR").dataType(), ColumnType::SmallInt);
        QVERIFY(ds->fieldByName("COD_PPLA").isKey());
        QVERIFY(!ds->fieldByName("NOM_PPLA").isKey());
        // NOM_TIPO is read with the row but left out of updates;
        // postedAndDeletedRowsReachTheProvider relies on this flag when it assigns the field and
        // expects nothing to be stored.
        QVERIFY(!ds->fieldByName("NOM_TIPO").inUpdate());
        QVERIFY(ds->fieldByName("NOM_PPLA").isRequired());
        QCOMPARE(ds->fieldByName("NOM_PPLA").size(), 128);
        // Null is not empty.
        ds->locate("COD_PPLA", 1);
        QVERIFY(ds->fieldByName("MAN_FLAD").isNull());
        QVERIFY(!ds->fieldByName("MAN_FLWT").isNull());
        QCOMPARE(ds->fieldByName("MAN_FLWT").asString(), QString("N"));
        QVERIFY(!ds->fieldByName("PLA_PPLA").asBytes().isEmpty());
        ds->close();
        // Changed while the dataset is closed: reopening asks the callback again, so the rows now
        // belong to company 2 although the dataset itself was not touched.
        f.company = 2;
        ds->open();
        QCOMPARE(ds->fieldByName("COD_EMPR").asInteger(), 2);
    }

    void navigationAndLocate()
    {
        QFETCH_GLOBAL(QString, backend);
        Fixture f(backend);
        auto ds = f.templates();
        ds->open();
        QVERIFY(ds->bof());
        QCOMPARE(ds->recNo(), 1);
        int seen = 0;
        // eof must turn true only when next() finds no row after the sixth. If it were already
        // true on arriving there, the loop would stop with seen at 5.
        for (ds->first(); !ds->eof(); ds->next())
            ++seen;
        QCOMPARE(seen, 6);
        // Listeners of a move already see the new row's flags.
        bool eofSeen = false;
        ds->afterScroll = [&](SClientDataSet& d) { eofSeen = d.eof(); };
        // Moves away from the end first, so that last() is a real move and the handler, which has
        // just stored false, must store true.
        ds->first();
        ds->last();
        QVERIFY(eofSeen);
        ds->afterScroll = nullptr;
        QCOMPARE(ds->recNo(), 6);
        ds->prior();
        QCOMPARE(ds->recNo(), 5);
        // Both options are needed here: the search text is lower case and only the beginning of
        // the stored name. The same search without them finds nothing below, and must leave the
        // cursor on template 3.
        QVERIFY(ds->locate("NOM_PPLA", "carta de", int(LocateOption::CaseInsensitive) | int(LocateOption::PartialKey)));
        QCOMPARE(ds->fieldByName("COD_PPLA").asInteger(), 3);
        QVERIFY(!ds->locate("NOM_PPLA", "carta de"));
        QCOMPARE(ds->fieldByName("COD_PPLA").asInteger(), 3);
        // Several key fields are separated by semicolons, and the values follow in the same order:
        // company 1, template 5.
        QVERIFY(ds->locate("COD_EMPR;COD_PPLA", QVariantList{1, 5}));
        QCOMPARE(ds->lookup("COD_PPLA", 2, "NOM_PPLA").toString(), QString("CONTRATO A TERMINO FIJO"));
        QCOMPARE(ds->fieldByName("COD_PPLA").asInteger(), 5); // lookup does not move
    }

    void postedAndDeletedRowsReachTheProvider()
    {
        QFETCH_GLOBAL(QString, backend);
        Fixture f(backend);
        // Template 4 starts with no field rows, so the counts after the post and the delete can be
        // exactly 1 and 0.
        auto ds = f.fieldRows(1, 4);
        ds->open();
        QVERIFY(ds->isEmpty());
        ds->append();
        f.stamp(*ds);
        ds->fieldByName("COD_EMPR").setAsInteger(1);
        ds->fieldByName("COD_PPLA").setAsInteger(4);
        ds->fieldByName("COD_OPCI").setAsInteger(111);
        ds->post();
        QCOMPARE(f.db.count("GN_DPLAD", "COD_EMPR = 1 AND COD_PPLA = 4 AND COD_OPCI = 111"), 1);
        // An edit finds the row by its key columns only and sends only what changed.
        ds->edit();
        ds->fieldByName("ACT_ESTA").setAsString("M");
        ds->post();
        QCOMPARE(f.db.scalar("SELECT ACT_ESTA FROM GN_DPLAD WHERE COD_PPLA = 4 AND COD_OPCI = 111").toString(),
                 QString("M"));
        ds->deleteRecord();
        QCOMPARE(f.db.count("GN_DPLAD", "COD_PPLA = 4"), 0);
        QVERIFY(ds->isEmpty());
        // Editing a template keeps its read-only names out of the update.
        auto t = f.templates();
        // Assigning a field outside the update is allowed and must not make the post fail. Only
        // the NOM_PPLA change may reach the table.
        t->open();
        QVERIFY(t->locate("COD_PPLA", 2));
        t->edit();
        t->fieldByName("NOM_TIPO").setAsString("NO SE GUARDA");
        t->fieldByName("NOM_PPLA").setAsString("CONTRATO FIJO");
        t->post();
        QCOMPARE(f.db.scalar("SELECT NOM_PPLA FROM GN_PPLAD WHERE COD_EMPR = 1 AND COD_PPLA = 2").toString(),
                 QString("CONTRATO FIJO"));
        t->close();
        // Reopened so that NOM_TIPO is compared with what the provider reads, not with the text
        // still held in the dataset's own row.
        t->open();
        t->locate("COD_PPLA", 2);
        QVERIFY(t->fieldByName("NOM_TIPO").asString() != "NO SE GUARDA");
    }

    void refusalsLeaveTheRowAndTheDatabaseAsTheyWere()
    {
        QFETCH_GLOBAL(QString, backend);
        Fixture f(backend);
        auto ds = f.fieldRows(1, 2);
        ds->open();
        // The seeded row count is the baseline: after the refusals and the cancel, both the
        // dataset and the table must come back to it.
        const int rows = ds->recordCount();
        bool beforePostRan = false;
        ds->beforePost = [&](SClientDataSet&) { beforePostRan = true; };
        // Required field left null: refused after the before-post event, with its label.
        ds->append();
        ds->fieldByName("COD_OPCI").setAsInteger(700);
        try {
            ds->post();
            QFAIL("post accepted a null required field");
        } catch (const DataError& e) {
            QVERIFY(beforePostRan);
            QVERIFY(e.text().contains("ACT_USUA"));
        }
        // A refused post keeps the insert open with its values, so the user can correct the row
        // and post again. The next step depends on it, as it completes this same row instead of
        // appending another.
        QCOMPARE(ds->state(), DataSetState::Insert);
        QCOMPARE(ds->fieldByName("COD_OPCI").asInteger(), 700);
        // Key violation: the server's text reaches the caller, the row stays in insert.
        f.stamp(*ds);
        ds->fieldByName("COD_EMPR").setAsInteger(1);
        ds->fieldByName("COD_PPLA").setAsInteger(2);
        ds->fieldByName("COD_OPCI").setAsInteger(111); // already chosen for template 2
        // All required fields are filled by now, so the dataset's own check passes and it is the
        // database that refuses the duplicate key. That is why the type expected is ServerError
        // and not DataError.
        QVERIFY_THROWS_EXCEPTION(vgn::server::ServerError, ds->post());
        QCOMPARE(ds->state(), DataSetState::Insert);
        ds->cancel();
        QCOMPARE(ds->recordCount(), rows);
        QCOMPARE(f.db.count("GN_DPLAD", "COD_EMPR = 1 AND COD_PPLA = 2"), rows);
        // Misuse names the class and the method.
        try {
            ds->post();
            QFAIL("post outside edit accepted");
        } catch (const DataError& e) {
            QVERIFY(e.text().contains("SClientDataSet::post"));
        }
        // The cancel left the dataset in browse, where a field cannot be assigned until edit() or
        // insert() is called.
        QVERIFY_THROWS_EXCEPTION(DataError, ds->fieldByName("COD_OPCI").setAsInteger(1));
        ds->edit();
        // Three values that do not fit their field, each refused at the assignment and not at the
        // post: 17 characters for a size of 8, a word for a number, and 70000 for a small integer,
        // whose highest value is 32767.
        QVERIFY_THROWS_EXCEPTION(DataError, ds->fieldByName("ACT_USUA").setAsString("MUCHO MAS DE OCHO"));
        QVERIFY_THROWS_EXCEPTION(DataError, ds->fieldByName("COD_EMPR").setAsString("uno"));
        QVERIFY_THROWS_EXCEPTION(DataError, ds->fieldByName("COD_EMPR").setAsInteger(70000));
        ds->cancel();
    }

    // What a before-post handler writes through the same connection belongs to the post's
    // transaction. If the post then fails, the handler's deletion must be undone with it.
    void aFailedPostTakesBackWhatItsRulesWrote()
    {
        QFETCH_GLOBAL(QString, backend);
        Fixture f(backend);
        auto ds = f.templates();
        ds->open();
        QVERIFY(ds->locate("COD_PPLA", 2));
        ds->beforePost = [&](SClientDataSet& d) {
            // The inner list carries the statement first and then one value per parameter, in the
            // order they appear in the text: company 1, then the template's code.
            QVariantList call{QStringLiteral("Delete from GN_DFADC WHERE (COD_EMPR = :P_COD_EMPR) AND "
                                             "(COD_PPLA = :P_COD_PPLA)"),
                              1, d.fieldByName("COD_PPLA").asInteger()};
            QVariantList args{QVariant(call), QVariant(QVariantList()), QVariant(QString())};
            f.connection.call("EjecutarSQL", args);
        };
        ds->edit();
        ds->fieldByName("NOM_PPLA").clear(); // required: the post fails after the rule ran
        QVERIFY_THROWS_EXCEPTION(DataError, ds->post());
        // The handler has already deleted the three rows when the null name is refused. A count of
        // 0 here would mean that its statement was committed by itself.
        QCOMPARE(f.db.count("GN_DFADC", "COD_EMPR = 1 AND COD_PPLA = 2"), 3);
        ds->fieldByName("NOM_PPLA").setAsString("CONTRATO");
        // The dataset is still in edit, so correcting the name is enough. The handler runs a
        // second time, and now its deletion is kept.
        ds->post();
        QCOMPARE(f.db.count("GN_DFADC", "COD_EMPR = 1 AND COD_PPLA = 2"), 0);
    }

    // A posted insert stands where the provider's order puts it and is the current row,
    // wherever the cursor stood when it was started; the count includes it.
    void postedInsertTakesItsPlaceInTheList_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("recNo");
        // Expected places are counted from 1 in code order. Once template 4 is removed, code 0
        // comes before all others, code 4 follows 1, 2 and 3 and so is fourth, and code 10 ends
        // the list of six.
        QTest::newRow("first") << 0 << 1;
        QTest::newRow("between") << 4 << 4;
        QTest::newRow("last") << 10 << 6;
    }

    void postedInsertTakesItsPlaceInTheList()
    {
        QFETCH_GLOBAL(QString, backend);
        QFETCH(int, code);
        QFETCH(int, recNo);
        Fixture f(backend);
        // Frees code 4 for the "between" case and leaves five rows, so the count after the insert
        // is 6. It has to run before the open, or the dataset would still hold the deleted row.
        f.db.exec("DELETE FROM GN_PPLAD WHERE COD_EMPR = 1 AND COD_PPLA = 4");
        auto ds = f.templates();
        ds->open();
        // Starts the insert from the second row, which is none of the expected places 1, 4 and 6.
        // A row simply left where the insert began would fail every case.
        QVERIFY(ds->locate("COD_PPLA", 2));
        ds->insert();
        f.stamp(*ds);
        ds->fieldByName("COD_EMPR").setAsInteger(1);
        ds->fieldByName("COD_PPLA").setAsInteger(code);
        ds->fieldByName("NOM_PPLA").setAsString("NUEVA");
        ds->fieldByName("MAN_FLWT").setAsString("N");
        ds->post();
        QCOMPARE(ds->recordCount(), 6);
        QCOMPARE(ds->recNo(), recNo);
        QCOMPARE(ds->fieldByName("COD_PPLA").asInteger(), code);
        QCOMPARE(ds->fieldByName("NOM_PPLA").asString(), QString("NUEVA"));
        ds->first();
        QList<int> codes;
        for (; !ds->eof(); ds->next())
            codes << ds->fieldByName("COD_PPLA").asInteger();
        QVERIFY(std::is_sorted(codes.begin(), codes.end()));
    }

    // A read that fails once the change is committed (the list read back after an insert, a
    // calculated field, an after-scroll handler): the change stays saved, the after event
    // has run, and the refusal says the change was saved.
    void aReadFailingAfterTheCommitSaysTheChangeWasSaved_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("insert") << "insert";
        QTest::newRow("edit") << "edit";
        QTest::newRow("delete") << "delete";
    }

    void aReadFailingAfterTheCommitSaysTheChangeWasSaved()
    {
        QFETCH_GLOBAL(QString, backend);
        QFETCH(QString, change);
        Fixture f(backend);
        auto ds = f.fieldRows(1, 2);
        ds->addCalculatedField("DtfHora", ColumnType::DateTime);
        // Computing this field costs a request to the server, and so does the after-scroll handler
        // below. Refreshing the current row or moving to another after the change therefore gives
        // the test a read that can fail.
        ds->onCalcFields = [&](SClientDataSet& d) {
            d.fieldByName("DtfHora").setAsDateTime(f.connection.call("BuscarFechaServidor").toDateTime());
        };
        QStringList after;
        ds->afterPost = [&](SClientDataSet&) { after << "afterPost"; };
        ds->afterDelete = [&](SClientDataSet&) { after << "afterDelete"; };
        ds->afterScroll = [&](SClientDataSet&) { f.connection.call("BuscarFechaServidor"); };
        ds->open();
        const int rows = ds->recordCount();
        if (change == "insert") {
            ds->append();
            f.stamp(*ds);
            ds->fieldByName("COD_EMPR").setAsInteger(1);
            ds->fieldByName("COD_PPLA").setAsInteger(2);
            ds->fieldByName("COD_OPCI").setAsInteger(700);
        } else if (change == "edit") {
            ds->edit();
            ds->fieldByName("ACT_ESTA").setAsString("M");
        }
        // The change itself is the first request; the one after it fails.
        int requests = 0;
        // Installed only now, because opening the dataset already made requests of its own.
        // Request 1 is the change and goes through, request 2 throws, and later ones pass again.
        f.connection.onRequest = [&](const QString& what) {
            if (++requests == 2)
                throw vgn::server::ServerError("Se perdió la comunicación con el servidor de aplicaciones", what);
        };
        try {
            change == "delete" ? ds->deleteRecord() : ds->post();
            QFAIL("the failing read was not reported");
        } catch (const NotRefreshedError& e) {
            // The message must put the statement that the changes were saved in front of the
            // original error text, so the user does not repeat a change that is already stored.
            QVERIFY2(QString::fromUtf8(e.what())
                         .startsWith("Los cambios quedaron grabados, pero la lista no se pudo actualizar: Se perdió"),
                     e.what());
        }
        // The state is browse even though an exception came out: the change is committed, so there
        // is nothing left to post or cancel.
        QCOMPARE(ds->state(), DataSetState::Browse);
        QCOMPARE(after, QStringList{change == "delete" ? "afterDelete" : "afterPost"});
        const int stored = f.db.count("GN_DPLAD", "COD_EMPR = 1 AND COD_PPLA = 2");
        // An insert adds one row, a delete takes one away and an edit keeps the number. The
        // dataset's own count must agree with the table although the refresh failed.
        QCOMPARE(stored, change == "insert" ? rows + 1 : change == "delete" ? rows - 1 : rows);
        QCOMPARE(ds->recordCount(), stored);
        if (change == "edit")
            QCOMPARE(f.db.count("GN_DPLAD", "COD_EMPR = 1 AND COD_PPLA = 2 AND ACT_ESTA = 'M'"), 1);
    }

    void theDatabaseGoingAwayInTheMiddleOfAPost()
    {
        QFETCH_GLOBAL(QString, backend);
        Fixture f(backend);
        auto ds = f.templates();
        ds->open();
        ds->locate("COD_PPLA", 3);
        bool cut = true;
        // Cuts the connection after the post has begun but before the row is sent. The flag is
        // captured by reference, so clearing it later lets the same handler run without cutting
        // again.
        ds->beforePost = [&](SClientDataSet&) {
            if (cut)
                f.db.cutConnection();
        };
        ds->edit();
        ds->fieldByName("NOM_PPLA").setAsString("CARTA NUEVA");
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, ds->post());
        // The failed post keeps the edit and the typed name, which is what makes the retry below
        // possible without entering anything again.
        QCOMPARE(ds->state(), DataSetState::Edit);
        QCOMPARE(f.db.scalar("SELECT NOM_PPLA FROM GN_PPLAD WHERE COD_EMPR = 1 AND COD_PPLA = 3").toString(),
                 QString("CARTA DE VACACIONES"));
        f.db.restoreConnection();
        cut = false;
        // At most two tries, ending as soon as a post leaves edit mode. A second failure is only
        // logged here; the state check after the loop is what turns it into a test failure.
        for (int attempt = 0; attempt < 2 && ds->isEditing(); ++attempt) {
            try {
                ds->post();
            } catch (const std::exception& e) {
                // The first try after the cut may find the broken connection; it recovers.
                qInfo("retry after: %s", e.what());
            }
        }
        QCOMPARE(ds->state(), DataSetState::Browse);
        QCOMPARE(f.db.scalar("SELECT NOM_PPLA FROM GN_PPLAD WHERE COD_EMPR = 1 AND COD_PPLA = 3").toString(),
                 QString("CARTA NUEVA"));
    }

    void eventsRunInOrder()
    {
        QFETCH_GLOBAL(QString, backend);
        Fixture f(backend);
        auto ds = f.fieldRows(1, 2);
        QStringList log;
        // Makes a handler that logs its own event name. The name is captured by value because the
        // parameter is gone once rec returns, while the log is shared by reference.
        auto rec = [&](const char* name) { return [&log, name](SClientDataSet&) { log << name; }; };
        ds->beforeOpen = rec("beforeOpen");
        ds->afterOpen = rec("afterOpen");
        ds->beforeInsert = rec("beforeInsert");
        ds->onNewRecord = rec("onNewRecord");
        ds->afterInsert = rec("afterInsert");
        ds->beforeEdit = rec("beforeEdit");
        ds->afterEdit = rec("afterEdit");
        ds->beforePost = rec("beforePost");
        ds->afterPost = rec("afterPost");
        ds->beforeCancel = rec("beforeCancel");
        ds->afterCancel = rec("afterCancel");
        ds->beforeDelete = rec("beforeDelete");
        ds->afterDelete = rec("afterDelete");
        ds->beforeScroll = rec("beforeScroll");
        ds->afterScroll = rec("afterScroll");
        SDataSource src;
        QStringList sourceLog;
        src.onStateChange = [&](SDataSource& s) { sourceLog << dataSetStateName(s.dataSet()->state()); };
        // A null field means that the record as a whole changed; otherwise the notification names
        // the single field.
        src.onDataChange = [&](SDataSource&, Field* fld) { sourceLog << (fld ? fld->fieldName() : "record"); };
        src.setDataSet(ds.get());
        // Drops whatever attaching the dataset reported, so that the list compared next holds only
        // what open() causes.
        sourceLog.clear();
        ds->open();
        QCOMPARE(log, QStringList({"beforeOpen", "afterOpen", "afterScroll"}));
        QCOMPARE(sourceLog, QStringList({"browse", "record"}));
        log.clear();
        sourceLog.clear();
        ds->next();
        QCOMPARE(log, QStringList({"beforeScroll", "afterScroll"}));
        log.clear();
        ds->insert();
        // Starting an insert leaves the current row, so the scroll events are wrapped around it:
        // beforeScroll comes before the new row is set up, and afterScroll ends the sequence.
        QCOMPARE(log, QStringList({"beforeInsert", "beforeScroll", "onNewRecord", "afterInsert", "afterScroll"}));
        log.clear();
        sourceLog.clear();
        ds->fieldByName("COD_OPCI").setAsInteger(5);
        QCOMPARE(sourceLog, QStringList({"COD_OPCI"}));
        ds->cancel();
        QCOMPARE(log, QStringList({"beforeCancel", "afterCancel", "afterScroll"}));
        log.clear();
        ds->edit();
        f.stamp(*ds, "M");
        ds->post();
        // Editing and posting the same row involves no move, so no scroll event may appear.
        QCOMPARE(log, QStringList({"beforeEdit", "afterEdit", "beforePost", "afterPost"}));
        log.clear();
        ds->deleteRecord();
        QCOMPARE(log, QStringList({"beforeDelete", "beforeScroll", "afterDelete", "afterScroll"}));
        // A refusing before-delete keeps the row.
        ds->beforeDelete = [](SClientDataSet&) { throw DataError("no"); };
        const int rows = ds->recordCount();
        QVERIFY_THROWS_EXCEPTION(DataError, ds->deleteRecord());
        QCOMPARE(ds->recordCount(), rows);
        QCOMPARE(f.db.count("GN_DPLAD", "COD_EMPR = 1 AND COD_PPLA = 2"), rows);
        // Handlers are single and replaceable.
        ds->afterScroll = nullptr;
        log.clear();
        ds->first();
        QVERIFY(!log.contains("afterScroll"));
    }

    void calculatedAndLookupFields()
    {
        QFETCH_GLOBAL(QString, backend);
        Fixture f(backend);
        // The lookup source must be open before the templates read from it and must outlive them.
        // Being declared first, it is destroyed last.
        auto companies = std::make_unique<SClientDataSet>(nullptr, "CdsGnEmpre");
        companies->setProviderName("DtsPFrmGnEmpre");
        companies->setRemoteServer(&f.connection);
        companies->open();
        auto ds = f.templates();
        ds->addField("COD_EMPR", ColumnType::SmallInt).setKey(true);
        ds->addField("COD_PPLA", ColumnType::Integer).setKey(true);
        ds->addField("NOM_PPLA", ColumnType::String, 128);
        // The template's COD_EMPR is searched in the companies' COD_EMPR, and the NOM_EMPR of the
        // row found becomes the value.
        ds->addField("DtfNmbEmpresa", ColumnType::String, 80, FieldKind::Lookup)
            .setLookup(companies.get(), "COD_EMPR", "COD_EMPR", "NOM_EMPR");
        ds->addCalculatedField("DtfLargo", ColumnType::String, 150);
        int computed = 0;
        ds->onCalcFields = [&](SClientDataSet& d) {
            ++computed;
            QCOMPARE(d.state(), DataSetState::CalcFields);
            // With no template code the result stays null. The insert further down uses this:
            // setting the name alone leaves DtfLargo null, and only the code makes it appear.
            if (!d.fieldByName("COD_PPLA").isNull())
                d.fieldByName("DtfLargo").setAsString(QString::number(d.fieldByName("NOM_PPLA").asString().size()));
        };
        ds->open();
        QCOMPARE(ds->fieldByName("DtfNmbEmpresa").asString(), QString("VELMOR DEMO S.A.S."));
        // Opening computes just the current row; the others wait until somebody reads them.
        QCOMPARE(computed, 1);
        // A grid reading rows computes each once; reading again recomputes nothing.
        const Field& largo = ds->fieldByName("DtfLargo");
        for (int pass = 0; pass < 2; ++pass)
            for (int r = 0; r < ds->recordCount(); ++r)
                QVERIFY(!ds->rowValue(r, largo).isNull());
        // The first pass computes the five rows not yet done, which with the one from the open
        // makes six. The second pass must add none.
        QCOMPARE(computed, ds->recordCount());
        // Making a row current reads it into the buffer again.
        ds->next();
        QCOMPARE(computed, ds->recordCount() + 1);
        // In an insert the calculation follows every field change, and the controls of a
        // calculated field that changed with it hear of it.
        SDataSource src;
        src.setDataSet(ds.get());
        QStringList heard;
        src.onDataChange = [&](SDataSource&, Field* fld) { heard << (fld ? fld->fieldName() : "record"); };
        ds->insert();
        QVERIFY(ds->fieldByName("DtfLargo").isNull());
        heard.clear();
        ds->fieldByName("NOM_PPLA").setAsString("ABC");
        QVERIFY(ds->fieldByName("DtfLargo").isNull());
        // The calculation ran but DtfLargo was null before and after, so only the assigned field
        // is reported. Setting the code then changes it to "3", the length of "ABC", and both
        // fields are reported.
        QCOMPARE(heard, QStringList{"NOM_PPLA"});
        heard.clear();
        ds->fieldByName("COD_PPLA").setAsInteger(77);
        QCOMPARE(ds->fieldByName("DtfLargo").asString(), QString("3"));
        QCOMPARE(heard, (QStringList{"COD_PPLA", "DtfLargo"}));
        ds->cancel();
        // A validate handler sees the new value and can refuse it.
        ds->fieldByName("NOM_PPLA").onValidate = [](Field& fld) {
            if (fld.asString() == "MALO")
                throw DataError("rechazado");
        };
        ds->edit();
        const QString before = ds->fieldByName("NOM_PPLA").asString();
        QVERIFY_THROWS_EXCEPTION(DataError, ds->fieldByName("NOM_PPLA").setAsString("MALO"));
        QCOMPARE(ds->fieldByName("NOM_PPLA").asString(), before);
        ds->cancel();
    }

    void scratchDatasetTakesParametersFromItsStatement()
    {
        QFETCH_GLOBAL(QString, backend);
        Fixture f(backend);
        SClientDataSet tmp(nullptr, "SClntDtStTemporal");
        tmp.setProviderName("DtsPTemporal");
        tmp.setRemoteServer(&f.connection);
        tmp.setSql({"Select APE_EMPL, NOM_EMPL from BI_EMPLE", " where COD_EMPR = :COD_EMPR  ",
                    "   and COD_EMPL = :COD_EMPL  "});
        // The parameters are found in the statement's text across its lines, so setSql must come
        // before paramByName.
        QCOMPARE(tmp.params().count(), 2);
        tmp.paramByName("COD_EMPR").setAsSmallInt(1);
        tmp.paramByName("COD_EMPL").setAsFloat(10001000.0);
        // Resets the counter so that only the open is measured: statement, parameters and rows
        // must travel in a single round trip.
        f.connection.resetRoundTrips();
        tmp.open();
        QCOMPARE(f.connection.roundTrips(), 1);
        QCOMPARE(tmp.recordCount(), 1);
        QVERIFY(!tmp.fieldByName("APE_EMPL").asString().isEmpty());
        tmp.close();
        // Opening is for reading only: a statement that deletes must be refused, leaving the
        // dataset inactive and the employees' rows in place.
        tmp.setSql({"DELETE FROM BI_EMPLE"});
        QVERIFY_THROWS_EXCEPTION(vgn::server::ServerError, tmp.open());
        QCOMPARE(tmp.state(), DataSetState::Inactive);
        QVERIFY(f.db.count("BI_EMPLE") > 0);
    }
};

// Runs the tests with a core application only, as datasets need no display. The moc include after
// it is required because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(ClientDataSetTest)
#include "clientdataset_test.moc"
