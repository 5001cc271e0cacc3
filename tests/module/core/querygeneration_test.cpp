// Query generation: the three lists and their substring rules (no database), then the
// whole road on SQLite and PostgreSQL over the template data module: choosing and
// removing fields, the statement shown, stored and prepared, its captions, its failures,
// and the demo catalogue's statements running and returning rows.
#include "TestDatabase.h"
#include "module_stack.h"

#include "data/SClientDataSet.h"
#include "data/SDCOMConnection.h"
#include "module/core/DGnPplad.h"
#include "module/core/DGnRelac.h"
#include "module/core/QueryGeneration.h"
#include "module/core/ScreenControls.h"
#include "suite/core/ApplicationObject.h"
#include "suite/core/DialogService.h"
#include "suite/core/TVMDBQbe.h"
#include "suite/core/Ugnnorma.h"
#include "suite/core/VirtualStringTree.h"

#include <QTest>
#include <stdexcept>

using namespace vgn;
using data::SClientDataSet;
using module::QbeSqlLists;
using module::QueryGeneration;

namespace {

// Separates the memo from the stored text: the stored statement is expected to equal the memo plus
// one more of these line ends.
const QString kCrLf = QStringLiteral("\r\n");
// Compared as a whole by choosingNeedsASavedTemplate, so a change to the wording or punctuation of
// the message must be made here too.
const QString kGuard =
    QStringLiteral("Debe aplicar los cambios y/o seleccionar plantilla antes de registrar una consulta QBE.");

// Joins the expected lines with the same routine the lists use, so the data rows check the content
// and order of lines. kDemoMemo spells its line ends out and so checks them independently.
QString lines(const QStringList& l) { return QbeSqlLists::text(l); }

// Input of one QbeSqlLists::addEntry call, in parameter order, so that a data row can list its
// entries as plain braces.
struct Entry
{
    QString camp, tabl, rela;
    // Kept as a QVariant because addEntry takes it that way: an entry without this condition
    // passes an invalid variant, not an empty text.
    QVariant rel1;
};

// Screen for the modules with no windows behind it. The query component is a real TVMDBQbe, while
// memo, page switches and busy cursor are merely recorded for the tests to read. Pages always
// report themselves visible, so visibility never steers a test.
class TestScreen : public module::ScreenControls
{
public:
    QString CodUsua() const override { return suite::gStCodiUsua; }
    QString NomProg() const override { return QStringLiteral("VGnPplad"); }
    data::SDCOMConnection* DCOMCnction() const override { return connection; }
    data::SClientDataSet* CdsGnEmpre() const override { return companies; }
    void setQueryDesignTabVisible(bool) override {}
    bool isQueryDesignTabVisible() const override { return true; }
    void activateQueryDesignTab() override {}
    void activateFieldsPage() override { pages << QStringLiteral("Campos"); }
    void activateSqlPage() override { pages << QStringLiteral("SQL"); }
    bool isFieldsPageVisible() const override { return true; }
    bool isSqlPageVisible() const override { return true; }
    suite::TVMDBQbe& VmDBQbeSQL() override { return qbe; }
    void setQueryButtonEnabled(bool enabled) override { qbe.setEnabled(enabled); }
    QString memoSqlText() const override { return memo; }
    void setMemoSqlText(const QString& text) override { memo = text; }
    // Counts the switches to busy but not those back. A final busy of false together with
    // busyCalls of 1 therefore shows that the cursor was set once and released again.
    void setBusyCursor(bool busy) override
    {
        this->busy = busy;
        busyCalls += busy ? 1 : 0;
    }

