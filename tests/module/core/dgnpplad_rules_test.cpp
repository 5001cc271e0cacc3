// The template rules of TDtmGnPplad on a seeded SQLite file and PostgreSQL: defaults of a
// new template, the workflow switches enforced at post (null versus "N" versus "S"), the
// refusals, the permission check, the refresh of details on scroll, and the audit stamps.
#include "dgnpplad_fixture.h"

#include "data/DataError.h"
#include "data/Field.h"
#include "data/SDataSource.h"

#include <QTest>
#include <QThread>

using namespace vgn;
using data::DataSetState;
using data::SClientDataSet;
using testing::DtmFixture;

namespace {

// In an expected map this text accepts whatever the column holds as long as it is not null, for
// values such as a type code or a time that the test does not fix.
const QString kNotNull = QStringLiteral("*"); // expectation: any value

// Reads each named column of template (empr, ppla) back from the database and holds it against one
// of three expectations: null, any value, or an exact text. The comparison trims the stored text,
// so padding around it does not matter. QVERIFY2 returns only from this helper: after a mismatch
// the test is marked failed, but the calling slot goes on.
void checkStored(DtmFixture& f, int empr, int ppla, const QVariantMap& expected)
{
    for (auto it = expected.constBegin(); it != expected.constEnd(); ++it) {
        const QVariant v = f.stored(it.key().toLatin1().constData(), empr, ppla);
        // Carries the column and the value found into the failure message, since the helper's own
        // line is the same for every column.
        const QByteArray what = (it.key() + QStringLiteral(" = ") + v.toString()).toUtf8();
        // Null has to be told apart first. A null variant turns into an empty text, so the text
        // comparison below would also accept a stored empty string where null is expected.
        if (it.value().isNull())
            QVERIFY2(v.isNull(), what.constData());
        else if (it.value().toString() == kNotNull)
            QVERIFY2(!v.isNull(), what.constData());
        else
            QVERIFY2(v.toString().trimmed() == it.value().toString(), what.constData());
    }
}

// Sets the fields through the dataset, as a person's typing would, so the callers put it in edit
// or insert first. The map hands out its keys in alphabetical order, not in the order written in
// the test row: COD_GENE is set before MAN_FLAD however they are listed.
void apply(SClientDataSet& ds, const QVariantMap& values)
{
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
        ds.fieldByName(it.key()).setValue(it.value());
}

// Builds the column maps used both for the values to set and for the values expected. A column
// named twice keeps the last value given.
QVariantMap flags(std::initializer_list<std::pair<const char*, QVariant>> list)
{
    QVariantMap m;
    for (const auto& [k, v] : list)
        m.insert(QString::fromLatin1(k), v);
    return m;
}

// A null variant clears the field when it stands among the changes, and demands a null column when
// it stands among the expected values.
const QVariant null;
const QVariant S(QStringLiteral("S"));
const QVariant N(QStringLiteral("N"));

} // namespace

// Slots build their own fixture, so none depends on what another left in the dataset module. The
// usual course is to place the list on a seeded template, change it, reset the request counts,
// post, and then read the outcome from the database rather than from the dataset.
class DGnPpladRulesTest : public QObject
{
    Q_OBJECT
private slots:
    // The rows added here are global data: Qt Test runs each slot once per backend, and the slots
    // read the name with QFETCH_GLOBAL. A slot with its own data table runs once for each pairing
    // of backend and row.
    void initTestCase_data() { testing::addBackendRows(); }

