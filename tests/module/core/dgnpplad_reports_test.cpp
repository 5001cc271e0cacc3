// The data module's report side on a seeded database: the report functions and variable
// handlers, editing a template's layout through the scripted designer (starting layout,
// designed query, migration with its backup, designer failures, cancel), the backup names a
// template may not take, and a layout of amounts in words rendered to PDF.
#include "dgnpplad_fixture.h"

#include "data/DataError.h"
#include "data/Field.h"
#include "module/core/UMontoEscrito.h"
#include "report/export/PdfExporter.h"
#include "report/layout/PreparedReport.h"
#include "report/model/Band.h"
#include "report/model/MemoView.h"
#include "report/model/Report.h"
#include "report/model/ReportPage.h"
#include "report/model/Units.h"
#include "report/xml/LayoutReader.h"
#include "suite/core/ClientDataSetReportAdapter.h"
#include "suite/core/DialogService.h"
#include "suite/core/TBwFrxDataSet.h"

#include <QDirIterator>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace vgn;
using data::DataSetState;
using testing::DtmFixture;

namespace {

// Joins the text of the prepared objects, page by page and in object order, with one line per
// object. An object without text adds an empty line. A search for a phrase therefore matches only
// inside a single object, unless the phrase itself holds a line break.
QString preparedText(const report::PreparedReport& prepared)
{
    QStringList texts;
    for (const report::PreparedPage& page : prepared.pages)
        for (const report::PreparedObject& o : page.objects)
            texts << o.text;
    return texts.join(QLatin1Char('\n'));
}

// Walks the tree recursively and counts hidden files too. Directories are not listed, and a root
// that does not exist gives an empty list, so an empty result means no file was written but does
// not show whether a folder was created.
QStringList filesUnder(const QString& root)
{
    QStringList files;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    return files;
}

// A stored layout with an ADO query written in the letter cases and spacings old layouts have.
QByteArray adoLayout(const char* className)
{
    // The class name is spliced in as it is between two raw literals, so the caller decides its
    // letter case. The two timeout attributes differ in case, which keeps them distinct in XML.
    // The first has a digits-only value and gets deleted by the migration; the second holds "3x"
    // and has to stay. The memo text repeats the class name to show that plain text is rewritten
    // as well.
    return QByteArray(R"(<?xml version="1.0" encoding="utf-8"?>
<TfrxReport Version="6.9.14" ScriptLanguage="PascalScript" ScriptText.Text="begin&#13;&#10;&#13;&#10;end.">
  <TfrxDataPage Name="Data" Height="1000" Left="0" Top="0" Width="1000">
    <)") + className + R"( Name="ADOQuery1" UserName="ADOQuery1" CloseDataSource="True" commandtimeout = "30" CommandTimeout="3x" LockType="ltReadOnly" SQL.Text="SELECT COD_EMPR FROM GN_EMPRE" Database="ADODatabase1"/>
  </TfrxDataPage>
  <TfrxReportPage Name="Page1" PaperWidth="210" PaperHeight="297" PaperSize="9">
    <TfrxMemoView Name="Memo1" Left="0" Top="0" Width="200" Height="20" Text="TfrxADOQuery"/>
  </TfrxReportPage>
</TfrxReport>
)";
}

} // namespace

// The backend comes from global data, so the whole set of tests runs once per backend row,
// including those that touch no database. A test that needs the data module builds its own
// DtmFixture, while the scripted dialogs and the profile folder are replaced by init() before each
// run.
class DGnPpladReportsTest : public QObject
{
    Q_OBJECT
    suite::ScriptedDialogService* dialogs = nullptr;
    // Owns the folder that USERPROFILE points to. Assigning a new one in init() deletes the
    // previous folder together with the backups written there.
    std::unique_ptr<QTemporaryDir> profile;