    // Neither pointer is owned here. The objects handed to the wiring call together with this
    // screen are members of Fixture.
    data::SDCOMConnection* connection = nullptr;
    data::SClientDataSet* companies = nullptr;
    suite::TVMDBQbe qbe{nullptr, QStringLiteral("VmDBQbeSQL")};
    QString memo;
    // Log of page switches in call order. Tests clear it right before the step they check, so
    // switches from the setup do not count.
    QStringList pages;
    bool busy = false;
    int busyCalls = 0;
};

// One complete stack per test: seeded database, connection, screen, both modules, tree and
// generator. Tests act through the modules and then read the result back through db, past the
// client datasets.
struct Fixture
{
    explicit Fixture(const QString& backend) : db(backend)
    {
        db.seedDemo();
        // Entries of our own beside the demo catalogue (group 90 under the root 1).
        addEntry(90, "G", "PRUEBAS", nullptr, nullptr, nullptr, 1);
        // The condition holds "AND 1=0" in its middle, the same text the generator uses to keep a
        // prepared query empty. storedStatementLosesEveryClause relies on it.
        addEntry(901, "C", "Con AND 1=0", "BI_EMPLE A", "A.NOM_EMPL", "A.COD_EMPR > 0 AND 1=0 OR 1=1", 90);
        // COD_EMPL is a substring of the A.COD_EMPL that entry 111 brings, so after 111 this entry
        // has a field row but adds no column.
        addEntry(902, "C", "Duplicada", "BI_EMPLE A", "COD_EMPL", nullptr, 90);
        // Two columns in one entry, which makes the statement return more columns than there are
        // field rows.
        addEntry(903, "C", "Dos Columnas", "BI_EMPLE A", "A.TEL_MOVI, A.DIR_EMAI", nullptr, 90);
        // The catalogue accepts this text, but the database refuses the column when the statement
        // is opened.
        addEntry(904, "C", "No Existe", "BI_EMPLE A", "A.NO_EXISTE", nullptr, 90);
        connection.attach(db.server());
        dialogs = &testing::installScriptedDialogs();
        testing::wireTemplateScreen(connection, companies, screen, dtm, relac, tree, generation);
    }
    // Inserts one catalogue row. A nullptr text becomes SQL NULL rather than an empty string, and
    // ante is the code of the parent group.
    void addEntry(int opci, const char* tip, const char* nom, const char* tabl, const char* camp, const char* rela,
                  int ante)
    {
        auto text = [](const char* t) { return t ? QVariant(QString::fromUtf8(t)) : QVariant(); };
        db.exec(QStringLiteral("INSERT INTO GN_RELAC (COD_OPCI, TIP_OPCI, NOM_OPCI, NOM_TABL, NOM_CAMP, NOM_RELA, "
                               "COD_ANTE) VALUES (:P1, :P2, :P3, :P4, :P5, :P6, :P7)"),
                {opci, text(tip), text(nom), text(tabl), text(camp), text(rela), ante});
    }
    // Replaces the field rows of a template, in this order (before it is made current).
    void setFieldRows(int empr, int ppla, const QList<int>& codes)
    {
        db.exec(QStringLiteral("DELETE FROM GN_DPLAD WHERE COD_EMPR = :P1 AND COD_PPLA = :P2"), {empr, ppla});
        // Gives each row its own ACT_HORA, one minute after the previous: codes {111, 902} get
        // 08:00 and 08:01. QTime has no minute 60, so this works for up to 60 codes.
        int minute = 0;
        for (int code : codes)
            db.exec(QStringLiteral("INSERT INTO GN_DPLAD (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, COD_PPLA, COD_OPCI) "
                                   "VALUES ('TESTER', :P1, 'A', :P2, :P3, :P4)"),
                    {QDateTime(QDate(2026, 2, 1), QTime(8, minute++)), empr, ppla, code});
    }
    // Makes a template current by moving the cursor of the shared QryGnPplad, and returns that
    // same dataset, not a copy. A later call therefore moves the reference a test already holds.
    SClientDataSet& at(int empr, int ppla)
    {
        SClientDataSet& t = *dtm.QryGnPplad;
        t.open();
        // Stops with an exception when the template is missing, since the test would otherwise go
        // on with whatever row the cursor is on.
        if (!t.locate(QStringLiteral("COD_EMPR;COD_PPLA"), QVariantList{empr, ppla}))
            throw std::runtime_error("template not listed");
        return t;
    }
    // Reads the column straight from the table, so it shows what was really written and not what
    // the client dataset holds.
    QVariant stored(int empr, int ppla)
    {
        return db.scalar(QStringLiteral("SELECT QBE_SSQL FROM GN_PPLAD WHERE COD_EMPR = :P1 AND COD_PPLA = :P2"),
                         {empr, ppla});
    }
    int fieldRows(int empr, int ppla)
    {
        return db.count(QStringLiteral("GN_DPLAD"), QStringLiteral("COD_EMPR = :P1 AND COD_PPLA = :P2"), {empr, ppla});
    }
    // Focuses the catalogue node of `code` under the path of group codes, loading each group.
    suite::VirtualNode* focus(const QList<int>& path)
    {
        // Null stands for "above the roots": the first code is looked for among the root nodes,
        // each later one among the children of the node just found. An empty path returns null.
        suite::VirtualNode* node = nullptr;
        for (int code : path) {
            suite::VirtualNode* next = nullptr;
            const int n = node ? node->childCount() : tree.rootNodeCount();
            for (int i = 0; i < n && !next; ++i) {
                suite::VirtualNode* c = node ? node->child(i) : tree.rootNode(i);
                if (module::TDtmGnRelac::datosNodo(c)->COD_OPCI == code)
                    next = c;
            }
            if (!next)
                throw std::runtime_error("no such node");
            node = next;
            // Focus moves along level by level and ends on the last node of the path, which is the
            // one a following dblClick acts on.
            tree.setFocusedNode(node);
            // Groups must be loaded before the next code can be found below them: for {1, 11,
            // 113}, 1 and 11 are loaded and 113, a field of type C, is not. A path that ends in a
            // group loads that group too.
            if (module::TDtmGnRelac::datosNodo(node)->TIP_OPCI != QLatin1String("C"))
                relac.CargarNodosHijos(node, code);
        }
        return node;
    }
    // Captions in column order of the open result, which need not be the order or number of the
    // field rows.
    QStringList labels() const
    {
        QStringList l;
        for (int i = 0; i < dtm.QryDQBE->fieldCount(); ++i)
            l << dtm.QryDQBE->field(i).displayLabel();
        return l;
    }