    void moduleDeclaresItsComponents()
    {
        QFETCH_GLOBAL(QString, backend);
        // The module is built here without a connection, so a second backend would only repeat the
        // same checks.
        if (backend != QLatin1String("sqlite"))
            QSKIP("no database involved");
        module::TDtmGnPplad dtm;
        const QStringList dataSets{"QryGnPplad", "SClntGnPplad", "QryGnPepla", "QryGnEmpre", "SClntDtStTemporal",
                                   "QryTemporal", "SClntDtStGnGrpla", "QryDQBE", "QryGnDplad", "SClntGnDfadc"};
        for (const QString& name : dataSets) {
            // The lookup goes by object name among the module's children, so renaming a dataset or
            // giving it another parent fails here even if the member pointer still works.
            auto* ds = dtm.findChild<SClientDataSet*>(name);
            QVERIFY2(ds, qPrintable(name));
            QVERIFY(!ds->isActive());
            // Construction alone must not open a dataset or tie it to a company.
            QCOMPARE(ds->company(), 0);
        }
        // Compares the order as well as the names, so a field added or moved in the module has to
        // be added or moved here too.
        QCOMPARE(dtm.QryGnPplad->fieldNames(),
                 QStringList({"ACT_USUA", "ACT_HORA", "ACT_ESTA", "COD_EMPR", "CAS_CONT", "COD_PPLA", "NOM_PPLA",
                              "PLA_PPLA", "COD_DOCU", "COD_GENE", "MAN_DGST", "EMA_NOTI", "TXT_NOTI", "MAN_INGD",
                              "MAN_PAKC", "MAN_ONLI", "KEY_FLDS", "MAN_FLWT", "COD_TIPO", "NOM_EMPL", "NOM_TIPO",
                              "NOM_DOCU", "MAN_GRAF", "MAN_MKWR", "USA_DQBE", "QBE_SSQL", "DtfNmbEmpresa",
                              "DtfNmbTipo", "DtfNmbEmpleado", "DtfNmbDocumento", "ADJ_GUID", "MAN_FLAD"}));
        QCOMPARE(dtm.SClntGnPplad->fieldCount(), 28);
        QCOMPARE(dtm.QryGnPplad->sql().size(), 10);
        // The statement is kept as a list of lines, and the leading blanks count: this is the
        // ninth line, index 8, exactly as it is held.
        QCOMPARE(dtm.QryGnPplad->sql().at(8), QStringLiteral("       MAN_FLAD"));
        QCOMPARE(dtm.QryGnPplad->fieldByName("KEY_FLDS").displayLabel(), QStringLiteral("Campos Llave Generaciòn"));
        QVERIFY(dtm.QryGnPplad->fieldByName("COD_PPLA").isKey());
        QVERIFY(!dtm.QryGnPplad->fieldByName("NOM_PPLA").isKey());
        QVERIFY(dtm.QryGnPplad->fieldByName("MAN_FLWT").isRequired());
        QVERIFY(!dtm.QryGnPplad->fieldByName("NOM_DOCU").inUpdate());
        // The text is compared to the last character, with its CRLF line ends and double blanks,
        // so even a change of layout in the statement shows up here.
        QCOMPARE(dtm.SClntGnDfadc->commandText(),
                 QStringLiteral("Select * from GN_DFADC\r\nwhere  COD_EMPR = :COD_EMPR\r\n  and  COD_PPLA = :COD_PPLA\r\n"));
        QCOMPARE(dtm.SClntGnDfadc->paramByName("COD_EMPR").type(), data::ParamType::SmallInt);
        QCOMPARE(dtm.QryGnDplad->paramByName("PIN_COD_PPLA").type(), data::ParamType::Integer);
        QCOMPARE(dtm.SClntDtStGnGrpla->fieldCount(), 7);
        QCOMPARE(dtm.SClntGnDfadc->fieldByName("DtfNmbEmpleado").size(), 100);
        // Each data source must point at its own dataset; a crossed pair would still compile, as
        // they share the same types.
        QCOMPARE(dtm.DtsGnDplad->dataSet(), dtm.QryGnDplad);
        QCOMPARE(dtm.SDtsGnGrpla->dataSet(), dtm.SClntDtStGnGrpla);
        QCOMPARE(dtm.DtsGnDfadc->dataSet(), dtm.SClntGnDfadc);
        QCOMPARE(dtm.DtsPDQBE->dataSet(), dtm.QryDQBE);
        QCOMPARE(dtm.DtsPDQBE->objectName(), QStringLiteral("DtsPDQBE"));
    }

