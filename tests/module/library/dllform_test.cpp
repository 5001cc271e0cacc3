// The record picker over the demo database: the empty open and its WHERE test, the column
// titles and their message, "Aceptar" only with rows, acceptance with its configuration
// messages, the destination's tag while a value is written, double-click acceptance,
// incremental search and search by value, the version caption.
#include "screen_fixture.h"

#include "data/Field.h"
#include "suite/core/TVMDBQbe.h"
#include "suite/widgets/TVMDBQbeButton.h"
#include "suite/widgets/TVPField.h"
#include "suite/widgets/TVelmorDBgrid.h"
#include "suite/widgets/TVmCmbCodigo.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace vgn;
using module::TCaptura;
using testing::ScreenFixture;

namespace {

// Works the record picker TCaptura with no person at the screen: a lambda set as execDialog plays
// the user while the dialog is open, and its return value stands for the dialog's result. Most
// tests fill a Call and pass it through run() to AbrirCaptura; two others click the
// VPFieldCOD_DOCU button, which opens the same picker. The checks then look at the returned
// valores, the destination field and the messages the fixture recorded. Test bodies that open the
// picker build their own ScreenFixture for the backend chosen by the global data rows.
QString backend()
{
    QFETCH_GLOBAL(QString, backend);
    return backend;
}

// The default query has its WHERE on a line of its own and yields five documents for company 1,
// whose codes and names the tests below rely on.
const QStringList kDocumentos = {QStringLiteral("SELECT COD_DOCU,NOM_DOCU"), QStringLiteral("FROM   BI_DOCUM"),
                                 QStringLiteral("WHERE  COD_EMPR = 1")};

// The arguments of one AbrirCaptura call, with defaults that are accepted without a message, so a
// test changes only what it is about.
struct Call
{
    QStringList sql = kDocumentos;
    QStringList variables = {QStringLiteral("COD_DOCU")};
    QStringList destino = {QStringLiteral("COD_DOCU")};
    QStringList titulos;
    // With no dataset the chosen values come back through valores alone.
    data::SClientDataSet* dataSet = nullptr;
    // A marker: still finding "kept" afterwards proves that the picker did not replace the list.
    QStringList valores = {QStringLiteral("kept")};
};

// Runs one call with `work` acting inside the open dialog; returns AbrirCaptura's result.
bool run(ScreenFixture& f, Call& call, const std::function<int(TCaptura&)>& work)
{
    TCaptura& picker = f.picker();
    // The handler stays set after the call, until another one replaces it, so a lambda that
    // captures a test's locals must not be run once they are gone.
    picker.execDialog = work;
    return picker.AbrirCaptura(f.screen().DCOMCnction(), call.dataSet, call.sql, call.variables, call.destino,
                               call.valores, call.titulos, QStringLiteral(" Lista de Valores "));
}

// Goes through the real button, so its enabled state counts: click() does nothing on a disabled
// button, and the result stays as it was.
int accept(TCaptura& d)
{
    d.BitBtnAceptar->click();
    return d.result();
}

} // namespace

class DllUFormTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase_data() { testing::addBackendRows(); }

    void emptyOpenFollowsTheWherePart_data();
    void emptyOpenFollowsTheWherePart();
    void titles_data();
    void titles();
    void noRowsNoAcceptance();
    void acceptance_data();
    void acceptance();
    void lookupFieldErrorBoxLetsTheCopyGoOn();
    void destinationTagIsRaisedWhileWriting();
    void doubleClickAccepts();
    void incrementalSearch();
    void versionAndDateFormat();
    void buttonTagAsksForCriteriaFirst();
};

void DllUFormTest::emptyOpenFollowsTheWherePart_data()
{
    // The tag column is what VMDBQbe1 holds after the empty open: 1 when the query text contains
    // WHERE in any letter case, 0 when it does not.
    QTest::addColumn<QStringList>("sql");
    QTest::addColumn<int>("tag");
    QTest::addColumn<bool>("opens");
    QTest::newRow("where") << kDocumentos << 1 << true;
    QTest::newRow("lower-case where") << QStringList{"select COD_DOCU from BI_DOCUM", "where COD_EMPR = 1"} << 1 << true;
    QTest::newRow("no where") << QStringList{"SELECT COD_EMPR,NOM_EMPR", "FROM GN_EMPRE"} << 0 << true;
    // A plain substring test: a column called NOWHERE counts, and " AND 1=0" is refused.
    QTest::newRow("nowhere column") << QStringList{"SELECT COD_DOCU AS NOWHERE", "FROM BI_DOCUM"} << 1 << false;
}