    // Declaration order matters: members are built from top to bottom and destroyed in reverse.
    // The database outlives the connection attached to it, and generation comes after dtm, relac
    // and screen, which its constructor takes.
    testing::TestDatabase db;
    data::SDCOMConnection connection;
    SClientDataSet companies{nullptr, QStringLiteral("CdsGnEmpre")};
    TestScreen screen;
    module::TDtmGnPplad dtm;
    module::TDtmGnRelac relac;
    suite::VirtualStringTree tree{nullptr, QStringLiteral("VstGnRelac")};
    QueryGeneration generation{dtm, relac, screen};
    suite::ScriptedDialogService* dialogs = nullptr;
};

// Expected memo for template 2 of company 1, whose field rows are 111, 112 and 121. The two
// columns from BI_EMPLE bring the table in once.
const QString kDemoMemo = QStringLiteral(
    "SELECT \r\nA.COD_EMPL,\r\nA.APE_EMPL,\r\nB.NRO_CONT\r\n FROM \r\nBI_EMPLE A,\r\nNM_CONTR B\r\n WHERE "
    "A.COD_EMPR = B.COD_EMPR AND A.COD_EMPL = B.COD_EMPL\r\n");

} // namespace

// Lets QTest carry the entry list as a data column. It has to stand outside the unnamed namespace
// and before the first addColumn that uses the type.
Q_DECLARE_METATYPE(QList<Entry>)

class QueryGenerationTest : public QObject
{
    Q_OBJECT
private slots:
    // Fills QTest's global data table, so each test function runs once per backend row. Those that
    // need a database read the name with QFETCH_GLOBAL.
    void initTestCase_data() { testing::addBackendRows(); }

    void listsBuildTheStatement_data();
    void listsBuildTheStatement();
    void kqueryClause_data();
    void kqueryClause();

    void generationShowsStoresAndPrepares();
    void nothingToGenerateChangesNothing();
    void storedStatementLosesEveryClause();
    void captionsPairColumnsWithFieldRows();
    void statementWithoutConditionsArmsForEveryCompany();
    void refusedStatementIsReported();
    void choosingAFieldAddsOneRow();
    void choosingNeedsASavedTemplate();
    void removingAFieldDisablesTheQuery();
    void demoCatalogueStatementsReturnRows();
};