    void newTemplateGetsDefaultsAndDeletesItsStages()
    {
        QFETCH_GLOBAL(QString, backend);
        DtmFixture f(backend);
        // An orphan stage under the code about to be used: the post removes it.
        f.db.exec("INSERT INTO GN_DFADC (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, COD_PPLA, SEC_ETFA, NOM_ETFA, "
                  "COD_RTFA) VALUES ('X', :H, 'A', 1, 901, 1, 'VIEJA', 10001037)",
                  {QDateTime::currentDateTime()});
        SClientDataSet& t = f.at(1, 2);
        // Template (1, 2) shows the tab, which makes the hidden tab after the insert a real change
        // and not the starting state.
        QCOMPARE(f.screen.tabVisible, std::optional<bool>(true));
        t.insert();
        QCOMPARE(f.screen.tabVisible, std::optional<bool>(false));
        QCOMPARE(t.fieldByName("MAN_FLWT").asString(), QStringLiteral("N"));
        QCOMPARE(t.fieldByName("COD_EMPR").asInteger(), 1);
        // The next free code is proposed, past the orphan stage's.
        QCOMPARE(t.fieldByName("COD_PPLA").asInteger(), 902);
        QVERIFY(!t.fieldByName("ACT_HORA").isNull());
        // Typing over the proposed 902 puts the new template on the orphan stage's code, so the
        // post has a stage to remove.
        t.fieldByName("COD_PPLA").setAsInteger(901);
        t.fieldByName("NOM_PPLA").setAsString("NUEVA");
        // The insert has already made its own requests; from here on the counts speak for the post
        // alone.
        f.resetCounts();
        t.post();
        // The single statement is the stage deletion that the default task flow "N" brings about.
        QCOMPARE(f.count("EjecutarSQL"), 1);
        QCOMPARE(f.count("BuscarFechaServidor"), 0); // taken when the row was started
        // Only the code and the name were typed. The other values follow from MAN_FLWT being "N"
        // at post: the switches are stored as "N" rather than null, and the document, responsible,
        // type and notification text are stored as null.
        QVariantMap expected = flags({{"MAN_FLWT", N}, {"USA_DQBE", N}, {"MAN_PAKC", N}, {"MAN_ONLI", N},
                                      {"EMA_NOTI", N}, {"MAN_INGD", N}, {"MAN_DGST", N}, {"MAN_GRAF", N},
                                      {"MAN_MKWR", N}, {"MAN_FLAD", N}, {"COD_DOCU", null}, {"COD_GENE", null},
                                      {"COD_TIPO", null}, {"TXT_NOTI", null}, {"ACT_ESTA", "A"},
                                      {"ACT_USUA", "TESTER"}, {"ACT_HORA", kNotNull}});
        checkStored(f, 1, 901, expected);
        QCOMPARE(f.stages(1, 901), 0);
        // The deletion is bound to the code posted, so the three stages of the template shown
        // before the insert are still there.
        QCOMPARE(f.stages(1, 2), 3);
    }

    // Each row names the fields to change, the columns expected afterwards, the rows left in the
    // two detail tables, and the number of EjecutarSQL requests. That last figure counts requests,
    // not rows: flow "N" removes three stages with one request. A removed graph row does not add
    // to it, hence 0 in the rows where the graph goes.
    void postEnforcesWorkflowSwitches_data()
    {
        QTest::addColumn<QVariantMap>("changes");
        QTest::addColumn<QVariantMap>("expected");
        QTest::addColumn<int>("graphRows");
        QTest::addColumn<int>("stageRows");
        QTest::addColumn<int>("deletions");
        // Template (1, 2) starts with every switch "S", a type, document, responsible,
        // one graph row and three stages.
        QTest::newRow("flow N clears all, keeps graph")
            << flags({{"MAN_FLWT", N}})
            << flags({{"COD_DOCU", null}, {"COD_GENE", null}, {"COD_TIPO", null}, {"TXT_NOTI", null},
                      {"MAN_PAKC", N}, {"MAN_ONLI", N}, {"EMA_NOTI", N}, {"MAN_INGD", N}, {"MAN_DGST", N},
                      {"MAN_GRAF", N}, {"MAN_MKWR", N}, {"MAN_FLAD", N}})
            << 1 << 0 << 1;
        // Unlike the flow switched off, the signature switched off stores null and not "N" in the
        // two graph switches, and it takes the graph row along. The document type stays, as it
        // hangs on the interface switch.
        QTest::newRow("signature N nulls graph switches")
            << flags({{"MAN_DGST", N}})
            << flags({{"MAN_GRAF", null}, {"MAN_MKWR", null}, {"COD_GENE", null}, {"COD_TIPO", kNotNull}})
            << 0 << 3 << 0;
        // Only "S" counts as on for the signature: null gives the same outcome as "N".
        QTest::newRow("signature null is not S")
            << flags({{"MAN_DGST", null}}) << flags({{"MAN_GRAF", null}, {"COD_GENE", null}}) << 0 << 3 << 0;
        QTest::newRow("graph null deletes graph row")
            << flags({{"MAN_GRAF", null}}) << flags({{"MAN_GRAF", null}, {"COD_GENE", kNotNull}}) << 0 << 3 << 0;
        // Null and "N" both remove the graph row, yet the column keeps whichever of the two was
        // entered; the post does not turn one into the other.
        QTest::newRow("graph N deletes graph row") << flags({{"MAN_GRAF", N}}) << flags({{"MAN_GRAF", "N"}}) << 0 << 3 << 0;
        // The change to KEY_FLDS has nothing to do with the switches; it gives the post something
        // to write while every switch stays "S".
        QTest::newRow("graph S keeps graph row") << flags({{"KEY_FLDS", "X"}}) << flags({{"MAN_GRAF", "S"}}) << 1 << 3 << 0;
        // Approval works the other way round from the graph switch: only an explicit "N" deletes
        // the stages, and null leaves all three in place.
        QTest::newRow("approval null deletes no stage")
            << flags({{"MAN_FLAD", null}}) << flags({{"MAN_FLAD", null}}) << 1 << 3 << 0;
        QTest::newRow("approval N deletes stages") << flags({{"MAN_FLAD", N}}) << flags({{"MAN_FLAD", "N"}}) << 1 << 0 << 1;
        QTest::newRow("interface N clears type") << flags({{"MAN_INGD", N}}) << flags({{"COD_TIPO", null}}) << 1 << 3 << 0;
        QTest::newRow("interface null clears type")
            << flags({{"MAN_INGD", null}}) << flags({{"COD_TIPO", null}}) << 1 << 3 << 0;
        // The responsible is demanded only while MAN_ONLI is "S". The same empty COD_GENE with the
        // switch left at "S" is refused in refusedPostKeepsEverything.
        QTest::newRow("offline signature needs no responsible")
            << flags({{"COD_GENE", null}, {"MAN_ONLI", N}}) << flags({{"COD_GENE", null}, {"MAN_DGST", "S"}}) << 1
            << 3 << 0;
    }