void DllUFormTest::emptyOpenFollowsTheWherePart()
{
    QFETCH(QStringList, sql);
    QFETCH(int, tag);
    QFETCH(bool, opens);
    ScreenFixture f(backend());
    Call call;
    call.sql = sql;
    // The GN_EMPRE query has no COD_DOCU column, so the default variable would bring in a message
    // that has nothing to do with this test.
    call.variables.clear();
    bool shown = false;
    bool result = false;
    bool failed = false;
    // A query the database refuses leaves AbrirCaptura as an exception, before the dialog is
    // shown; that is why shown and failed are expected to be opposites.
    try {
        result = run(f, call, [&](TCaptura& d) {
            shown = true;
            return accept(d);
        });
    } catch (const std::exception&) {
        failed = true;
    }
    QCOMPARE(f.picker().VMDBQbe1->core().Tag(), tag);
    QCOMPARE(shown, opens);
    QCOMPARE(failed, !opens);
    QCOMPARE(result, opens);
    QVERIFY(!f.picker().CdsTmp->isActive()); // closed on every path
}

void DllUFormTest::titles_data()
{
    QTest::addColumn<QStringList>("titulos");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<int>("messages");
    QTest::newRow("none") << QStringList{} << QStringList{"COD_DOCU", "NOM_DOCU"} << 0;
    // The number of titles must match the columns: two titles for two columns are used, one title
    // for two is not used even for the first.
    QTest::newRow("one per column") << QStringList{"Documento", "Nombre"} << QStringList{"Documento", "Nombre"} << 0;
    // Shown at the empty open and again when the query runs; the field names stay.
    QTest::newRow("too few") << QStringList{"Documento"} << QStringList{"COD_DOCU", "NOM_DOCU"} << 2;
}

void DllUFormTest::titles()
{
    QFETCH(QStringList, titulos);
    QFETCH(QStringList, shown);
    QFETCH(int, messages);
    ScreenFixture f(backend());
    Call call;
    call.titulos = titulos;
    QStringList items, headers;
    QString selected;
    // Items and headers are copied while the dialog is open, because CdsTmp is closed again by the
    // time run() returns.
    run(f, call, [&](TCaptura& d) -> int {
        items = d.CmbCampos->items();
        for (int i = 0; i < d.DBGrid1->model()->columnCount(); ++i)
            headers << d.DBGrid1->model()->headerData(i, Qt::Horizontal).toString();
        selected = d.CmbCampos->codigo();
        return QDialog::Rejected;
    });
    // The titles change only what is displayed. The combo's code remains the field name, so it is
    // COD_DOCU even when the item reads "Documento".
    QCOMPARE(selected, QStringLiteral("COD_DOCU"));
    QCOMPARE(items, shown);
    QCOMPARE(headers, shown);
    QCOMPARE(f.dialogs().texts().size(), messages);
    if (messages)
        QCOMPARE(f.dialogs().texts().first(), QStringLiteral("[Error en TITULOS][Falta definicion de titulos]"));
}

void DllUFormTest::noRowsNoAcceptance()
{
    ScreenFixture f(backend());
    Call call;
    // Company 99 has no documents, so the query is valid but returns nothing.
    call.sql = {QStringLiteral("SELECT COD_DOCU,NOM_DOCU FROM BI_DOCUM"), QStringLiteral("WHERE COD_EMPR = 99")};
    f.show(3);
    // The destination is put in edit so that a write would be possible; the unchanged field then
    // shows that the missing rows stopped it.
    f.plantillas().edit();
    call.dataSet = &f.plantillas();
    const QVariant before = f.plantillas().fieldByName("COD_DOCU").value();
    // Starts as true so that the check below fails if the lambda never runs.
    bool enabled = true;
    const bool result = run(f, call, [&](TCaptura& d) {
        enabled = d.BitBtnAceptar->isEnabled();
        // The handler is called directly, since double-clicking is a second way to accept and must
        // be refused without rows too.
        d.DBGrid1DblClick();
        d.BitBtn2->click();
        return d.result();
    });
    QVERIFY(!enabled);
    QVERIFY(!result);
    QCOMPARE(call.valores, QStringList{"kept"});
    QCOMPARE(f.plantillas().fieldByName("COD_DOCU").value(), before);
    f.plantillas().cancel();
}