void QueryGenerationTest::listsBuildTheStatement_data()
{
    QTest::addColumn<QList<Entry>>("entries");
    QTest::addColumn<QString>("memo");
    const QVariant none;
    // The second entry's tables are split at the comma: BI_EMPLE A is already listed, so NM_CONTR
    // B alone is added. Earlier columns and tables get their comma when another follows. The first
    // condition opens with WHERE, and the next one gets an AND line of its own.
    QTest::newRow("worked example")
        << QList<Entry>{{"A.COD_EMPL", "BI_EMPLE A", "", none},
                        {"B.NRO_CONT", "BI_EMPLE A,NM_CONTR B", "A.COD_EMPL = B.COD_EMPL", none},
                        {"B.FEC_INGR", "NM_CONTR B", "B.IND_ACTI = 'A'", none}}
        << lines({"SELECT ", "A.COD_EMPL,", "B.NRO_CONT,", "B.FEC_INGR", " FROM ", "BI_EMPLE A,", "NM_CONTR B",
                  " WHERE A.COD_EMPL = B.COD_EMPL", "  AND ", "B.IND_ACTI = 'A'"});
    // COD_EMPL is found inside A.COD_EMPL and skipped. Without a condition, a single blank takes
    // the place of the WHERE part.
    QTest::newRow("column inside an earlier column")
        << QList<Entry>{{"A.COD_EMPL", "BI_EMPLE A", "", none}, {"COD_EMPL", "BI_EMPLE A", "", none}}
        << lines({"SELECT ", "A.COD_EMPL", " FROM ", "BI_EMPLE A"}) + QStringLiteral(" ");
    // The search also covers the opening line: "elec" becomes ELEC, is found in SELECT and is
    // dropped. X.A is then the first column, so no comma is put before it.
    QTest::newRow("column inside SELECT gets no comma behind SELECT")
        << QList<Entry>{{"elec", "T", "", none}, {"X.A", "T", "", none}}
        << lines({"SELECT ", "X.A", " FROM ", "T"}) + QStringLiteral(" ");
    QTest::newRow("table inside an earlier table")
        << QList<Entry>{{"B.X", "NM_CONTR B", "", none}, {"B.Y", "NM_CONTR", "", none}}
        << lines({"SELECT ", "B.X,", "B.Y", " FROM ", "NM_CONTR B"}) + QStringLiteral(" ");
    // Segments are not trimmed when listed, hence the leading blank in the result. The second
    // entry's NM_CONTR B is still found inside " NM_CONTR B".
    QTest::newRow("blank after a comma stays with the table")
        << QList<Entry>{{"A.X", "BI_EMPLE A, NM_CONTR B", "", none}, {"B.Y", "NM_CONTR B", "", none}}
        << lines({"SELECT ", "A.X,", "B.Y", " FROM ", "BI_EMPLE A,", " NM_CONTR B"}) + QStringLiteral(" ");
    // The whole condition is upper-cased, literals included, so 'g%' reaches the database as 'G%'.
    // Catalogue conditions must expect upper-case data.
    QTest::newRow("upper case, quoted literals too")
        << QList<Entry>{{" a.nom_empl ", "bi_emple a", "a.ape_empl like 'g%'", none}}
        << lines({"SELECT ", "A.NOM_EMPL", " FROM ", "BI_EMPLE A", " WHERE A.APE_EMPL LIKE 'G%'"});
    QTest::newRow("NOM_RELA duplicate ignores case and blanks")
        << QList<Entry>{{"A.X", "T", "A.K = B.K", none}, {"A.Y", "T", "  a.k = b.k ", none}}
        << lines({"SELECT ", "A.X,", "A.Y", " FROM ", "T", " WHERE A.K = B.K"});
    // NOM_REL1 is trimmed and put on its own line with no connecting word added, so the catalogue
    // text has to bring its own AND.
    QTest::newRow("NOM_REL1 follows without AND")
        << QList<Entry>{{"A.X", "T", "A.K = B.K", QVariant(" AND B.I = 'A'")}}
        << lines({"SELECT ", "A.X", " FROM ", "T", " WHERE A.K = B.K", "AND B.I = 'A'"});
    // NOM_REL1 is searched for as it is stored but added in upper case. The stored "and b.i = 'a'"
    // does not match the listed "AND B.I = 'A'", so a second line appears. NOM_RELA, in contrast,
    // is compared regardless of case.
    QTest::newRow("NOM_REL1 in lower case is added again")
        << QList<Entry>{{"A.X", "T", "A.K = 1", QVariant("and b.i = 'a'")}, {"A.Y", "T", "", QVariant("and b.i = 'a'")}}
        << lines({"SELECT ", "A.X,", "A.Y", " FROM ", "T", " WHERE A.K = 1", "AND B.I = 'A'", "AND B.I = 'A'"});
    QTest::newRow("NOM_REL1 as stored is found")
        << QList<Entry>{{"A.X", "T", "A.K = 1", QVariant("AND B.I = 'A'")}, {"A.Y", "T", "", QVariant("AND B.I = 'A'")}}
        << lines({"SELECT ", "A.X,", "A.Y", " FROM ", "T", " WHERE A.K = 1", "AND B.I = 'A'"});
    QTest::newRow("NOM_RELA after NOM_REL1 gets the AND line")
        << QList<Entry>{{"A.X", "T", "A.K = 1", QVariant("AND B.I = 2")}, {"A.Y", "T", "C.K = 3", none}}
        << lines({"SELECT ", "A.X,", "A.Y", " FROM ", "T", " WHERE A.K = 1", "AND B.I = 2", "  AND ", "C.K = 3"});
    QTest::newRow("empty column and tables add nothing")
        << QList<Entry>{{"  ", "", "", none}, {"A.X", "T", "", none}}
        << lines({"SELECT ", "A.X", " FROM ", "T"}) + QStringLiteral(" ");
    // Splitting "T1,,T2, " yields an empty segment and a blank one. Both are skipped, so no stray
    // comma is left behind T2.
    QTest::newRow("empty table segments add nothing")
        << QList<Entry>{{"A.X", "T1,,T2, ", "", none}} << lines({"SELECT ", "A.X", " FROM ", "T1,", "T2"})
                                                              + QStringLiteral(" ");
    // A condition alone does not make a statement: with no column and no table the lists still
    // count as empty.
    QTest::newRow("nothing usable") << QList<Entry>{{"", "", "A.K = 1", none}} << QString();
}