    void postEnforcesWorkflowSwitches()
    {
        QFETCH_GLOBAL(QString, backend);
        QFETCH(QVariantMap, changes);
        QFETCH(QVariantMap, expected);
        QFETCH(int, graphRows);
        QFETCH(int, stageRows);
        QFETCH(int, deletions);
        DtmFixture f(backend);
        SClientDataSet& t = f.at(1, 2);
        // The graph row must be listed before the edit, or a count of 0 afterwards would prove
        // nothing.
        QCOMPARE(f.dtm.SClntDtStGnGrpla->recordCount(), 1);
        t.edit();
        apply(t, changes);
        // Beginning an edit asks the server for its time, so the counts are reset after it and
        // before the post.
        f.resetCounts();
        t.post();
        QCOMPARE(t.state(), DataSetState::Browse);
        checkStored(f, 1, 2, expected);
        QCOMPARE(f.graphs(1, 2), graphRows);
        QCOMPARE(f.stages(1, 2), stageRows);
        QCOMPARE(f.count("EjecutarSQL"), deletions);
        // The other company's template of the same code is never touched.
        QCOMPARE(f.stages(2, 2), 3);
        QCOMPARE(f.graphs(2, 2), 1);
    }

    // A new template is posted while the graph list still shows the previous template's
    // row: switching its signature off deletes no graph row of another template.
    void newTemplateLeavesTheShownGraphRow_data()
    {
        // Both rows set MAN_FLWT to "S" because a new template starts with "N", and flow "N" keeps
        // graph rows anyway: the rule under test would not be reached.
        QTest::addColumn<QVariantMap>("changes");
        QTest::newRow("signature off") << flags({{"MAN_FLWT", S}, {"MAN_DGST", N}});
        QTest::newRow("signature on, graph off") << flags({{"MAN_FLWT", S}, {"MAN_DGST", S}, {"MAN_GRAF", N}});
    }

    void newTemplateLeavesTheShownGraphRow()
    {
        QFETCH_GLOBAL(QString, backend);
        QFETCH(QVariantMap, changes);
        DtmFixture f(backend);
        SClientDataSet& t = f.at(1, 2);
        t.insert();
        // The insert does not refresh the graph list, which still holds the row of template (1,
        // 2). This is the situation the test needs: a deletion of "the current graph row" would
        // hit the wrong template.
        QCOMPARE(f.dtm.SClntDtStGnGrpla->recordCount(), 1);
        t.fieldByName("COD_PPLA").setAsInteger(903);
        t.fieldByName("NOM_PPLA").setAsString("OTRA");
        apply(t, changes);
        t.post();
        QCOMPARE(f.db.count("GN_PPLAD", "COD_EMPR = 1 AND COD_PPLA = 903"), 1);
        QCOMPARE(f.graphs(1, 2), 1);
    }