void DllUFormTest::acceptance_data()
{
    QTest::addColumn<QStringList>("variables");
    QTest::addColumn<QStringList>("destino");
    QTest::addColumn<QString>("target"); // "edit", "browse" or "none"
    QTest::addColumn<QStringList>("valores");
    QTest::addColumn<QString>("written"); // COD_DOCU afterwards
    QTest::addColumn<QString>("message");
    // Names are matched without their outer blanks and in any letter case: " cod_docu " finds
    // COD_DOCU.
    QTest::newRow("written in edit") << QStringList{" cod_docu "} << QStringList{" cod_docu"} << "edit"
                                     << QStringList{"2"} << "2" << "";
    // A dataset that is only browsing is not switched to edit: the caller gets "2" in valores
    // while the field keeps its 4.
    QTest::newRow("browse: returned only") << QStringList{"COD_DOCU"} << QStringList{"COD_DOCU"} << "browse"
                                           << QStringList{"2"} << "4" << "";
    // Without a dataset the destination list may be empty, and valores gets one entry for each
    // variable, in their order.
    QTest::newRow("no dataset: returned only") << QStringList{"COD_DOCU", "NOM_DOCU"} << QStringList{} << "none"
                                               << QStringList{"2", "CONTRATO DE TRABAJO"} << "4" << "";
    // Message line numbers count from 1, so the blank second entry is "Linea (2)". The first entry
    // is still copied.
    QTest::newRow("empty variable") << QStringList{"COD_DOCU", "  "} << QStringList{"COD_DOCU", "NOM_DOCU"} << "edit"
                                    << QStringList{"2"} << "2" << "[Error en VARIABLES][Linea (2) vacia ]";
    // Here nothing is found to return, so valores keeps its old content, unlike the next row,
    // where the value is returned and only the writing fails.
    QTest::newRow("unknown variable") << QStringList{"NOM_TIPO"} << QStringList{"COD_DOCU"} << "edit" << QStringList{"kept"}
                                      << "4" << "[Error en VARIABLES][no existe variable <NOM_TIPO> en Query ]";
    QTest::newRow("empty destination") << QStringList{"COD_DOCU"} << QStringList{""} << "edit" << QStringList{"2"} << "4"
                                       << "[Error en DESTINO][Linea (1) vacia ]";
}

void DllUFormTest::acceptance()
{
    QFETCH(QStringList, variables);
    QFETCH(QStringList, destino);
    QFETCH(QString, target);
    QFETCH(QStringList, valores);
    QFETCH(QString, written);
    QFETCH(QString, message);
    ScreenFixture f(backend());
    f.show(3); // COD_DOCU 4
    if (target == QLatin1String("edit"))
        f.plantillas().edit();
    Call call;
    call.variables = variables;
    call.destino = destino;
    call.dataSet = target == QLatin1String("none") ? nullptr : &f.plantillas();
    const bool result = run(f, call, [](TCaptura& d) {
        // Row 2 of the query is document 2, CONTRATO DE TRABAJO, which differs from the 4 already
        // in the field, so a write is visible.
        d.CdsTmp->setRecNo(2);
        return accept(d);
    });
    QVERIFY(result); // accepted, whatever the copying found
    QCOMPARE(call.valores, valores);
    QCOMPARE(f.plantillas().fieldByName("COD_DOCU").asString(), written);
    QCOMPARE(f.dialogs().texts(), message.isEmpty() ? QStringList{} : QStringList{message});
    // Drops the pending change, so the fixture is not torn down in the middle of an edit. The
    // browse and no-dataset rows never entered one.
    if (f.plantillas().isEditing())
        f.plantillas().cancel();
}

void DllUFormTest::lookupFieldErrorBoxLetsTheCopyGoOn()
{
    ScreenFixture f(backend());
    f.show(3);
    f.plantillas().edit();
    suite::TVPField& button = *f.screen().VPFieldCOD_DOCU;
    // NOM_TIPO is not a column of the button's query, so the lookup text cannot be found although
    // the chosen code can.
    button.LookUpField = QStringLiteral("NOM_TIPO");
    f.picker().execDialog = [](TCaptura& d) {
        d.CdsTmp->setRecNo(3);
        return accept(d);
    };
    button.click();
    // The code is written in spite of the error box: the lookup text is an extra, and its failure
    // does not undo the copy.
    QCOMPARE(f.plantillas().fieldByName("COD_DOCU").asInteger(), 3);
    QCOMPARE(f.dialogs().shown().size(), 1);
    QCOMPARE(f.dialogs().shown().first().icon, suite::MessageIcon::Error);
    QCOMPARE(f.dialogs().texts().first(), QStringLiteral(" Error de parametrización de componente [VPFieldCOD_DOCU] campo "
                                                         "LookUpField [NOM_TIPO] no encontrado en query de consulta "));
    // A LookUpField of the query: its text of the chosen row.
    f.dialogs().clear();
    // The outer blanks are ignored here as well. The same execDialog is still set, so this click
    // picks row 3 again and its name is the expected text.
    button.LookUpField = QStringLiteral(" NOM_DOCU ");
    button.click();
    QVERIFY(f.dialogs().texts().isEmpty());
    QCOMPARE(button.ValorLookUp, QStringLiteral("SOLICITUD DE VACACIONES"));
    f.plantillas().cancel();
}