    // Writes the layout straight to the table, past the client dataset. The dataset is closed
    // before the row is looked up again, so that the test does not go on with rows read before the
    // update.
    void setLayout(DtmFixture& f, int ppla, const QByteArray& layout)
    {
        f.db.exec(QStringLiteral("UPDATE GN_PPLAD SET PLA_PPLA = :L WHERE COD_EMPR = 1 AND COD_PPLA = :P"),
                  {layout, ppla});
        f.dtm.QryGnPplad->close();
        f.at(1, ppla);
    }
    // Spells the path out instead of asking the data module for it, so a change in the module's
    // folder or file extension makes the tests fail. TESTER is the user name the fixture runs
    // under.
    QString backupPath(const QString& name) const
    {
        return profile->path() + QStringLiteral("/Desktop/TESTER/Plantillas Reporteador/") + name + QStringLiteral(".fr3");
    }

private slots:
    void initTestCase_data() { testing::addBackendRows(); }

    // Runs before each test and each data row, so the counts of shown messages and designer calls
    // start from zero and no queued answer or session carries over.
    void init()
    {
        auto scripted = std::make_unique<suite::ScriptedDialogService>();
        // The raw pointer is taken before ownership moves to the application object. It stays
        // usable until the next init() installs another service.
        dialogs = scripted.get();
        suite::ApplicationObject::instance().setDialogs(std::move(scripted));
        profile = std::make_unique<QTemporaryDir>();
        // The environment belongs to the whole process. Setting it here also repairs it after the
        // test that unsets the variable.
        qputenv("USERPROFILE", profile->path().toUtf8());
    }

    void functionsRegisteredOnBothReports()
    {
        QFETCH_GLOBAL(QString, backend);
        DtmFixture f(backend);
        // The order matters, because the names are compared by index with the order of
        // registration.
        const QStringList names{"ValorEscrito", "ValorEscritoAlterno", "DeletrearNumero", "NumeroEscrito"};
        for (report::Report* r : {f.dtm.frxRptInicial, f.dtm.frxRptDesign}) {
            // A failed QCOMPARE returns from the test, so the index accesses below are reached
            // only with four functions present.
            QCOMPARE(int(r->functions().size()), 4);
            for (int i = 0; i < 4; ++i) {
                QCOMPARE(r->functions()[size_t(i)].name(), names[i]);
                QCOMPARE(r->functions()[size_t(i)].category, QStringLiteral("Funciones Velmor"));
            }
        }
        // The two reports register the same function with slightly different descriptions, "el
        // número" in one and "un número" in the other, so each text is checked on its own.
        QCOMPARE(f.dtm.frxRptInicial->functions()[3].description, QStringLiteral("Devuelve el número en letras"));
        QCOMPARE(f.dtm.frxRptDesign->functions()[3].description, QStringLiteral("Devuelve un número en letras"));
        QCOMPARE(f.dtm.frxRptInicial->functions()[0].declaration,
                 QStringLiteral("Function ValorEscrito(pExValor:Extended):string;"));
        // The list report registers no functions for display but still has the handler connected,
        // so calls in its layout can be answered.
        QVERIFY(f.dtm.frxRptGnPplad->functions().empty());
        QVERIFY(f.dtm.frxRptGnPplad->onUserFunction);
    }

    void variablesBySubstringOrExactName()
    {
        QFETCH_GLOBAL(QString, backend);
        DtmFixture f(backend);
        // A recognisable value passed in, so that a handler that leaves its argument alone can be
        // told from one that clears it.
        const QVariant untouched(QStringLiteral("as passed"));
        struct Case
        {
            const char* name;
            QVariant design; // invalid: left as passed
            QVariant list;
        };
        const QString format = module::TDtmGnPplad::shortDateFormat();
        // The second row separates the two handlers: "xgStCodUsua1" merely contains the known
        // name, which is enough for the design report but not for the list report. The third row
        // shows that both are case-sensitive. An invalid QVariant in a column means the value must
        // come back as passed.
        const Case cases[] = {
            {"gStCodUsua", QStringLiteral("TESTER"), QStringLiteral("TESTER")},
            {"xgStCodUsua1", QStringLiteral("TESTER"), QVariant()},
            {"gstcodusua", QVariant(), QVariant()},
            {"gSmCodEmpr", 1, QVariant()},
            {"gStNomProg", QStringLiteral("VGnPplad"), QVariant()},
            {"gStDateFormat", format, format},
            {"Otra", QVariant(), QVariant()},
        };
        for (const Case& c : cases) {
            const QString name = QString::fromLatin1(c.name);
            QVariant design = untouched, list = untouched;
            f.dtm.frxRptDesignGetValue(name, design);
            f.dtm.frxRptGnPpladGetValue(name, list);
            QCOMPARE(design, c.design.isValid() ? c.design : untouched);
            QCOMPARE(list, c.list.isValid() ? c.list : untouched);
        }
        // Upper-case M is the month letter in Qt's date formats, and the format handed to the
        // reports must not contain it.
        QVERIFY(!format.contains(QLatin1Char('M')));
    }