    void refusedPostKeepsEverything_data()
    {
        // Every row must leave the database as it was, including rows whose switches call for
        // deletions. The messages are compared in full, so a changed wording has to be changed
        // here too.
        QTest::addColumn<QVariantMap>("changes");
        QTest::addColumn<QString>("message");
        QTest::newRow("interface without type")
            << flags({{"COD_TIPO", null}}) << "No existe Tipo Documental asociado para Interface!!. Verifique";
        // The approval switch "N" deletes the stages before the responsible is checked.
        QTest::newRow("online signature without responsible")
            << flags({{"COD_GENE", null}, {"MAN_FLAD", N}})
            << "No existe Funcionario Responsable asociado para Firma Digital!!. Verifique";
        QTest::newRow("flow N then missing name")
            << flags({{"MAN_FLWT", N}, {"NOM_PPLA", null}}) << "El campo 'Nombre' debe tener un valor";
        // The graph row goes in the last step of the rule; the refused post brings it back.
        QTest::newRow("signature N then missing name")
            << flags({{"MAN_DGST", N}, {"NOM_PPLA", null}}) << "El campo 'Nombre' debe tener un valor";
        // A null flow does not clear the other fields as "N" would; it ends as a missing required
        // value.
        QTest::newRow("flow null is not N")
            << flags({{"MAN_FLWT", null}}) << "El campo 'Flujo de Tareas' debe tener un valor";
    }

    void refusedPostKeepsEverything()
    {
        QFETCH_GLOBAL(QString, backend);
        QFETCH(QVariantMap, changes);
        QFETCH(QString, message);
        DtmFixture f(backend);
        SClientDataSet& t = f.at(1, 2);
        t.edit();
        apply(t, changes);
        try {
            t.post();
            QFAIL("post accepted");
        } catch (const data::DataError& e) {
            QCOMPARE(e.text(), message);
        }
        // The row stays open with the person's values, ready to be corrected and posted again.
        QCOMPARE(t.state(), DataSetState::Edit);
        QCOMPARE(f.stages(1, 2), 3);
        QCOMPARE(f.graphs(1, 2), 1);
        // Beginning the edit sets ACT_ESTA to "M" in the open row, so a stored "A" shows that
        // nothing of that row was written.
        checkStored(f, 1, 2, flags({{"MAN_FLWT", "S"}, {"COD_TIPO", kNotNull}, {"COD_GENE", kNotNull}, {"ACT_ESTA", "A"}}));
        t.cancel();
    }

    // A new template's code taken already, or by another user between the check and the
    // insert: the same clear message, the row still in insert with what the person typed,
    // and nothing of the post written.
    void takenCodeIsRefusedClearly_data()
    {
        // True puts the other user's insert after the check, at the moment the write request
        // starts; false puts it before the post.
        QTest::addColumn<bool>("meanwhile");
        QTest::addColumn<QVariantMap>("changes");
        // The task flow off deletes the code's stages first: the check comes before that.
        QTest::newRow("taken before the post") << false << flags({{"MAN_FLWT", N}});
        // Flow, signature and graph are all "S", so this post has no stage deletion to send, and
        // the count of EjecutarSQL must be 0 here as well.
        QTest::newRow("taken between the check and the insert")
            << true << flags({{"MAN_FLWT", S}, {"MAN_DGST", S}, {"MAN_GRAF", S}});
    }