void DllUFormTest::destinationTagIsRaisedWhileWriting()
{
    ScreenFixture f(backend());
    f.show(3);
    f.plantillas().edit();
    data::Field& docu = f.plantillas().fieldByName("COD_DOCU");
    // A tag other than zero shows that the picker adds 1000 to what is there and does not
    // overwrite it: 5 reads as 1005 during the write and as 5 afterwards. An onChange handler can
    // tell by this that the picker is writing.
    docu.setTag(5);
    int seen = -1;
    docu.onChange = [&](data::Field& field) { seen = field.tag(); };
    Call call;
    call.dataSet = &f.plantillas();
    run(f, call, accept);
    QCOMPARE(seen, 1005);
    QCOMPARE(docu.tag(), 5);
    // Restored also when the write fails.
    docu.onValidate = [](data::Field&) { throw std::runtime_error("refused"); };
    // The exception from onValidate does not leave AbrirCaptura; its text becomes a message, and
    // the tag must still go back from 1005 to 5.
    run(f, call, accept);
    QCOMPARE(f.dialogs().texts(), QStringList{"refused"});
    QCOMPARE(docu.tag(), 5);
    // The onChange handler refers to the local seen, which is destroyed before the fixture, so
    // both handlers are removed before the edit is cancelled.
    docu.onValidate = nullptr;
    docu.onChange = nullptr;
    f.plantillas().cancel();
}

void DllUFormTest::doubleClickAccepts()
{
    ScreenFixture f(backend());
    Call call;
    call.variables = {QStringLiteral("NOM_DOCU")};
    const bool result = run(f, call, [](TCaptura& d) {
        d.CdsTmp->last();
        d.DBGrid1DblClick();
        return d.result();
    });
    // Double-click acceptance is not visible in the dialog's own result, which stays Rejected.
    // AbrirCaptura's return value is the one to rely on.
    QCOMPARE(f.picker().result(), int(QDialog::Rejected));
    QVERIFY(result);
    QCOMPARE(call.valores, QStringList{"PAZ Y SALVO"});
}

void DllUFormTest::incrementalSearch()
{
    ScreenFixture f(backend());
    Call call;
    // The columns carry the table alias here, yet the combo, the variables and the fields are
    // addressed by the bare names, such as APE_EMPL.
    call.sql = {QStringLiteral("SELECT a.COD_EMPL,a.APE_EMPL,a.NOM_EMPL"), QStringLiteral("FROM BI_EMPLE a"),
                QStringLiteral("WHERE a.COD_EMPR = 1")};
    call.variables = {QStringLiteral("APE_EMPL")};
    QString afterText, afterLetter, byValueText;
    int martinez = 0, afterMiss = 0;
    double byValue = 0;
    run(f, call, [&](TCaptura& d) -> int {
        data::SClientDataSet* cds = d.CdsTmp;
        // A text column: the first row that begins with the text, in any case.
        d.CmbCampos->selectCodigo(QStringLiteral("APE_EMPL"));
        // The click handler is called after the selection so that the search box works on the
        // newly chosen column.
        d.CmbCamposClick();
        // keyClicks sends one key at a time, so the search runs for "m", "ma", "mar" and "mart" in
        // turn, as it would for a user.
        QTest::keyClicks(d.edtBusqueda, QStringLiteral("mart"));
        afterText = cds->fieldByName("APE_EMPL").asString();
        martinez = cds->recNo();
        QTest::keyClicks(d.edtBusqueda, QStringLiteral("x")); // no match: the row stays
        afterMiss = cds->recNo();
        // A numeric column: a letter is taken back without a word.
        d.CmbCampos->selectCodigo(QStringLiteral("COD_EMPL"));
        d.CmbCamposClick();
        QTest::keyClicks(d.edtBusqueda, QStringLiteral("1000"));
        QTest::keyClicks(d.edtBusqueda, QStringLiteral("a"));
        // Exactly "1000" shows two things: the "a" was rejected, and the "martx" typed for the
        // previous column was cleared when the column changed.
        afterLetter = d.edtBusqueda->text();
        // Search by value: the whole value at once.
        d.edtValor->setText(QStringLiteral("10001074"));
        d.SpeedButton1->click();
        // Searching by value also puts the value into the incremental search box.
        byValueText = d.edtBusqueda->text();
        byValue = cds->fieldByName("COD_EMPL").asFloat();
        return accept(d);
    });
    QVERIFY(afterText.startsWith(QStringLiteral("MARTINEZ")));
    // The match must lie beyond the first row, or a search that never moved would pass as well.
    QVERIFY(martinez > 1);
    QCOMPARE(afterMiss, martinez);
    QCOMPARE(afterLetter, QStringLiteral("1000"));
    QCOMPARE(byValueText, QStringLiteral("10001074"));
    QCOMPARE(byValue, 10001074.0);
    QVERIFY(f.dialogs().texts().isEmpty());
    QCOMPARE(call.valores.size(), 1);
}