    void userFunctionsInAnyLetterCase()
    {
        QFETCH_GLOBAL(QString, backend);
        DtmFixture f(backend);
        struct Case
        {
            const char* name;
            QVariantList params;
            QString expected;
        };
        // Three of the expected texts come from calling the words routines directly, so those rows
        // check that the name is routed and the arguments are passed on, not the wording itself.
        // The variant carries 1234.56 as a double while the expected call uses a long double
        // literal; where the two types differ in precision, the words must still agree.
        const Case cases[] = {
            {"valorescrito", {1234.56}, module::ValorEscrito(1234.56L, 1, f.dtm.QryTemporal)},
            {"VALORESCRITOALTERNO", {1234.56, true}, module::MontoEnLetras(1, f.dtm.QryTemporal, true, 1234.56L)},
            {"DeletrearNumero", {QStringLiteral("1.50"), QStringLiteral("-")}, QStringLiteral("UNO-PUNTO-CINCO-CERO")},
            {"numeroEscrito", {2.25}, module::NumeroConDecimales(1, f.dtm.QryTemporal, 2.25L)},
        };
        for (const Case& c : cases) {
            QVariant result;
            f.dtm.frxRptDesignUserFunction(QString::fromLatin1(c.name), c.params, result);
            QCOMPARE(result.toString(), c.expected);
            // Keeps a row from passing merely because both sides are empty.
            QVERIFY(!c.expected.isEmpty());
        }
        // An unknown function name must neither throw nor overwrite the result.
        QVariant result(QStringLiteral("kept"));
        f.dtm.frxRptDesignUserFunction(QStringLiteral("Otra"), {1}, result);
        QCOMPARE(result.toString(), QStringLiteral("kept"));
        // Text that is not a number is reported as an error rather than read as zero.
        QVERIFY_THROWS_EXCEPTION(Error, f.dtm.frxRptDesignUserFunction(QStringLiteral("ValorEscrito"),
                                                                      {QStringLiteral("doce")}, result));
        // DeletrearNumero takes the text and a separator, so one parameter is too few and must
        // raise an error.
        QVERIFY_THROWS_EXCEPTION(Error, f.dtm.frxRptDesignUserFunction(QStringLiteral("DeletrearNumero"), {1}, result));
    }