void QueryGenerationTest::listsBuildTheStatement()
{
    QFETCH(QList<Entry>, entries);
    QFETCH(QString, memo);
    QbeSqlLists l;
    for (const Entry& e : entries)
        l.addEntry(e.camp, e.tabl, e.rela, e.rel1);
    // An empty result is turned into an empty string here, so memoText is not called on lists
    // without content.
    QCOMPARE(l.isEmpty() ? QString() : l.memoText(), memo);
}

void QueryGenerationTest::kqueryClause_data()
{
    QTest::addColumn<int>("company");
    QTest::addColumn<int>("tag");
    QTest::addColumn<QString>("clause");
    // The clause opens a WHERE of its own in this one case: no company condition is added and the
    // statement has none (tag 0). In the other three a WHERE is already there, so it continues
    // with AND.
    QTest::newRow("company 0, no WHERE") << 0 << 0 << "WHERE 1=0";
    QTest::newRow("company 0, WHERE") << 0 << 1 << "AND 1=0";
    QTest::newRow("company 1, no WHERE") << 1 << 0 << "AND 1=0";
    QTest::newRow("company 1, WHERE") << 1 << 1 << "AND 1=0";
}

void QueryGenerationTest::kqueryClause()
{
    QFETCH(int, company);
    QFETCH(int, tag);
    QFETCH(QString, clause);
    QCOMPARE(QueryGeneration::clausulaKquery(company, tag), clause);
}

void QueryGenerationTest::generationShowsStoresAndPrepares()
{
    QFETCH_GLOBAL(QString, backend);
    Fixture f(backend);
    f.at(1, 2); // the demo's fields 111, 112, 121
    f.screen.pages.clear();
    QVERIFY(f.generation.generateSql());

    QCOMPARE(f.screen.memo, kDemoMemo);
    QCOMPARE(f.stored(1, 2).toString(), kDemoMemo + kCrLf);
    QCOMPARE(f.dtm.QryGnPplad->state(), data::DataSetState::Browse);
    QCOMPARE(f.labels(), (QStringList{"Identificacion", "Apellidos", "Numero Contrato"}));
    QCOMPARE(f.dtm.QryGnDplad->recNo(), 3);
    QVERIFY(f.dtm.QryDQBE->isActive());
    // The prepared query is open but empty because of the added 1=0 condition. Its columns exist
    // nevertheless, which is what the captions need.
    QCOMPARE(f.dtm.QryDQBE->recordCount(), 0);
    // The dataset keeps the stored statement, while the one last run by the query component
    // carries the extra 1=0 clause. The clause must not leak into the former.
    QCOMPARE(f.dtm.QryDQBE->commandText(), kDemoMemo + kCrLf);
    QVERIFY(f.screen.qbe.lastStatement().contains(QStringLiteral("AND 1=0\r\n")));
    // Tag 1 marks a statement that has its own WHERE;
    // statementWithoutConditionsArmsForEveryCompany expects 0.
    QCOMPARE(f.screen.qbe.Tag(), 1);
    QCOMPARE(f.screen.qbe.dataset(), f.dtm.QryDQBE);
    QCOMPARE(f.screen.qbe.codigoEmpresa(), QStringLiteral("1"));
    QVERIFY(f.screen.qbe.isInitialized());
    QVERIFY(f.screen.qbe.isEnabled());
    QCOMPARE(f.screen.pages, QStringList{"SQL"});
    QVERIFY(!f.screen.busy);
    QCOMPARE(f.screen.busyCalls, 1);

    // The stored statement is the real query: it runs and returns the join's rows of the company.
    f.screen.qbe.applyCriteria({});
    const int expected = f.db.count(QStringLiteral("BI_EMPLE A, NM_CONTR B"),
                                    QStringLiteral("A.COD_EMPR = B.COD_EMPR AND A.COD_EMPL = B.COD_EMPL AND "
                                                   "A.COD_EMPR = 1"));
    // Guards the next comparison, which would also hold with zero rows on both sides.
    QVERIFY(expected > 0);
    QCOMPARE(f.dtm.QryDQBE->recordCount(), expected);
    QCOMPARE(f.dtm.QryDQBE->fieldByName(QStringLiteral("APE_EMPL")).displayLabel(), QStringLiteral("Apellidos"));
}