void DllUFormTest::versionAndDateFormat()
{
    // The caption is built from the year alone: its last two digits, ".0", then all four. The next
    // line shows that the leading zero of 07 is kept.
    QCOMPARE(TCaptura::versionCaption(QDate(2026, 3, 9)), QStringLiteral("Versión 26.0 2026"));
    QCOMPARE(TCaptura::versionCaption(QDate(2007, 1, 1)), QStringLiteral("Versión 07.0 2007"));
    ScreenFixture f(backend());
    // The format is static and outlives a picker, so it is emptied first; the "dd/MM/yyyy" found
    // below must then have been set by opening the picker.
    TCaptura::setShortDateFormat(QString());
    Call call;
    QString caption;
    run(f, call, [&](TCaptura& d) -> int {
        caption = d.LblVersion->text();
        return QDialog::Rejected;
    });
    QCOMPARE(caption, TCaptura::versionCaption(QDate::currentDate()));
    QCOMPARE(TCaptura::shortDateFormat(), QStringLiteral("dd/MM/yyyy"));
    // The criteria component has to use the same format as the picker, so the default must reach
    // it too.
    QCOMPARE(f.picker().VMDBQbe1->core().formatoFecha(), QStringLiteral("dd/MM/yyyy"));
    QCOMPARE(f.picker().windowTitle(), QStringLiteral(" Lista de Valores "));
    // "Ayuda" explains the dialog.
    f.picker().BitBtn3->click();
    QCOMPARE(f.dialogs().shown().size(), 1);
    QVERIFY(f.dialogs().texts().first().contains(QStringLiteral("Busqueda Incremental")));
}

void DllUFormTest::buttonTagAsksForCriteriaFirst()
{
    ScreenFixture f(backend());
    f.show(3);
    f.plantillas().edit();
    suite::TVPField& button = *f.screen().VPFieldCOD_DOCU;
    // With a Tag of 1 the button has the criteria dialog come up before the picker; with 0,
    // further down, the query runs at once.
    button.Tag = 1;
    int criteriaAsked = 0;
    // Replaces the criteria dialog, counts how often it is asked for and cancels it.
    f.picker().VMDBQbe1->execDialog = [&](suite::TVMDBQbeDialog&) {
        ++criteriaAsked;
        return int(QDialog::Rejected);
    };
    // Starts at -1 so that a picker that never opened is not taken for one that opened with 0
    // rows.
    int rows = -1;
    f.picker().execDialog = [&](TCaptura& d) {
        rows = d.CdsTmp->recordCount();
        return int(QDialog::Rejected);
    };
    // Cancelling the criteria does not cancel the picker: it still opens, on the empty result.
    button.click();
    QCOMPARE(criteriaAsked, 1);
    QCOMPARE(rows, 0); // nothing run until criteria are given
    button.Tag = 0;
    button.click();
    // Still 1 after the second click, so the criteria dialog was skipped and all five documents of
    // company 1 were loaded.
    QCOMPARE(criteriaAsked, 1);
    QCOMPARE(rows, 5);
    // The handler refers to the local counter, so it is removed while that counter still exists.
    f.picker().VMDBQbe1->execDialog = nullptr;
    f.plantillas().cancel();
}

QTEST_MAIN(DllUFormTest)
#include "dllform_test.moc"
