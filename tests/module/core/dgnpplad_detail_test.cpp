// TDtmGnPplad's names and detail rows on a seeded SQLite file and PostgreSQL: provider
// names against lookups and the requests each costs, the field-row guard and stamps, the
// keys and audit columns of graph rows and stages, and the catalogue names.
#include "dgnpplad_fixture.h"

#include "data/DataError.h"
#include "data/Field.h"

#include <QTest>

using namespace vgn;
using data::DataSetState;
using data::SClientDataSet;
using testing::DtmFixture;

namespace {

// The audit time of the seeded rows: an edit that stamps nothing must leave exactly this value,
// and a stamped one a later time.
const QDateTime kSeedStamp(QDate(2026, 1, 15), QTime(8, 0, 0));

// Reads the field of the current row, so the caller must first have moved the data set to the row
// it means.
QString text(SClientDataSet& ds, const char* field) { return ds.fieldByName(QString::fromLatin1(field)).asString(); }

} // namespace

class DGnPpladDetailTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase_data() { testing::addBackendRows(); }

    void deliveredNamesCostNoLookup()
    {
        QFETCH_GLOBAL(QString, backend);
        DtmFixture f(backend);
        SClientDataSet& t = f.templates();
        // Read as a grid reads: every row's calculated fields, without scrolling (which
        // would also look up stage responsibles).
        f.resetCounts();
        // Takes the row by its index and leaves the current row where it is, so no detail data set
        // is reopened and the counts stay those of the names alone.
        auto value = [&](int row, const char* name) {
            return t.rowValue(row, t.fieldByName(QString::fromLatin1(name))).toString();
        };
        int withNames = 0;
        for (int row = 0; row < t.recordCount(); ++row) {
            if (!value(row, "COD_TIPO").isEmpty()) {
                ++withNames;
                QCOMPARE(value(row, "DtfNmbTipo"), value(row, "NOM_TIPO"));
                QCOMPARE(value(row, "DtfNmbDocumento"), value(row, "NOM_DOCU"));
            }
            if (!value(row, "COD_GENE").isEmpty())
                QCOMPARE(value(row, "DtfNmbEmpleado"), value(row, "NOM_EMPL"));
        }
        // Guards against an empty success: at least four rows must have had a type code, or the
        // comparisons in the loop would prove little.
        QVERIFY(withNames >= 4);
        QCOMPARE(f.count("DtsPTemporal"), 0);
        // A real scroll may cost lookups, so it comes after the count of zero has been checked.
        f.at(2, 2);
        QCOMPARE(text(t, "DtfNmbEmpresa"), QStringLiteral("ORLANNE INDUSTRIAL LTDA"));
        QCOMPARE(text(t, "DtfNmbEmpleado"), QStringLiteral("GARCIA LOPEZ ANA MARIA"));
    }

    // A new template has no provider names until it is posted and read back: each computation
    // of its calculated fields costs one lookup per name, and a name the provider delivered
    // wins even after its code changed.
    void missingNamesAreLookedUpEachTime()
    {
        QFETCH_GLOBAL(QString, backend);
        DtmFixture f(backend);
        SClientDataSet& t = f.templates();
        t.insert();
        t.fieldByName("COD_PPLA").clear(); // the proposed code taken away
        f.resetCounts();
        t.fieldByName("COD_TIPO").setAsInteger(3);
        QCOMPARE(text(t, "DtfNmbTipo"), QString()); // no code yet: no names, no lookup
        QCOMPARE(f.count("DtsPTemporal"), 0);
        t.fieldByName("COD_PPLA").setAsInteger(950);
        QCOMPARE(text(t, "DtfNmbTipo"), QStringLiteral("NOVEDADES DE NOMINA"));
        // A code without a row gives an empty name, not an error.
        t.fieldByName("COD_TIPO").setAsInteger(99);
        QCOMPARE(text(t, "DtfNmbTipo"), QString());
        t.fieldByName("COD_TIPO").setAsInteger(3);
        t.fieldByName("NOM_PPLA").setAsString("CON NOMBRES");
        t.fieldByName("MAN_FLWT").setAsString("S");
        t.fieldByName("MAN_INGD").setAsString("S");
        t.fieldByName("MAN_DGST").setAsString("S");
        t.fieldByName("MAN_GRAF").setAsString("S");
        t.fieldByName("COD_DOCU").setAsInteger(2);
        t.fieldByName("COD_GENE").setAsFloat(10001037.0);
        // Every change of the unsaved row computes its names again: no cache.
        for (int pass = 0; pass < 2; ++pass) {
            f.resetCounts();
            t.fieldByName("KEY_FLDS").setAsString(QStringLiteral("COD_EMPL %1").arg(pass));
            QCOMPARE(f.count("DtsPTemporal"), 3);
        }
        t.post();
        // Read back after the post, the row carries the provider's names and needs no lookup.
        f.at(1, 1);
        f.resetCounts();
        f.at(1, 950);
        QCOMPARE(f.count("DtsPTemporal"), 0);
        QCOMPARE(text(t, "DtfNmbTipo"), QStringLiteral("NOVEDADES DE NOMINA"));
        QCOMPARE(text(t, "DtfNmbDocumento"), QStringLiteral("CONTRATO DE TRABAJO"));
        QCOMPARE(text(t, "DtfNmbEmpleado"), QStringLiteral("RODRIGUEZ PEREZ MIGUEL"));

        // Parameters as the statements expect them.
        QCOMPARE(f.dtm.BuscarNombreEmpleado(), QStringLiteral("RODRIGUEZ PEREZ MIGUEL"));
        QCOMPARE(f.dtm.SClntDtStTemporal->paramByName("COD_EMPL").type(), data::ParamType::Float);
        QCOMPARE(f.dtm.SClntDtStTemporal->paramByName("COD_EMPR").type(), data::ParamType::SmallInt);
        QCOMPARE(f.dtm.BuscarNombreDocumento(), QStringLiteral("CONTRATO DE TRABAJO"));
        QCOMPARE(f.dtm.SClntDtStTemporal->paramByName("COD_DOCU").type(), data::ParamType::Integer);
        QCOMPARE(f.dtm.SClntDtStTemporal->sql().at(1), QStringLiteral(" where COD_EMPR = :COD_EMPR  "));

        // Provider names win over the changed code.
        f.at(1, 2);
        const QString delivered = text(t, "NOM_DOCU");
        QVERIFY(!delivered.isEmpty());
        f.resetCounts();
        t.edit();
        t.fieldByName("COD_DOCU").setAsInteger(t.fieldByName("COD_DOCU").asInteger() == 1 ? 2 : 1);
        QCOMPARE(text(t, "DtfNmbDocumento"), delivered);
        QCOMPARE(f.count("DtsPTemporal"), 0);
        t.cancel();
    }

    // One scroll: graph, stages and field rows reopened, and one lookup for the current
    // stage's responsible and one catalogue query for the current field row. Rows read
    // later for a grid cost one each, once.
    void scrollCostsOneRequestPerDatasetAndName()
    {
        QFETCH_GLOBAL(QString, backend);
        DtmFixture f(backend);
        // Starts on another template, so that the move to (1, 2) is a real scroll.
        f.at(1, 1);
        f.resetCounts();
        // This total runs on from earlier work, so the cost of the scroll is the difference. It
        // must be 5, the sum of the five single counts, which shows that nothing else was asked.
        const int before = f.connection.roundTrips();
        f.at(1, 2);
        QCOMPARE(f.count("SPrvdrGnGrpla"), 1);
        QCOMPARE(f.count("SPrvdrGnDfadc"), 1);
        QCOMPARE(f.count("DtsPGnDplad"), 1);
        QCOMPARE(f.count("DtsPTemporal"), 1);
        QCOMPARE(f.count("DtsPConsGnRelac"), 1);
        QCOMPARE(f.connection.roundTrips() - before, 5);
        SClientDataSet& st = *f.dtm.SClntGnDfadc;
        data::Field& name = st.fieldByName("DtfNmbEmpleado");
        QCOMPARE(st.fieldByName("DtfNmbEmpleado").asString(), QStringLiteral("RODRIGUEZ PEREZ MIGUEL"));
        for (int pass = 0; pass < 2; ++pass)
            for (int row = 0; row < st.recordCount(); ++row)
                QVERIFY(!st.rowValue(row, name).toString().isEmpty());
        // The scroll accounts for one and the two passes together add two, for the stages other
        // than the current one. The second pass asks nothing again, unlike the names of a template
        // row, which are looked up at each computation.
        QCOMPARE(f.count("DtsPTemporal"), 3);
        SClientDataSet& rows = *f.dtm.QryGnDplad;
        QCOMPARE(rows.fieldByName("DtfNmbOpci").asString(), QStringLiteral("Identificacion"));
    }

    void fieldRowNeedsSavedTemplate_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::newRow("templates closed") << "closed";
        QTest::newRow("new template") << "insert";
        QTest::newRow("unsaved changes") << "edit";
    }

    void fieldRowNeedsSavedTemplate()
    {
        QFETCH_GLOBAL(QString, backend);
        QFETCH(QString, situation);
        DtmFixture f(backend);
        SClientDataSet& t = f.at(1, 2);
        SClientDataSet& rows = *f.dtm.QryGnDplad;
        // Each branch leaves the templates in a state that the guard must refuse: closed,
        // inserting with code 960 not yet posted, or editing with a changed name.
        if (situation == "closed") {
            t.close();
        } else if (situation == "insert") {
            t.insert();
            t.fieldByName("COD_PPLA").setAsInteger(960);
            t.fieldByName("NOM_PPLA").setAsString("SIN GUARDAR");
        } else {
            t.edit();
            t.fieldByName("NOM_PPLA").setAsString("CAMBIADA");
        }
        // Counted after the situation is set up, since closing or inserting a template may itself
        // change which field rows are open.
        const int before = rows.recordCount();
        try {
            rows.append();
            // Reached only if append throws nothing. QFAIL records the failure and returns, so the
            // handler below does not swallow it.
            QFAIL("field row accepted");
        } catch (const data::DataError& e) {
            QCOMPARE(e.text(), QStringLiteral("Debe aplicar los cambios y/o seleccionar plantilla antes de registrar "
                                              "una consulta QBE."));
        }
        // The refusal must come before a row is begun: the field rows are still browsing and none
        // was added.
        QCOMPARE(rows.state(), DataSetState::Browse);
        QCOMPARE(rows.recordCount(), before);
        if (situation == "closed")
            return;
        t.post(); // reopens the field rows of the posted template on the next scroll
        // The same append now succeeds, which shows that the unsaved template was the sole
        // obstacle.
        rows.append();
        rows.fieldByName("COD_OPCI").setAsInteger(113);
        rows.post();
        // Looks in the database itself, under the template's own code: 960 after the insert, 2
        // after the edit.
        QCOMPARE(f.db.count("GN_DPLAD", "COD_EMPR = 1 AND COD_PPLA = :P AND COD_OPCI = 113",
                            {t.fieldByName("COD_PPLA").asInteger()}),
                 1);
    }

    // With company 2 current and template (1, 2) or (1, 3) on screen: a field row takes the
    // current company, a graph row and a stage the template row's.
    void detailRowsTakeTheirCompanies()
    {
        QFETCH_GLOBAL(QString, backend);
        DtmFixture f(backend);
        f.templates();
        // The tag of the application object is the current company. It is set to 2 while the
        // template moved to belongs to company 1, so the stored COD_EMPR shows where each kind of
        // row got its company.
        suite::ApplicationObject::instance().setTag(2);
        f.at(1, 3);
        SClientDataSet& rows = *f.dtm.QryGnDplad;
        rows.append();
        QVERIFY(rows.fieldByName("DtfNmbOpci").asString().isEmpty());
        f.resetCounts();
        rows.fieldByName("COD_OPCI").setAsInteger(113);
        // The name follows as soon as the code is assigned, before any post.
        QCOMPARE(rows.fieldByName("DtfNmbOpci").asString(), QStringLiteral("Nombres"));
        rows.post();
        // The post stamps the row with the server's time, and asks for it once.
        QCOMPARE(f.count("BuscarFechaServidor"), 1);
        QCOMPARE(f.db.count("GN_DPLAD", "COD_EMPR = 2 AND COD_PPLA = 3 AND COD_OPCI = 113 AND ACT_ESTA = 'A' "
                                        "AND ACT_USUA = 'TESTER'"),
                 1);

        SClientDataSet& graph = *f.dtm.SClntDtStGnGrpla;
        // There is no graph yet, so the single row counted after the post must be the new one.
        QVERIFY(graph.isEmpty());
        graph.insert();
        // The key is filled in by the insert itself, from the template row (1, 3), before the test
        // has set any field.
        QCOMPARE(graph.fieldByName("COD_EMPR").asInteger(), 1);
        QCOMPARE(graph.fieldByName("COD_PPLA").asInteger(), 3);
        graph.fieldByName("GRA_DGST").setAsBytes(QByteArray("BM-image"));
        graph.post();
        QCOMPARE(f.graphs(1, 3), 1);
        QCOMPARE(f.db.count("GN_GRPLA", "COD_EMPR = 1 AND COD_PPLA = 3 AND ACT_ESTA = 'A' AND ACT_USUA = 'TESTER'"), 1);

        SClientDataSet& stages = *f.dtm.SClntGnDfadc;
        f.resetCounts();
        stages.append();
        QVERIFY(stages.fieldByName("DtfNmbEmpleado").asString().isEmpty());
        QCOMPARE(f.count("DtsPTemporal"), 0); // no responsible yet: no lookup
        stages.fieldByName("SEC_ETFA").setAsInteger(9);
        stages.fieldByName("NOM_ETFA").setAsString("ETAPA NUEVA");
        stages.fieldByName("COD_RTFA").setAsFloat(10001037.0);
        // Assigning the responsible costs the one lookup; the stage number and name set before it
        // cost none.
        QCOMPARE(f.count("DtsPTemporal"), 1);
        stages.post();
        QCOMPARE(f.db.count("GN_DFADC", "COD_EMPR = 1 AND COD_PPLA = 3 AND SEC_ETFA = 9 AND ACT_ESTA = 'A'"), 1);
    }

    // Editing a graph row or a stage stamps nothing: they keep the seed's audit columns.
    void editedDetailRowsKeepTheirStamps()
    {
        QFETCH_GLOBAL(QString, backend);
        DtmFixture f(backend);
        f.at(1, 2);
        SClientDataSet& stages = *f.dtm.SClntGnDfadc;
        stages.first();
        stages.edit();
        stages.fieldByName("NOM_ETFA").setAsString("REVISION CAMBIADA");
        stages.fieldByName("COD_RTFA").setAsFloat(10001074.0);
        stages.post();
        SClientDataSet& graph = *f.dtm.SClntDtStGnGrpla;
        graph.edit();
        graph.fieldByName("GRA_DGST").setAsBytes(QByteArray("BM-other"));
        graph.post();
        // Leaving the template and coming back reopens the stages and the graph, so the checks
        // read what was stored and not the edited copies in memory.
        f.at(1, 3);
        f.at(1, 2);
        for (SClientDataSet* ds : {&stages, &graph}) {
            ds->first();
            QCOMPARE(ds->fieldByName("ACT_USUA").asString(), QStringLiteral("ADMIN"));
            QCOMPARE(ds->fieldByName("ACT_ESTA").asString().trimmed(), QStringLiteral("A"));
            QCOMPARE(ds->fieldByName("ACT_HORA").asDateTime(), kSeedStamp);
        }
        // The new contents did arrive, so the old stamps are not the result of a post that was
        // lost.
        QCOMPARE(stages.fieldByName("NOM_ETFA").asString(), QStringLiteral("REVISION CAMBIADA"));
        QCOMPARE(graph.fieldByName("GRA_DGST").asBytes(), QByteArray("BM-other"));

        // A field row, in contrast, is stamped at every post.
        SClientDataSet& rows = *f.dtm.QryGnDplad;
        rows.first();
        rows.edit();
        rows.fieldByName("ADJ_GUID").setAsString("00000000-0000-0000-0000-000000000001");
        rows.post();
        // An edited field row is marked M, where a newly added one was marked A.
        QCOMPARE(rows.fieldByName("ACT_ESTA").asString(), QStringLiteral("M"));
        QCOMPARE(rows.fieldByName("ACT_USUA").asString(), QStringLiteral("TESTER"));
        // The exact time is not known beforehand, so the test asks only that it is later than the
        // seed's.
        QVERIFY(rows.fieldByName("ACT_HORA").asDateTime() > kSeedStamp);
    }

    void catalogueNames_data()
    {
        // The code is a QVariant so that a row can also pass null, for which no query at all is
        // expected.
        QTest::addColumn<QVariant>("opci");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("queries");
        QTest::newRow("blanks trimmed") << QVariant(999) << "Nombre Raro" << 1;
        QTest::newRow("no entry") << QVariant(424242) << "" << 1;
        QTest::newRow("null entry") << QVariant() << "" << 0;
    }

    void catalogueNames()
    {
        QFETCH_GLOBAL(QString, backend);
        QFETCH(QVariant, opci);
        QFETCH(QString, name);
        QFETCH(int, queries);
        DtmFixture f(backend);
        f.db.exec("INSERT INTO GN_RELAC (COD_OPCI, TIP_OPCI, NOM_OPCI, COD_ANTE) VALUES (999, 'C', :N, 11)",
                  {QStringLiteral("  Nombre Raro     ")});
        f.at(1, 2);
        SClientDataSet& rows = *f.dtm.QryGnDplad;
        rows.append();
        // Reset after the append, so that only the assignment of the code and the reading of its
        // name are counted.
        f.resetCounts();
        rows.fieldByName("COD_OPCI").setValue(opci);
        QCOMPARE(rows.fieldByName("DtfNmbOpci").asString(), name);
        QCOMPARE(f.count("DtsPConsGnRelac"), queries);
        // The row was needed only for its calculated name and is dropped without a post.
        rows.cancel();
    }
};

QTEST_GUILESS_MAIN(DGnPpladDetailTest)
#include "dgnpplad_detail_test.moc"