void QueryGenerationTest::nothingToGenerateChangesNothing()
{
    QFETCH_GLOBAL(QString, backend);
    Fixture f(backend);
    // A field row exists, but its code finds no catalogue entry, so nothing reaches the lists.
    f.setFieldRows(1, 6, {4711}); // an entry the catalogue does not have
    f.at(1, 6);
    const QVariant before = f.stored(1, 6);
    // Memo text and enabled button are set beforehand so that any change by the failed attempt
    // would show.
    f.screen.memo = QStringLiteral("anterior");
    f.screen.qbe.setEnabled(true);
    QVERIFY(!f.generation.generateSql());
    QCOMPARE(f.dialogs->shown().size(), 1);
    const suite::ShownMessage& m = f.dialogs->shown().first();
    QCOMPARE(m.text, QStringLiteral("Sentencia SQL no Definida."));
    QCOMPARE(m.caption, QStringLiteral("Velmor"));
    QCOMPARE(m.icon, suite::MessageIcon::Error);
    QCOMPARE(f.screen.memo, QStringLiteral("anterior"));
    QCOMPARE(f.stored(1, 6), before);
    QVERIFY(!f.dtm.QryDQBE->isActive());
    QVERIFY(f.screen.qbe.isEnabled());
    QVERIFY(!f.screen.busy);

    // Second way to have nothing to generate: no field rows at all, this time through the button's
    // handler. It gives the same message.
    f.setFieldRows(1, 6, {});
    f.at(1, 1);
    f.at(1, 6);
    f.generation.BitBtnGenerarSQLClick();
    QCOMPARE(f.dialogs->texts(), (QStringList{"Sentencia SQL no Definida.", "Sentencia SQL no Definida."}));
}

void QueryGenerationTest::storedStatementLosesEveryClause()
{
    QFETCH_GLOBAL(QString, backend);
    Fixture f(backend);
    f.setFieldRows(1, 6, {111, 901});
    f.at(1, 6);
    QVERIFY(f.generation.generateSql());
    const QString stored = f.stored(1, 6).toString();
    QVERIFY(!stored.contains(QStringLiteral("AND 1=0")));
    // Removing "AND 1=0" from "> 0 AND 1=0 OR 1=1" leaves the blanks on both sides, hence two
    // before OR. The memo keeps the condition complete.
    QVERIFY(stored.contains(QStringLiteral(" WHERE A.COD_EMPR > 0  OR 1=1\r\n")));
    QVERIFY(f.screen.memo.contains(QStringLiteral("AND 1=0 OR 1=1")));
    QCOMPARE(f.dtm.QryDQBE->fieldCount(), 2);
}

void QueryGenerationTest::captionsPairColumnsWithFieldRows()
{
    QFETCH_GLOBAL(QString, backend);
    Fixture f(backend);
    // 902 (COD_EMPL) is left out behind A.COD_EMPL: the captions after it shift by one.
    // 903 gives two columns from one field row: the column past the rows keeps its name.
    f.setFieldRows(1, 6, {111, 902, 112, 903});
    f.at(1, 6);
    QVERIFY(f.generation.generateSql());
    QCOMPARE(f.screen.memo,
             lines({"SELECT ", "A.COD_EMPL,", "A.APE_EMPL,", "A.TEL_MOVI, A.DIR_EMAI", " FROM ", "BI_EMPLE A"})
                 + QStringLiteral(" "));
    // Captions go by position: the columns are COD_EMPL, APE_EMPL, TEL_MOVI and DIR_EMAI, the rows
    // 111, 902, 112 and 903. APE_EMPL thus shows "Duplicada" and TEL_MOVI "Apellidos".
    QCOMPARE(f.labels(), (QStringList{"Identificacion", "Duplicada", "Apellidos", "Dos Columnas"}));
    QCOMPARE(f.dtm.QryGnDplad->recNo(), 4);

    f.setFieldRows(1, 6, {111, 902, 903});
    f.at(1, 1);
    f.at(1, 6);
    QVERIFY(f.generation.generateSql());
    // Three columns meet three rows: TEL_MOVI takes the caption of the skipped 902, and DIR_EMAI
    // the one of 903.
    QCOMPARE(f.labels(), (QStringList{"Identificacion", "Duplicada", "Dos Columnas"}));
    f.setFieldRows(1, 6, {903});
    f.at(1, 1);
    f.at(1, 6);
    QVERIFY(f.generation.generateSql());
    QCOMPARE(f.labels(), (QStringList{"Dos Columnas", "DIR_EMAI"}));
}