    void migrationRewrites_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QString>("migrated");
        QTest::newRow("class case-exact") << "<TfrxADOQuery/><tfrxadoquery/>" << "<TBwFrxDataSet/><tfrxadoquery/>";
        // Only the attribute itself is removed, from its name to the closing quote. The blank
        // before it and the blank after it both stay, which is why the result has two blanks after
        // Q.
        QTest::newRow("timeout any case, blanks") << "<Q commandtimeout = \"30\" A=\"1\"/>" << "<Q  A=\"1\"/>";
        QTest::newRow("timeout not digits kept") << "<Q CommandTimeout=\"3x\"/>" << "<Q CommandTimeout=\"3x\"/>";
        // The name has to start at a word boundary, so an attribute that merely ends in
        // CommandTimeout is kept.
        QTest::newRow("timeout word boundary") << "<Q XCommandTimeout=\"3\"/>" << "<Q XCommandTimeout=\"3\"/>";
        // The value may hold letters, digits and underscores. The next row has a blank inside the
        // quotes, no longer matches and is kept whole.
        QTest::newRow("lock type word") << "<Q LOCKTYPE=\"lt_Read1\" B=\"2\"/>" << "<Q  B=\"2\"/>";
        QTest::newRow("lock type two words kept") << "<Q LockType=\"lt read\"/>" << "<Q LockType=\"lt read\"/>";
        // The rewrite works on the raw text and knows nothing of XML structure, so a memo that
        // mentions the class name changes too.
        QTest::newRow("memo text too") << "Text=\"TfrxADOQuery\"" << "Text=\"TBwFrxDataSet\"";
    }

    void migrationRewrites()
    {
        QFETCH(QString, layout);
        QFETCH(QString, migrated);
        // The function is static and works on text alone, so no fixture is needed.
        QCOMPARE(module::TDtmGnPplad::migrateLayoutText(layout), migrated);
    }

    // Names with path separators, a colon, a wildcard or a control character are refused, not
    // cleaned up, so two different names cannot be turned into the same file by replacement.
    // Accented letters are ordinary characters and pass unchanged.
    void backupNamesStayInsideTheFolder_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("plain") << "CARTA DE VACACIONES" << true;
        QTest::newRow("accents") << "CERTIFICACIÓN Ñ" << true;
        QTest::newRow("parent") << "../../etc/x" << false;
        QTest::newRow("dots only") << ".." << false;
        QTest::newRow("slash") << "a/b" << false;
        QTest::newRow("backslash") << "a\\b" << false;
        QTest::newRow("colon") << "C:x" << false;
        QTest::newRow("star") << "a*b" << false;
        QTest::newRow("control") << QStringLiteral("a\nb") << false;
        QTest::newRow("empty") << "" << false;
    }

    void backupNamesStayInsideTheFolder()
    {
        QFETCH(QString, name);
        QFETCH(bool, accepted);
        // The folder must end in a slash, because the name is appended to it directly: folder,
        // then "CARTA DE VACACIONES", then ".fr3".
        const QString folder = QStringLiteral("/tmp/backups/");
        if (accepted)
            QCOMPARE(module::TDtmGnPplad::backupFileName(folder, name), folder + name + QStringLiteral(".fr3"));
        else
            QVERIFY_THROWS_EXCEPTION(Error, module::TDtmGnPplad::backupFileName(folder, name));
    }

    void backupFolderFromProfileOrHome()
    {
        QFETCH_GLOBAL(QString, backend);
        DtmFixture f(backend);
        QCOMPARE(f.dtm.backupFolder(), profile->path() + QStringLiteral("/Desktop/TESTER/Plantillas Reporteador/"));
        // Without the profile variable the path falls back to the home directory. The next init()
        // sets the variable again.
        qunsetenv("USERPROFILE");
        QCOMPARE(f.dtm.backupFolder(), QDir::homePath() + QStringLiteral("/Desktop/TESTER/Plantillas Reporteador/"));
    }

    void newTemplateGetsTheStartingLayoutThatRendersAfterStoring()
    {
        QFETCH_GLOBAL(QString, backend);
        DtmFixture f(backend);
        data::SClientDataSet& t = f.at(1, 4); // PAZ Y SALVO: no layout, no designed query
        // Starts at -1 so that the comparison below also fails when the designer session never
        // ran.
        int datasetsSeen = -1;
        // The session runs inside EditarPlantilla(). A failing check in the lambda marks the test
        // as failed but returns only from the lambda, so the test body goes on after it.
        dialogs->pushDesignSession([&](report::Report& r, const suite::DesignerOptions& o) {
            datasetsSeen = r.dataSets().size();
            QCOMPARE(o.scriptLanguage, QStringLiteral("PascalScript"));
            QVERIFY(r.dataPage()->findObject(u"QryGnEmpre"));
            // The designer learns the embedded query's fields by running it.
            QVERIFY(o.fieldNames);
            // Asked in lower case although the object is named QryGnEmpre, so the lookup has to
            // ignore letter case. An unknown query gives no list at all instead of an empty one.
            const std::optional<QStringList> fields = o.fieldNames(QStringLiteral("qrygnempre"));
            QVERIFY(fields && fields->contains(QStringLiteral("NOM_EMPR")));
            QVERIFY(!o.fieldNames(QStringLiteral("NoSuchQuery")));
        });
        f.dtm.EditarPlantilla();
        QCOMPARE(dialogs->designCount(), 1);
        QCOMPARE(datasetsSeen, 1);
        // Editing only puts the layout into the row's field and leaves the row in edit state; the
        // table changes when the caller posts.
        QCOMPARE(t.state(), DataSetState::Edit);
        t.post();

        // Read back from the database into a fresh report, as a later edit or print would.
        const QByteArray stored = f.stored("PLA_PPLA", 1, 4).toByteArray();
        QVERIFY(stored.contains("TBwFrxDataSet"));
        report::Report r;
        report::LayoutReader().read(stored, r);
        QVERIFY(dynamic_cast<suite::TBwFrxDataSet*>(r.dataPage()->findObject(u"QryGnEmpre")));
        // The handlers have to be attached before the report is prepared, since the user and
        // program names in the printed text are supplied through them.
        f.dtm.attachReportHandlers(r, false);
        const QString text = preparedText(f.dtm.prepareReport(r));
        const QString company = f.db.scalar(QStringLiteral("SELECT NOM_EMPR FROM GN_EMPRE WHERE COD_EMPR = 1")).toString();
        // The name is trimmed so that padding blanks in the column do not matter, and the whole
        // text is printed when the check fails.
        QVERIFY2(text.contains(company.trimmed()), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("Usuario: TESTER")));
        QVERIFY(text.contains(QStringLiteral("Velmor: VGnPplad")));
    }

    void designedQueryMustBePrepared()
    {
        QFETCH_GLOBAL(QString, backend);
        DtmFixture f(backend);
        for (int ppla : {6, 2}) { // without a layout, then with one
            data::SClientDataSet& t = f.at(1, ppla);
            const QVariant before = f.stored("PLA_PPLA", 1, ppla);
            // Reset for each template, so the count below belongs to this refusal alone.
            f.screen.fieldsPageActivations = 0;
            // Written with try and catch instead of the throwing macro because the exact message
            // is checked too.
            try {
                f.dtm.EditarPlantilla();
                QFAIL("no refusal");
            } catch (const data::DataError& e) {
                QCOMPARE(e.text(), QStringLiteral("La consulta debe ser preparada antes de crear y/o modificar el "
                                                  "diseño del reporte."));
            }
            // The refusal also brings the fields page forward once, while the designer stays
            // closed and neither the row's state nor its stored layout changes.
            QCOMPARE(f.screen.fieldsPageActivations, 1);
            QCOMPARE(dialogs->designCount(), 0);
            QCOMPARE(t.state(), DataSetState::Browse);
            QCOMPARE(f.stored("PLA_PPLA", 1, ppla), before);
        }
    }

    void migrationAskedAndBackedUpOnlyOnYes()
    {
        QFETCH_GLOBAL(QString, backend);
        DtmFixture f(backend);
        // The odd letter case is deliberate: the question must still be asked for "tfrxADOquery",
        // while the case-exact class rewrite must leave it alone.
        const QByteArray layout = adoLayout("tfrxADOquery");
        setLayout(f, 1, layout);

        // No: nothing written, the layout edited as stored, and the question comes again.
        dialogs->pushAnswer(suite::Answer::No);
        f.dtm.EditarPlantilla();
        QCOMPARE(dialogs->shown().size(), 1);
        const suite::ShownMessage question = dialogs->shown().first();
        QCOMPARE(question.icon, suite::MessageIcon::Question);
        QCOMPARE(question.buttons, suite::MessageButtons::YesNo);
        QCOMPARE(question.text,
                 QStringLiteral("Desea migrar las consultas ADO actuales al nuevo componente de consultas BrenloWorks?."
                                "\r\nSe realizará una copia de seguridad de la plantilla actual en: \r\n") +
                     profile->path() + QStringLiteral("/Desktop/TESTER/Plantillas Reporteador/"));
        QVERIFY(filesUnder(profile->path()).isEmpty());
        QVERIFY(f.dtm.QryGnPplad->fieldByName(QStringLiteral("PLA_PPLA")).asBytes().contains("commandtimeout"));
        // Takes the row out of edit state, so the second round starts again from the stored
        // layout.
        f.dtm.QryGnPplad->cancel();

        // Yes: the backup holds the layout as stored (as lines), the result is migrated.
        dialogs->pushAnswer(suite::Answer::Yes);
        f.dtm.EditarPlantilla();
        QCOMPARE(dialogs->shown().size(), 2);
        QFile backup(backupPath(QStringLiteral("CERTIFICADO LABORAL")));
        QVERIFY(backup.open(QIODevice::ReadOnly));
        // The layout has bare line feeds, and the backup writes each as a carriage return plus
        // line feed. The comparison works on a copy because replace() changes its object and the
        // original is needed again below.
        QCOMPARE(backup.readAll(), QByteArray(layout).replace("\n", "\r\n"));
        const QByteArray result = f.dtm.QryGnPplad->fieldByName(QStringLiteral("PLA_PPLA")).asBytes();
        // Lower-case class name: the class rewrite is case-exact, the deletions are not.
        QVERIFY(result.contains("tfrxADOquery"));
        QVERIFY(!result.contains("commandtimeout"));
        QVERIFY(result.contains("CommandTimeout=\"3x\""));
        QVERIFY(!result.contains("LockType"));
        QVERIFY(result.contains("Text=\"TBwFrxDataSet\""));

        // Cancelling the row restores the stored layout; the backup stays.
        f.dtm.QryGnPplad->cancel();
        QCOMPARE(f.dtm.QryGnPplad->fieldByName(QStringLiteral("PLA_PPLA")).asBytes(), layout);
        QCOMPARE(f.stored("PLA_PPLA", 1, 1).toByteArray(), layout);
        QVERIFY(backup.exists());
    }

    void migratedQueryLoadsAsTheSuiteQuery()
    {
        QFETCH_GLOBAL(QString, backend);
        DtmFixture f(backend);
        // Here the class name has the exact case, so the element itself is rewritten and the
        // reader creates the suite's query for it.
        setLayout(f, 1, adoLayout("TfrxADOQuery"));
        dialogs->pushAnswer(suite::Answer::Yes);
        bool suiteQuery = false;
        dialogs->pushDesignSession([&](report::Report& r, const suite::DesignerOptions&) {
            // Checked inside the session because that is when the migrated report is loaded and in
            // the designer's hands.
            suiteQuery = dynamic_cast<suite::TBwFrxDataSet*>(r.dataPage()->findObject(u"ADOQuery1")) != nullptr;
        });
        f.dtm.EditarPlantilla();
        QVERIFY(suiteQuery);
        f.dtm.QryGnPplad->post();
        const QByteArray stored = f.stored("PLA_PPLA", 1, 1).toByteArray();
        QVERIFY(stored.contains("<TBwFrxDataSet"));
        QVERIFY(!stored.contains("LockType"));
        // The attribute the suite's query does not read survives the round trip.
        QVERIFY(stored.contains("Database=\"ADODatabase1\""));
    }

    void sameNameSharesOneBackupAndHostileNamesWriteNothing()
    {
        QFETCH_GLOBAL(QString, backend);
        DtmFixture f(backend);
        // Both templates get the same name but differently cased class names, which later tells
        // whose backup is on disk.
        for (int ppla : {1, 5})
            f.db.exec(QStringLiteral("UPDATE GN_PPLAD SET NOM_PPLA = 'MISMO NOMBRE', PLA_PPLA = :L WHERE COD_EMPR = 1 "
                                     "AND COD_PPLA = :P"),
                      {adoLayout(ppla == 1 ? "TfrxADOQuery" : "TFRXADOQUERY"), ppla});
        for (int ppla : {1, 5}) {
            f.dtm.QryGnPplad->close();
            f.at(1, ppla);
            dialogs->pushAnswer(suite::Answer::Yes);
            f.dtm.EditarPlantilla();
            // Cancels the edit before the next template is looked up. The backup file is not part
            // of the row, so it remains.
            f.dtm.QryGnPplad->cancel();
        }
        QCOMPARE(filesUnder(profile->path()).size(), 1);
        QFile backup(backupPath(QStringLiteral("MISMO NOMBRE")));
        QVERIFY(backup.open(QIODevice::ReadOnly));
        // The search is case-sensitive, so the memo text "TfrxADOQuery" present in both layouts
        // cannot match; only the second template's element does.
        QVERIFY(backup.readAll().contains("TFRXADOQUERY")); // the later one won

        QTemporaryDir outside;
        // The path climbs out of the temporary folder and back into it: for a folder /tmp/X it
        // reads /tmp/X/../X/escape. A write that followed it as an absolute path would land in
        // that folder, where the check below looks.
        const QString hostile = outside.path() + QStringLiteral("/../") + QFileInfo(outside.path()).fileName() +
                                QStringLiteral("/escape");
        f.db.exec(QStringLiteral("UPDATE GN_PPLAD SET NOM_PPLA = :N WHERE COD_EMPR = 1 AND COD_PPLA = 1"), {hostile});
        f.dtm.QryGnPplad->close();
        f.at(1, 1);
        // Removes the earlier backup and the profile folder itself, so that its reappearance would
        // reveal any write, even a bare directory.
        QVERIFY(QDir(profile->path()).removeRecursively());
        dialogs->pushAnswer(suite::Answer::Yes);
        try {
            f.dtm.EditarPlantilla();
            QFAIL("hostile name accepted");
        } catch (const Error& e) {
            QVERIFY2(e.text().contains(QStringLiteral("no sirve como nombre")), qPrintable(e.text()));
        }
        QVERIFY(!QFileInfo::exists(profile->path()));
        QVERIFY(filesUnder(outside.path()).isEmpty());
        // The two sessions are those of the accepted edits above; the refusal comes before the
        // designer opens and before the row enters edit state.
        QCOMPARE(dialogs->designCount(), 2);
        QCOMPARE(f.dtm.QryGnPplad->state(), DataSetState::Browse);
    }

    void designerFailureSwallowedOnlyForStoredLayouts()
    {
        QFETCH_GLOBAL(QString, backend);
        DtmFixture f(backend);
        // Renames the page before throwing, so the test can see whether changes made up to the
        // failure are kept.
        const auto failing = [](report::Report& r, const suite::DesignerOptions&) {
            r.pages().front()->setName(QStringLiteral("Renamed"));
            throw Error(QStringLiteral("designer broke"));
        };
        // Stored layout: swallowed, the layout as the designer left it goes into the row.
        f.at(1, 1);
        dialogs->pushDesignSession(failing);
        f.dtm.EditarPlantilla();
        QCOMPARE(f.dtm.QryGnPplad->state(), DataSetState::Edit);
        // The new page name proves that the report was saved after the failure instead of being
        // dropped.
        QVERIFY(f.dtm.QryGnPplad->fieldByName(QStringLiteral("PLA_PPLA")).asBytes().contains("Name=\"Renamed\""));
        f.dtm.QryGnPplad->cancel();

        // New layout: passed on, the row untouched.
        f.at(1, 4);
        dialogs->pushDesignSession(failing);
        // With no earlier layout to fall back on, the error reaches the caller and the field stays
        // null.
        QVERIFY_THROWS_EXCEPTION(Error, f.dtm.EditarPlantilla());
        QCOMPARE(f.dtm.QryGnPplad->state(), DataSetState::Browse);
        QVERIFY(f.dtm.QryGnPplad->fieldByName(QStringLiteral("PLA_PPLA")).isNull());
    }

    void amountsInWordsOverTheDesignedQueryRenderToPdf()
    {
        QFETCH_GLOBAL(QString, backend);
        DtmFixture f(backend);
        f.at(1, 6); // designed query, no layout yet
        // The amount is a constant and the filter selects company 1, so the band prints for that
        // one row whichever company is current later.
        f.dtm.QryDQBE->setCommandText(QStringLiteral("SELECT COD_EMPR, 1234.56 AS MONTO FROM GN_EMPRE WHERE COD_EMPR = 1"));
        // The query must be open before editing; a template with a designed query is otherwise
        // refused.
        f.dtm.QryDQBE->open();
        dialogs->pushDesignSession([](report::Report& r, const suite::DesignerOptions&) {
            // The person adds a data band over the query result with four memos.
            report::ReportPage* page = r.pages().front();
            auto* band = dynamic_cast<report::Band*>(page->findObject(u"MasterData1"));
            QVERIFY(band);
            // The first name identifies the dataset component, the second is the alias used inside
            // the memo expressions, as in <QryDQBE."MONTO">.
            band->setDataSet(QStringLiteral("frxDBDtsDQBE"), QStringLiteral("QryDQBE"));
            // The memos start at 0, 10, 20 and 30 mm and are 8 mm high, so the last one ends at 38
            // mm and fits in the 40 mm band.
            band->setGeometry(band->left(), band->top(), band->width(), report::units::mmToPx(40));
            const char* texts[] = {"[ValorEscrito(<QryDQBE.\"MONTO\">)]",
                                   "[ValorEscritoAlterno(<QryDQBE.\"MONTO\">, True)]",
                                   "[DeletrearNumero('1.50', '-')]", "[NumeroEscrito(2.25)]"};
            for (int i = 0; i < 4; ++i) {
                // The band owns the memo; the returned pointer is only used to fill it in.
                auto* memo = band->add(std::make_unique<report::MemoView>());
                memo->setName(QStringLiteral("MemoWords%1").arg(i));
                memo->setGeometry(0, report::units::mmToPx(10 * i), report::units::mmToPx(195), report::units::mmToPx(8));
                memo->setText(QString::fromLatin1(texts[i]));
            }
        });
        f.dtm.EditarPlantilla();
        QVERIFY(f.dtm.frxRptDesign->dataSets().contains(QStringLiteral("frxDBDtsDQBE")));
        f.dtm.QryGnPplad->post();

        // Each company's own currency words (the demo's company 1 leaves them null, company 2 has
        // dollars), as the words routines write them with those words.
        struct CompanyWords
        {
            int company;
            module::AmountWords words;
        };
        const CompanyWords companies[] = {
            {1, module::AmountWords::porDefecto()},
            {2, {QStringLiteral("DOLAR"), QStringLiteral("DOLARES"), QStringLiteral("CENTAVOS"), QStringLiteral("USD"),
                 QStringLiteral("U/100")}},
        };
        QTemporaryDir dir;
        for (const CompanyWords& c : companies) {
            // The application tag selects the current company. The query keeps its result, so
            // between the two runs only the currency words should change.
            suite::ApplicationObject::instance().setTag(c.company);
            const report::PreparedReport prepared = f.dtm.prepareReport(*f.dtm.frxRptDesign);
            const QString pdf = dir.filePath(QStringLiteral("words-%1.pdf").arg(c.company));
            report::PdfExporter().exportToFile(prepared, pdf);
            QProcess pdftotext;
            // Needs the pdftotext tool on the path; if it cannot start, the wait below fails the
            // test. The raw option keeps the order of the content stream, and the dash sends the
            // text to standard output.
            pdftotext.start(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), pdf, QStringLiteral("-")});
            QVERIFY(pdftotext.waitForFinished());
            // Collapses line breaks and repeated blanks, so a phrase wrapped inside its memo still
            // matches. The expected amounts are collapsed the same way.
            const QString text = QString::fromUtf8(pdftotext.readAllStandardOutput()).simplified();
            const QStringList expected{module::MontoEnLetras(c.words, false, 1234.56L).simplified(),
                                       module::MontoEnLetras(c.words, true, 1234.56L).simplified(),
                                       QStringLiteral("UNO-PUNTO-CINCO-CERO"),
                                       QStringLiteral("DOS PUNTO VEINTICINCO")};
            for (const QString& words : expected)
                QVERIFY2(text.contains(words), qPrintable(words + QStringLiteral(" not in: ") + text));
        }
        // The application object outlives this test, so the tag goes back to company 1 for the
        // code that follows.
        suite::ApplicationObject::instance().setTag(1);
        // The query result stays open for the screen after the run.
        QVERIFY(f.dtm.QryDQBE->isActive());

        // Editing the stored layout again keeps the query result offered; a template that does
        // not use the designed query is not offered another template's result.
        f.dtm.EditarPlantilla();
        QVERIFY(f.dtm.frxRptDesign->dataSets().contains(QStringLiteral("frxDBDtsDQBE")));
        // MemoWords3 is the fourth memo added in the first session, so finding it shows that the
        // second edit started from the stored layout and not from a new one.
        QVERIFY(f.dtm.QryGnPplad->fieldByName(QStringLiteral("PLA_PPLA")).asBytes().contains("MemoWords3"));
        f.dtm.QryGnPplad->cancel();
        f.at(1, 1);
        f.dtm.EditarPlantilla();
        QVERIFY(!f.dtm.frxRptDesign->dataSets().contains(QStringLiteral("frxDBDtsDQBE")));
        // The dataset component is also disabled, not just left out of the report's list, although
        // the query result was opened for the other template.
        QVERIFY(!f.dtm.frxDBDtsDQBE->isEnabled());
        f.dtm.QryGnPplad->cancel();
    }
};

// The class with Q_OBJECT is declared in a source file, so its generated moc code has to be
// included here, after the class definition.
QTEST_MAIN(DGnPpladReportsTest)
#include "dgnpplad_reports_test.moc"