    void takenCodeIsRefusedClearly()
    {
        QFETCH_GLOBAL(QString, backend);
        QFETCH(bool, meanwhile);
        QFETCH(QVariantMap, changes);
        DtmFixture f(backend);
        // Writes straight to the database, past the application connection, as another user's
        // session would, and so adds nothing to the request counts.
        auto takeCode = [&f] {
            f.db.exec("INSERT INTO GN_PPLAD (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, COD_PPLA, NOM_PPLA, MAN_FLWT) "
                      "VALUES ('OTRO', :H, 'A', 1, 903, 'DE OTRO USUARIO', 'N')",
                      {QDateTime::currentDateTime()});
        };
        // A stage under the code: a stage deletion sent before the refusal would take it.
        f.db.exec("INSERT INTO GN_DFADC (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, COD_PPLA, SEC_ETFA, NOM_ETFA, "
                  "COD_RTFA) VALUES ('OTRO', :H, 'A', 1, 903, 1, 'ETAPA', 10001037)",
                  {QDateTime::currentDateTime()});
        SClientDataSet& t = f.templates();
        t.insert();
        t.fieldByName("COD_PPLA").setAsInteger(903);
        t.fieldByName("NOM_PPLA").setAsString("MIA");
        apply(t, changes);
        if (meanwhile) {
            // This replaces the handler already on the connection, so it has to keep the counts
            // itself or f.count would stay at 0. The database is asked first because the hook
            // remains in place for the later post with code 904, when inserting 903 a second time
            // would fail. It refers to locals of this slot and must not outlive them.
            f.connection.onRequest = [&](const QString& what) {
                f.requests[what.toUpper()]++;
                if (what == QLatin1String("DtsPGnPplad") && !f.db.count("GN_PPLAD", "COD_PPLA = 903"))
                    takeCode();
            };
        } else {
            takeCode();
        }
        // Returns the text of the refusal, or a sentence that matches no expected message if the
        // post goes through, so the comparisons below fail in either wrong case. It can be called
        // again because a refused post leaves the row in insert.
        auto refusal = [&t] {
            try {
                t.post();
            } catch (const std::exception& e) {
                return QString::fromUtf8(e.what());
            }
            return QStringLiteral("post accepted a taken code");
        };
        f.resetCounts();
        QString shown = refusal();
        if (meanwhile && backend == QLatin1String("sqlite")) {
            // SQLite refuses the write of a transaction that read before the other user's
            // commit; posting again meets the check.
            QVERIFY2(shown.startsWith(QStringLiteral("La base de datos está ocupada con los cambios de otro usuario")),
                     qPrintable(shown));
            QCOMPARE(t.state(), DataSetState::Insert);
            shown = refusal();
        }
        QCOMPARE(shown, QStringLiteral("Ya existe una plantilla con el código 903 en la empresa 1 (VELMOR DEMO S.A.S.). "
                                       "Escriba otro código."));
        QCOMPARE(f.count("EjecutarSQL"), 0);
        // Taken beforehand, the check refuses before a write request is made: 0. Taken meanwhile,
        // PostgreSQL sends one and is refused. SQLite posts twice, but only the first reaches the
        // write, as the second stops at the check: again 1.
        QCOMPARE(f.count("DtsPGnPplad"), meanwhile ? 1 : 0);
        QCOMPARE(t.state(), DataSetState::Insert);
        QCOMPARE(t.fieldByName("COD_PPLA").asInteger(), 903);
        QCOMPARE(t.fieldByName("NOM_PPLA").asString(), QStringLiteral("MIA"));
        QCOMPARE(f.stored("NOM_PPLA", 1, 903).toString(), QStringLiteral("DE OTRO USUARIO"));
        QCOMPARE(f.stages(1, 903), 1);
        // Another code goes through.
        t.fieldByName("COD_PPLA").setAsInteger(904);
        t.post();
        QCOMPARE(f.stored("NOM_PPLA", 1, 904).toString(), QStringLiteral("MIA"));
    }

    // The company the person works in and the company of the selected row vary separately. The
    // outcome follows the first: row (2, 1) is refused while company 1 is current, and row (1, 1)
    // is deleted while company 2 is current.
    void deleteChecksPermissionsOfCurrentCompany_data()
    {
        QTest::addColumn<int>("company");
        QTest::addColumn<int>("rowCompany");
        QTest::addColumn<bool>("refused");
        // Only company 1 keeps its permission on template 1.
        QTest::newRow("own company with permission") << 1 << 1 << true;
        QTest::newRow("row of a company without, current with") << 1 << 2 << true;
        QTest::newRow("row of a company with, current without") << 2 << 1 << false;
    }

    void deleteChecksPermissionsOfCurrentCompany()
    {
        QFETCH_GLOBAL(QString, backend);
        QFETCH(int, company);
        QFETCH(int, rowCompany);
        QFETCH(bool, refused);
        DtmFixture f(backend);
        f.db.exec("DELETE FROM GN_PEPLA WHERE COD_EMPR = 2");
        SClientDataSet& t = f.at(rowCompany, 1);
        // The company is switched only after the row has been found, so the selected row and the
        // current company can differ when the delete begins.
        suite::ApplicationObject::instance().setTag(company);
        const int before = t.recordCount();
        bool thrown = false;
        try {
            t.deleteRecord();
        } catch (const data::DataError& e) {
            thrown = true;
            QCOMPARE(e.text(), QStringLiteral("La plantilla seleccionada tiene permisos asociados..."));
        }
        QCOMPARE(thrown, refused);
        // The bound parameter shows directly which company's permissions were asked for, whatever
        // the outcome.
        QCOMPARE(f.dtm.QryGnPepla->paramByName("PSM_COD_EMPR").value().toInt(), company);
        QCOMPARE(t.recordCount(), refused ? before : before - 1);
        QCOMPARE(f.db.count("GN_PPLAD", "COD_EMPR = :E AND COD_PPLA = 1", {rowCompany}), refused ? 1 : 0);
    }