void QueryGenerationTest::statementWithoutConditionsArmsForEveryCompany()
{
    QFETCH_GLOBAL(QString, backend);
    Fixture f(backend);
    f.setFieldRows(1, 6, {111, 112});
    f.at(1, 6);
    // Company 0 has to come last: the row count after the loop expects BI_EMPLE without a company
    // restriction.
    for (int company : {1, 0}) {
        suite::ApplicationObject::instance().setTag(company);
        QVERIFY(f.generation.generateSql());
        QCOMPARE(f.screen.qbe.Tag(), 0);
        QCOMPARE(f.stored(1, 6).toString(), lines({"SELECT ", "A.COD_EMPL,", "A.APE_EMPL", " FROM ", "BI_EMPLE A",
                                                   " ", ""}));
        // With a company the statement's WHERE part is the company's as well.
        QVERIFY(company ? f.screen.qbe.lastStatement().contains(QStringLiteral("1=0\r\n"))
                        : f.screen.qbe.lastStatement().endsWith(QStringLiteral("WHERE 1=0\r\n")));
        QVERIFY(f.dtm.QryDQBE->isActive());
        QVERIFY(f.screen.qbe.isEnabled());
        QCOMPARE(f.screen.qbe.codigoEmpresa(), QString::number(company));
    }
    f.screen.qbe.applyCriteria({});
    QCOMPARE(f.dtm.QryDQBE->recordCount(), f.db.count(QStringLiteral("BI_EMPLE")));
}

void QueryGenerationTest::refusedStatementIsReported()
{
    QFETCH_GLOBAL(QString, backend);
    Fixture f(backend);
    f.setFieldRows(1, 6, {111, 904});
    f.at(1, 6);
    const QVariant before = f.stored(1, 6);
    // Starts disabled, so the check below would notice a refused statement enabling the query.
    f.screen.qbe.setEnabled(false);
    f.generation.BitBtnGenerarSQLClick();
    QCOMPARE(f.dialogs->shown().size(), 1);
    QCOMPARE(f.dialogs->shown().first().icon, suite::MessageIcon::Error);
    QVERIFY(!f.screen.busy);
    QVERIFY(f.screen.memo.contains(QStringLiteral("A.NO_EXISTE"))); // the memo shows what was tried
    // The old statement survives because the new one is not kept once the database refuses it,
    // although the memo has already changed.
    QCOMPARE(f.stored(1, 6), before);
    QVERIFY(!f.screen.qbe.isEnabled());
    QCOMPARE(f.dtm.QryGnPplad->state(), data::DataSetState::Browse);
}

void QueryGenerationTest::choosingAFieldAddsOneRow()
{
    QFETCH_GLOBAL(QString, backend);
    Fixture f(backend);
    f.at(1, 2);
    f.screen.qbe.setEnabled(true);
    // An unrelated query is opened so that closing it on a field choice can be observed.
    f.dtm.QryDQBE->setCommandText(QStringLiteral("SELECT COD_EMPR FROM GN_EMPRE"));
    f.dtm.QryDQBE->open();
    f.screen.pages.clear();

    f.focus({1, 11, 113});
    f.tree.dblClick();
    // Template 2 starts with three field rows; entry 113 is the fourth.
    QCOMPARE(f.fieldRows(1, 2), 4);
    QVERIFY(!f.screen.qbe.isEnabled());
    QVERIFY(!f.dtm.QryDQBE->isActive());
    QCOMPARE(f.screen.pages, QStringList{"Campos"});
    const QVariant stamp = f.db.scalar(
        QStringLiteral("SELECT ACT_USUA FROM GN_DPLAD WHERE COD_EMPR = 1 AND COD_PPLA = 2 AND COD_OPCI = 113"));
    QCOMPARE(stamp.toString().trimmed(), QStringLiteral("TESTER"));

    // Again, and on a field already listed: the grid moves to the existing row.
    f.tree.dblClick();
    f.focus({1, 11, 111});
    f.tree.dblClick();
    QCOMPARE(f.fieldRows(1, 2), 4);
    // The repeated choice adds nothing but still moves the cursor, here to 111, and the caption
    // field follows it.
    QCOMPARE(f.dtm.QryGnDplad->fieldByName(QStringLiteral("COD_OPCI")).asInteger(), 111);
    QCOMPARE(f.dtm.QryGnDplad->fieldByName(QStringLiteral("DtfNmbOpci")).asString(), QStringLiteral("Identificacion"));

    // A grouping entry only loads its children.
    f.screen.qbe.setEnabled(true);
    f.screen.pages.clear();
    f.focus({1, 12});
    f.tree.dblClick();
    QCOMPARE(f.fieldRows(1, 2), 4);
    QVERIFY(f.screen.qbe.isEnabled());
    QVERIFY(f.screen.pages.isEmpty());
    QVERIFY(f.dialogs->shown().isEmpty());
}