    // stagesFor is the code bound to the stage list: the template's own while approval is "S",
    // otherwise 0. stageRows is then 3 for a seeded template, or 1 for the stage the test puts
    // under code 0.
    void scrollReopensDetails_data()
    {
        QTest::addColumn<int>("ppla");
        QTest::addColumn<int>("graphRows");
        QTest::addColumn<int>("stagesFor");
        QTest::addColumn<int>("stageRows");
        QTest::addColumn<int>("fieldRows");
        QTest::addColumn<bool>("tab");
        QTest::newRow("approval S, query design") << 2 << 1 << 2 << 3 << 3 << true;
        QTest::newRow("approval S, no graph") << 3 << 0 << 3 << 3 << 0 << false;
        QTest::newRow("approval N: code 0") << 5 << 0 << 0 << 1 << 0 << false;
        QTest::newRow("approval null: code 0") << 1 << 0 << 0 << 1 << 0 << false;
        // The tab follows the query design and not the number of field rows: here it shows with
        // none.
        QTest::newRow("no flow, query design") << 6 << 0 << 0 << 1 << 0 << true;
    }

    void scrollReopensDetails()
    {
        QFETCH_GLOBAL(QString, backend);
        QFETCH(int, ppla);
        QFETCH(int, graphRows);
        QFETCH(int, stagesFor);
        QFETCH(int, stageRows);
        QFETCH(int, fieldRows);
        QFETCH(bool, tab);
        DtmFixture f(backend);
        // A stage under code 0 makes the two cases distinct: a list bound to 0 shows one row,
        // while a list that was merely emptied would show none.
        f.db.exec("INSERT INTO GN_DFADC (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, COD_PPLA, SEC_ETFA, NOM_ETFA, "
                  "COD_RTFA) VALUES ('X', :H, 'A', 1, 0, 1, 'ETAPA CERO', 10001037)",
                  {QDateTime::currentDateTime()});
        // Starting from a template of another company makes the move to the tested one a real
        // scroll, and the activation count is set to zero only after this first one.
        f.at(2, 4); // start elsewhere
        f.screen.fieldsPageActivations = 0;
        // Enabled by hand so that finding it disabled below can only come from the scroll.
        f.screen.queryButton.setEnabled(true);
        f.at(1, ppla);
        QCOMPARE(f.dtm.SClntDtStGnGrpla->recordCount(), graphRows);
        QCOMPARE(f.dtm.SClntDtStGnGrpla->paramByName("P_COD_EMPR").value().toInt(), 1);
        QCOMPARE(f.dtm.SClntGnDfadc->paramByName("COD_PPLA").value().toInt(), stagesFor);
        QCOMPARE(f.dtm.SClntGnDfadc->recordCount(), stageRows);
        QCOMPARE(f.dtm.QryGnDplad->recordCount(), fieldRows);
        QCOMPARE(f.screen.tabVisible, std::optional<bool>(tab));
        QVERIFY(f.screen.fieldsPageActivations > 0);
        QVERIFY(!f.screen.queryButton.isEnabled());
    }

    // Inserting, and a list left empty by a delete, keep the graph and stage lists; the
    // field rows are those of template code 0.
    void scrollWithoutSavedTemplate()
    {
        QFETCH_GLOBAL(QString, backend);
        DtmFixture f(backend);
        // A field row under code 0 of company 3 lets the test tell code 0, which has a row, from
        // the proposed code 1, which has none.
        f.db.exec("INSERT INTO GN_DPLAD (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, COD_PPLA, COD_OPCI) "
                  "VALUES ('X', :H, 'A', 3, 0, 113)",
                  {QDateTime::currentDateTime()});
        // Fills the graph list with one row and the stage list with three; the same figures below
        // show that the lists were kept.
        f.at(1, 2);
        QCOMPARE(f.dtm.SClntGnDfadc->recordCount(), 3);
        // Company 3 has no templates: the master form would list none.
        SClientDataSet& t = *f.dtm.QryGnPplad;
        // The list is closed before the company changes and opened after, so that it is read for
        // company 3. Both the connection's company and the application's tag have to be switched.
        t.close();
        f.connection.currentCompany = [] { return 3; };
        suite::ApplicationObject::instance().setTag(3);
        t.open();
        QVERIFY(t.isEmpty());
        t.insert();
        QCOMPARE(f.dtm.SClntDtStGnGrpla->recordCount(), 1);
        QCOMPARE(f.dtm.SClntGnDfadc->recordCount(), 3);
        // The new template's field rows are those of its proposed code: none.
        QCOMPARE(f.dtm.QryGnDplad->paramByName("PIN_COD_PPLA").value().toInt(), 1);
        QCOMPARE(f.dtm.QryGnDplad->recordCount(), 0);
        QCOMPARE(f.screen.tabVisible, std::optional<bool>(false));
        t.fieldByName("COD_PPLA").setAsInteger(77);
        t.fieldByName("NOM_PPLA").setAsString("TEMPORAL");
        t.post();
        // Closed on purpose: finding it active after the delete proves that the after-scroll rule
        // opened it again.
        f.dtm.QryGnDplad->close();
        t.deleteRecord(); // the list becomes empty and the after-scroll rule runs
        QVERIFY(t.isEmpty());
        QCOMPARE(f.dtm.SClntDtStGnGrpla->recordCount(), 1);
        QCOMPARE(f.dtm.SClntGnDfadc->recordCount(), 3);
        QVERIFY(f.dtm.QryGnDplad->isActive());
        QCOMPARE(f.dtm.QryGnDplad->paramByName("PIN_COD_PPLA").value().toInt(), 0);
        QCOMPARE(f.db.count("GN_PPLAD", "COD_EMPR = 3"), 0);
    }

    // The company is filled in at the insert and again at the post, and the one current at the
    // post is stored: the row starts with 1 and ends under 2.
    void newTemplateTakesCompanyCurrentAtPost()
    {
        QFETCH_GLOBAL(QString, backend);
        DtmFixture f(backend);
        SClientDataSet& t = f.templates();
        t.insert();
        QCOMPARE(t.fieldByName("COD_EMPR").asInteger(), 1);
        t.fieldByName("COD_PPLA").setAsInteger(902);
        t.fieldByName("NOM_PPLA").setAsString("CAMBIO DE EMPRESA");
        suite::ApplicationObject::instance().setTag(2);
        t.post();
        // Counted over all companies, so a copy stored under company 1 as well would be noticed.
        QCOMPARE(f.db.count("GN_PPLAD", "COD_PPLA = 902"), 1);
        checkStored(f, 2, 902, flags({{"ACT_ESTA", "A"}, {"NOM_PPLA", "CAMBIO DE EMPRESA"}}));
    }

    // The edit takes the user and the server time when it begins; the post stamps the user
    // again but keeps that time.
    void editStampsWhenEditBegins()
    {
        QFETCH_GLOBAL(QString, backend);
        DtmFixture f(backend);
        SClientDataSet& t = f.at(1, 3);
        // A different user at the edit and at the post tells which of the two moments left its
        // mark on the row.
        suite::gStCodiUsua = QStringLiteral("EDITOR");
        f.resetCounts();
        t.edit();
        QCOMPARE(f.count("BuscarFechaServidor"), 1);
        QCOMPARE(t.fieldByName("ACT_ESTA").asString(), QStringLiteral("M"));
        QCOMPARE(t.fieldByName("ACT_USUA").asString(), QStringLiteral("EDITOR"));
        const QDateTime began = t.fieldByName("ACT_HORA").asDateTime();
        QVERIFY(began.isValid());
        // The pause keeps the two moments apart; without it, a time taken again at the post could
        // equal the first one and go unnoticed.
        QThread::msleep(20);
        t.fieldByName("NOM_PPLA").setAsString("CARTA DE VACACIONES 2");
        suite::gStCodiUsua = QStringLiteral("POSTER");
        t.post();
        // Still one request in total, so the post did not ask for the time again.
        QCOMPARE(f.count("BuscarFechaServidor"), 1);
        // Closing and reading again brings the values from the database instead of those left in
        // the open list.
        t.close();
        f.at(1, 3);
        QCOMPARE(t.fieldByName("ACT_HORA").asDateTime(), began);
        QCOMPARE(t.fieldByName("ACT_USUA").asString(), QStringLiteral("POSTER"));
        QCOMPARE(t.fieldByName("ACT_ESTA").asString(), QStringLiteral("M"));
    }
};

// Runs the slots under a QCoreApplication, so the tests need no display. The moc output is
// included below because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(DGnPpladRulesTest)
#include "dgnpplad_rules_test.moc"