void QueryGenerationTest::choosingNeedsASavedTemplate()
{
    QFETCH_GLOBAL(QString, backend);
    Fixture f(backend);
    SClientDataSet& t = f.at(1, 2);
    // Leaves the template in edit state, the condition under which a field must not be added.
    t.edit();
    f.screen.qbe.setEnabled(true);
    f.screen.pages.clear();
    f.focus({1, 11, 113});
    f.tree.dblClick();
    QCOMPARE(f.dialogs->texts(), QStringList{kGuard});
    QCOMPARE(f.fieldRows(1, 2), 3);
    QVERIFY(!f.screen.qbe.isEnabled());            // already disabled when the append failed
    QCOMPARE(f.screen.pages, QStringList{"Campos"}); // and the tab switched
    QVERIFY(!f.dtm.QryGnDplad->isEditing());
    // Ends the edit begun above, so the fixture is not torn down with a pending change.
    t.cancel();
}

void QueryGenerationTest::removingAFieldDisablesTheQuery()
{
    QFETCH_GLOBAL(QString, backend);
    Fixture f(backend);
    f.at(1, 2);
    // Double-clicking the field grid removes the current row, so the cursor is put on the last of
    // the three, 121.
    f.dtm.QryGnDplad->last();
    f.screen.qbe.setEnabled(true);
    f.generation.DBGGnDpladDblClick();
    QCOMPARE(f.fieldRows(1, 2), 2);
    QCOMPARE(f.db.count(QStringLiteral("GN_DPLAD"), QStringLiteral("COD_EMPR = 1 AND COD_PPLA = 2 AND COD_OPCI = 121")),
             0);
    QVERIFY(!f.screen.qbe.isEnabled());
    QVERIFY(f.dialogs->shown().isEmpty());

    f.at(1, 1); // no field rows
    f.generation.DBGGnDpladDblClick();
    // With no row to remove, the double click reports one message instead of deleting.
    QCOMPARE(f.dialogs->shown().size(), 1);
}

void QueryGenerationTest::demoCatalogueStatementsReturnRows()
{
    QFETCH_GLOBAL(QString, backend);
    Fixture f(backend);
    QList<int> fields;
    SClientDataSet all(nullptr, QStringLiteral("Catalogo"));
    all.setProviderName(QStringLiteral("DtsPDQBE"));
    all.setRemoteServer(&f.connection);
    // The range leaves out the entries added by Fixture, one of which is invalid on purpose. The
    // type filter leaves out the groups.
    all.setCommandText(QStringLiteral("SELECT COD_OPCI FROM GN_RELAC WHERE TIP_OPCI = 'C' AND COD_OPCI NOT BETWEEN 900 AND 999 "
                                      "ORDER BY COD_ANTE, COD_OPCI"));
    all.open();
    for (all.first(); !all.eof(); all.next())
        fields << all.fieldByName(QStringLiteral("COD_OPCI")).asInteger();
    // Fixes the number of fields in the demo catalogue. Adding one there means changing this count
    // and the column count at the end.
    QCOMPARE(fields.size(), 12);

    SClientDataSet q(nullptr, QStringLiteral("QryDQBE"));
    q.setProviderName(QStringLiteral("DtsPDQBE"));
    q.setRemoteServer(&f.connection);
    // Builds the text from a list of codes without a template, and runs it on a dataset of its
    // own. The dataset is closed before its command text is replaced.
    auto run = [&](const QList<int>& codes) {
        const QString text = QueryGeneration::sqlText(*f.relac.QryConsGnRelac, codes);
        q.close();
        q.setCommandText(text);
        q.open();
        return q.recordCount();
    };
    // Each field must give rows by itself, so an entry has to name the tables its own column and
    // condition need. The code is printed to tell which one failed.
    for (int code : fields)
        QVERIFY2(run({code}) > 0, qPrintable(QString::number(code)));
    // All fields together also check that their tables and conditions combine into one join that
    // still finds rows.
    QVERIFY(run(fields) > 0);
    QCOMPARE(q.fieldCount(), 12);
}

QTEST_MAIN(QueryGenerationTest)
#include "querygeneration_test.moc"
