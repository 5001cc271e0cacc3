// The template screen driven through its controls on the demo database: the enabling of
// the workflow sections record by record and by click, the colours of disabled edits,
// the code's state rule in the record view and the list, the query-design switch, the
// company change, the merge tags at the caret, the lookup buttons and the graph image.
#include "screen_fixture.h"

#include "data/Field.h"
#include "data/SDCOMConnection.h"
#include "module/core/DGnRelac.h"
#include "suite/core/TVMDBQbe.h"
#include "suite/core/Ugnnorma.h"
#include "suite/core/VirtualStringTree.h"
#include "suite/widgets/TVMDBQbeButton.h"
#include "suite/widgets/TDBCheckBox.h"
#include "suite/widgets/TDBEdit.h"
#include "suite/widgets/TDBImage.h"
#include "suite/widgets/TDBMemo.h"
#include "suite/widgets/TVNavegador.h"
#include "suite/widgets/TVPField.h"
#include "suite/widgets/TVelmorDBgrid.h"
#include "suite/widgets/TVmCmbCodigo.h"
#include "suite/widgets/VirtualStringTreeView.h"

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QImage>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QToolButton>

using namespace vgn;
using module::TFrmGnPplad;
using suite::TDBCheckBox;
using suite::TDBEdit;
using testing::ScreenFixture;

namespace {

// Ties the calling test to the current row of the class-wide table, so it runs once per backend
// row.
QString backend()
{
    QFETCH_GLOBAL(QString, backend);
    return backend;
}

// The enabled state of a group of controls: "1" / "0" per member, in order.
QString enabledPattern(const ScreenFixture& f, const QStringList& names)
{
    // A name missing from the screen would be dereferenced as null, so the lists below must match
    // the widgets' object names exactly. isEnabled is also false when a parent is disabled, so a
    // switched-off section shows as 0 for its members.
    QString out;
    for (const QString& n : names)
        out += f.screen().findChild<QWidget*>(n)->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
    return out;
}

// The order of names fixes the order of digits in the expected patterns. The workflow box itself,
// DBChckBxMAN_FLWT, is not in the list because it is the one that switches these.
const QStringList kWorkflowBoxes = {"DBChckBxMAN_ONLI", "DBChckBxMAN_PAKC", "DBChckBxEMA_NOTI",
                                    "DBChckBxMAN_FLAD", "DBChckBxMAN_DGST", "DBChckBxMAN_INGD"};
const QStringList kSignature = {"DBECOD_GENE", "DBEDtfNmbEmpleado", "VPFieldCOD_GENE", "DBChckBxMAN_GRAF",
                                "DBChckBxMAN_MKWR"};
const QStringList kDocType = {"DBECOD_TIPO", "DBEDtfNmbTipo", "VPFieldRMT_TIPO"};
const QStringList kAssocDoc = {"DBECOD_DOCU", "DBEDtfNmbDocumento", "VPFieldCOD_DOCU"};
const QStringList kTexts = {"CbxTags", "DBMemoTXT_NOTI"};
const QStringList kGraph = {"DBImageGRA_DGST", "SpdBttnLoadGrafo"};

// Yields 6, 5, 3, 3 and 2 digits parted by bars. For example 111111|11111|111|000|11 means that
// only the associated document is off. The graph group is left out because it follows its own box
// and is checked apart.
QString groups(const ScreenFixture& f)
{
    return enabledPattern(f, kWorkflowBoxes) + QLatin1Char('|') + enabledPattern(f, kSignature) + QLatin1Char('|') +
           enabledPattern(f, kDocType) + QLatin1Char('|') + enabledPattern(f, kAssocDoc) + QLatin1Char('|') +
           enabledPattern(f, kTexts);
}

// The named colours the screen gives its data edits, clWindow (enabled) and clBtnFace
// (disabled), as the standard desktop scheme defines them.
const QColor kWindowColor(255, 255, 255);
const QColor kButtonFaceColor(240, 240, 240);

// The colour the edit paints behind its text: a pixel inside its frame, right of any text.
QColor paintedBackground(QWidget* edit)
{
    // Grabbing renders the widget itself, so this sees what is painted, not what the colour
    // property claims. With an image of 100 x 20 the pixel read is (94, 10).
    const QImage image = edit->grab().toImage();
    return image.pixelColor(image.width() - 6, image.height() / 2);
}

QString writePicture(const QTemporaryDir& dir, const QString& name, const QColor& color)
{
    // One flat colour is enough, since the tests compare the file's bytes and never look at the
    // picture's content. The directory must outlive the use of the returned path.
    QImage image(24, 12, QImage::Format_RGB32);
    image.fill(color);
    const QString path = dir.filePath(name);
    image.save(path, "PNG");
    return path;
}

} // namespace

class UGnPpladTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase_data() { testing::addBackendRows(); }

    void createsTheScreenAsDesigned();
    void enablingFollowsTheRecord_data();
    void enablingFollowsTheRecord();
    void enablingFollowsTheClicks();
    void emptyListKeepsTheControls();
    void codeEditableOnlyWhileInserting();
    void listPickListStoresTheFlag();
    void usaDqbeWritesOnlyWhileEditing();
    void companyChangeHidesTheQueryTab();
    void tagsInsertAtTheCaret_data();
    void tagsInsertAtTheCaret();
    void lookupButtonsPrepareTheirListAndPickOnlyWhileEditing();
    void stageQueryByExampleNeedsStages();
    void graphImageGoesToTheSavedTemplateOnly();
    void generationFromTheTabFillsMemoAndGrid();
    void aTemplateThroughTheNavigatorAndItsRefusals();
    void navigatorKeys();
    void insertKeyFromTheNameStartsANewTemplate();
    void catalogueTreeOpensLevelsByMouseAndKeys();
    void keysStillActWhenTheFocusedControlIsDisabled();
};

void UGnPpladTest::createsTheScreenAsDesigned()
{
    ScreenFixture f(backend());
    TFrmGnPplad& s = f.screen();
    QCOMPARE(s.windowTitle(), QStringLiteral("GESTIÓN GENERAL - Parametrización Plantillas Dinámicas"));
    QCOMPARE(s.size(), QSize(966, 758));
    // A global that creating the screen has to set; the screen's own NomProg must agree with it.
    QCOMPARE(suite::gStNombProg, QStringLiteral("VGnPplad"));
    QCOMPARE(s.NomProg(), QStringLiteral("VGnPplad"));
    QCOMPARE(s.DCOMCnction()->serverGUID(), QStringLiteral("{5FCB67EE-73DB-46F1-B5BA-C31A4C025840}"));
    QCOMPARE(s.DCOMCnction()->serverName(), QStringLiteral("VGnPplad.VGnPpladDmr"));
    QCOMPARE(f.find<TDBCheckBox>("DBChckBxMAN_FLWT")->text(), QStringLiteral("Maneja Flujo de Tareas"));
    QCOMPARE(f.find<TDBCheckBox>("DBChckBxMAN_PAKC")->text(), QStringLiteral("Aplica Parametros Orlanne"));
    QCOMPARE(f.find<TDBEdit>("DBEKEY_FLDS")->dataField(), QStringLiteral("KEY_FLDS"));
    auto* tabs = f.find<QTabWidget>("PageControl2");
    QCOMPARE(tabs->tabText(0), QStringLiteral("Flujo de Tareas"));
    QCOMPARE(tabs->tabText(1), QStringLiteral("Diseño de Consulta"));
    QVERIFY(!s.isQueryDesignTabVisible()); // hidden by the creation, whatever the first row says
    auto* pages = f.find<QTabWidget>("PageControl1");
    QCOMPARE(pages->tabText(pages->currentIndex()), QStringLiteral("Textos/Correo"));
    auto* tags = f.find<QComboBox>("CbxTags");
    // Positions count from 0, so the last of the 20 entries is 19. The tag tests below choose
    // entries by position and depend on this order.
    QCOMPARE(tags->count(), 20);
    QCOMPARE(tags->itemText(2), QStringLiteral("<<espacio>> Espacio"));
    QCOMPARE(tags->itemText(19), QStringLiteral("<<fecresv>> Fecha Resolución Vacaciones"));
    // The catalogue's roots are in the tree.
    QVERIFY(s.VstGnRelacTree->rootNodeCount() > 0);
    // The list columns are at least as wide as their titles.
    auto* grid = f.find<suite::TVelmorDBgrid>("DBGFrm");
    for (int i = 0; i < grid->columns().size(); ++i) {
        const QString title = grid->model()->headerData(i, Qt::Horizontal).toString();
        // Measured with the grid's own font, so the check holds whatever font the platform
        // supplies.
        QVERIFY2(grid->columnWidth(i) >= grid->fontMetrics().horizontalAdvance(title), qPrintable(title));
    }
}

void UGnPpladTest::enablingFollowsTheRecord_data()
{
    // Groups: workflow boxes | signature | document type | associated document | texts.
    QTest::addColumn<int>("code");
    // Written in the form that groups() returns, so a row can be compared as one string.
    QTest::addColumn<QString>("expected");
    QTest::newRow("workflow off, no signature") << 1 << "000000|00000|000|000|00";
    QTest::newRow("workflow on, signature on") << 2 << "111111|11111|111|111|11";
    QTest::newRow("workflow on, signature off") << 3 << "111111|00000|111|111|11";
    // The signature follows its box, also while the box itself is disabled.
    QTest::newRow("workflow off, signature on") << 4 << "000000|11111|000|000|00";
}

void UGnPpladTest::enablingFollowsTheRecord()
{
    QFETCH(int, code);
    QFETCH(QString, expected);
    // Template 4 has the workflow off; turning its signature flag on gives the combination that
    // the fourth row needs. The change is handed to the fixture's constructor because the screen
    // must open on data that already has it.
    ScreenFixture f(backend(), [](testing::TestDatabase& db) {
        db.exec(QStringLiteral("UPDATE GN_PPLAD SET MAN_DGST = 'S' WHERE COD_PPLA = 4"));
    });
    f.show(2); // a different record first, so every case is a real change
    f.show(code);
    QCOMPARE(groups(f), expected);
    // Data edits switched off are painted in the button-face colour, others in the window colour.
    for (const char* name : {"DBECOD_GENE", "DBECOD_TIPO", "DBECOD_DOCU"}) {
        auto* e = f.find<TDBEdit>(name);
        const QColor expectedColor = e->isEnabled() ? kWindowColor : kButtonFaceColor;
        // The property and the painted pixel are checked separately, since a colour can be set and
        // still not reach the screen, for example when a style paints disabled edits its own way.
        QCOMPARE(e->color(), expectedColor);
        QCOMPARE(paintedBackground(e), expectedColor);
    }
    // An edit outside the switched sections keeps the colour every edit has.
    auto* name = f.find<TDBEdit>("DBENOM_PPLA");
    QCOMPARE(name->color(), QApplication::palette(name).color(QPalette::Base));
}

void UGnPpladTest::enablingFollowsTheClicks()
{
    ScreenFixture f(backend());
    f.show(2);
    // Needed for the clicks below to change the flags; without it they would be refused, as the
    // end of this test shows.
    f.plantillas().edit();
    // MAN_PAKC off: the associated document switches off, the rest stays.
    f.find<TDBCheckBox>("DBChckBxMAN_PAKC")->click();
    QCOMPARE(f.plantillas().fieldByName("MAN_PAKC").asString(), QStringLiteral("N"));
    // Only the fourth group turns to 000. The box that was clicked stays enabled in the first
    // group, so it can be ticked again.
    QCOMPARE(groups(f), QStringLiteral("111111|11111|111|000|11"));
    f.find<TDBCheckBox>("DBChckBxEMA_NOTI")->click();
    QCOMPARE(enabledPattern(f, kTexts), QStringLiteral("00"));
    // The graph group and the approval tab change only on their own boxes' clicks.
    QCOMPARE(enabledPattern(f, kGraph), QStringLiteral("11"));
    f.find<TDBCheckBox>("DBChckBxMAN_GRAF")->click();
    QCOMPARE(enabledPattern(f, kGraph), QStringLiteral("00"));
    auto* pages = f.find<QTabWidget>("PageControl1");
    // The index is taken while the tab is visible and stays valid afterwards, because hiding a tab
    // does not renumber the others.
    const int approval = pages->indexOf(f.screen().TbShtFlujoAprobacion);
    f.find<TDBCheckBox>("DBChckBxMAN_FLAD")->click();
    QVERIFY(!pages->isTabVisible(approval));
    f.find<TDBCheckBox>("DBChckBxMAN_FLAD")->click();
    QVERIFY(pages->isTabVisible(approval));
    // Workflow off switches everything below it off; the signature follows its own box.
    f.find<TDBCheckBox>("DBChckBxMAN_FLWT")->click();
    // The signature group stays at 11111 although its box is now disabled, because that box is
    // still ticked. The document type goes to 000 with the workflow, although no box of its own
    // was clicked.
    QCOMPARE(groups(f), QStringLiteral("000000|11111|111|000|00"));
    f.find<TDBCheckBox>("DBChckBxMAN_DGST")->click(); // disabled: a real click does nothing
    // The field still holds S, so the click on the disabled box changed neither the box nor the
    // record.
    QCOMPARE(f.plantillas().fieldByName("MAN_DGST").asString(), QStringLiteral("S"));

    // A tick while browsing is refused; the box shows the field and the rule follows it.
    f.plantillas().cancel();
    // Template 3 has the workflow on and the signature off, so its box is enabled and the click
    // below does reach it.
    f.show(3);
    f.find<TDBCheckBox>("DBChckBxMAN_DGST")->click();
    QCOMPARE(f.plantillas().state(), data::DataSetState::Browse);
    QVERIFY(!f.find<TDBCheckBox>("DBChckBxMAN_DGST")->isChecked());
    QCOMPARE(enabledPattern(f, kSignature), QStringLiteral("00000"));
}

void UGnPpladTest::emptyListKeepsTheControls()
{
    ScreenFixture f(backend(), [](testing::TestDatabase& db) {
        // The rows that belong to the templates go first and the templates last, so that no row is
        // left pointing at a deleted template on the way.
        db.exec(QStringLiteral("DELETE FROM GN_PEPLA WHERE COD_EMPR = 2"));
        db.exec(QStringLiteral("DELETE FROM GN_DFADC WHERE COD_EMPR = 2"));
        db.exec(QStringLiteral("DELETE FROM GN_DPLAD WHERE COD_EMPR = 2"));
        db.exec(QStringLiteral("DELETE FROM GN_GRPLA WHERE COD_EMPR = 2"));
        db.exec(QStringLiteral("DELETE FROM GN_PPLAD WHERE COD_EMPR = 2"));
    });
    f.show(2);
    // Taken on template 2, where the groups are switched on, so a rule wrongly applied to the
    // empty list would show as zeros.
    const QString before = groups(f);
    auto* empresa = f.find<suite::TVmCmbCodigo>("cmbEmpresa");
    QVERIFY(empresa->selectCodigo(QStringLiteral("2")));
    // Confirms that the list really is empty; otherwise the comparison below would test an
    // ordinary record change.
    QCOMPARE(f.plantillas().recordCount(), 0);
    QCOMPARE(groups(f), before);
}

void UGnPpladTest::codeEditableOnlyWhileInserting()
{
    ScreenFixture f(backend());
    auto* code = f.find<TDBEdit>("DBEdtCodPpla");
    auto* grid = f.find<suite::TVelmorDBgrid>("DBGFrm");
    const int column = 0;
    QCOMPARE(grid->column(column).FieldName, QStringLiteral("COD_PPLA"));
    // Checks the edit and the list column together, since the two have to follow the same state. A
    // failed check leaves only this lambda, so the test goes on to the next step.
    const auto readOnlyNow = [&] {
        QVERIFY(code->isReadOnly());
        QCOMPARE(code->color(), TFrmGnPplad::readOnlyColor());
        QVERIFY(grid->column(column).ReadOnly);
        QCOMPARE(grid->cellColor(0, column), TFrmGnPplad::readOnlyColor());
        // The model must refuse as well as the column flag, because a view decides by the item
        // flags whether to open a cell editor.
        QVERIFY(!(grid->model()->flags(grid->model()->index(0, column)) & Qt::ItemIsEditable));
    };
    readOnlyNow();
    // An existing template's code cannot be typed over in the list either.
    QVERIFY(!grid->model()->setData(grid->model()->index(0, column), 99, Qt::EditRole));
    // A refused value must not leave the record in edit either, which a write attempt could do
    // before the refusal.
    QCOMPARE(f.plantillas().state(), data::DataSetState::Browse);

    f.plantillas().insert();
    QVERIFY(!code->isReadOnly());
    QCOMPARE(code->color(), TFrmGnPplad::windowColor());
    QVERIFY(!grid->column(column).ReadOnly);
    // While inserting, the list marks the writable code with the info colour, whereas the edit in
    // the record view takes the plain window colour.
    QCOMPARE(grid->cellColor(0, column), TFrmGnPplad::infoColor());
    f.plantillas().cancel();
    readOnlyNow();

    // Editing an existing record is not enough to unlock the code; only an insert does that.
    f.plantillas().edit();
    readOnlyNow();
    f.plantillas().cancel();
}

void UGnPpladTest::listPickListStoresTheFlag()
{
    ScreenFixture f(backend());
    f.show(1);
    auto* grid = f.find<suite::TVelmorDBgrid>("DBGFrm");
    // Record numbers count from 1 and model rows from 0, so record 1 is row 0.
    const QModelIndex cell = grid->model()->index(f.plantillas().recNo() - 1, 2);
    QCOMPARE(grid->column(2).FieldName, QStringLiteral("MAN_FLWT"));
    QStyleOptionViewItem option;
    // Calls the delegate in the order a view would: create the editor, load it, store it. Made
    // outside the view's own editing, the editor is deleted by the test.
    QWidget* editor = grid->itemDelegate()->createEditor(grid->viewport(), option, cell);
    auto* box = qobject_cast<QComboBox*>(editor);
    QVERIFY(box);
    grid->itemDelegate()->setEditorData(box, cell);
    QCOMPARE(box->currentText(), QStringLiteral("No")); // the stored "N" shows as its item
    // Position 0 is the affirmative item, which the field stores as S.
    box->setCurrentIndex(0);
    // No edit() was called before: writing through the model has to open the record itself. That
    // is why the test ends with a cancel.
    grid->itemDelegate()->setModelData(box, grid->model(), cell);
    QVERIFY(f.dialogs().texts().isEmpty());
    QCOMPARE(f.plantillas().fieldByName("MAN_FLWT").asString(), QStringLiteral("S"));
    delete editor;
    // A text field's cell editor stops at the field's size.
    const QModelIndex name = grid->model()->index(f.plantillas().recNo() - 1, 1);
    auto* line = qobject_cast<QLineEdit*>(grid->itemDelegate()->createEditor(grid->viewport(), option, name));
    QVERIFY(line);
    // The limit has to come from the field's size, so that a name too long for the column cannot
    // be typed at all.
    QCOMPARE(line->maxLength(), f.plantillas().fieldByName("NOM_PPLA").size());
    delete line;
    f.plantillas().cancel();
}

void UGnPpladTest::usaDqbeWritesOnlyWhileEditing()
{
    ScreenFixture f(backend());
    // Template 1 has USA_DQBE at N, so an accepted click would show both in the field and in the
    // tab.
    f.show(1);
    auto* box = f.find<TDBCheckBox>("DBChkBUsaDqbe");
    box->click();
    // The refused click must leave three things alone: the state, the field and the tab.
    QCOMPARE(f.plantillas().state(), data::DataSetState::Browse);
    QCOMPARE(f.plantillas().fieldByName("USA_DQBE").asString(), QStringLiteral("N"));
    QVERIFY(!f.screen().isQueryDesignTabVisible());

    f.plantillas().edit();
    box->click();
    QCOMPARE(f.plantillas().fieldByName("USA_DQBE").asString(), QStringLiteral("S"));
    QVERIFY(f.screen().isQueryDesignTabVisible());
    // A second click in the same edit takes the tab away again, so the tab follows the box without
    // waiting for a post.
    box->click();
    QVERIFY(!f.screen().isQueryDesignTabVisible());
    f.plantillas().cancel();
}

void UGnPpladTest::companyChangeHidesTheQueryTab()
{
    ScreenFixture f(backend());
    f.show(2);
    // The tab has to be visible beforehand, or hiding it on the company change would prove
    // nothing.
    QVERIFY(f.screen().isQueryDesignTabVisible());
    auto* empresa = f.find<suite::TVmCmbCodigo>("cmbEmpresa");
    QVERIFY(empresa->selectCodigo(QStringLiteral("2")));
    // The application object's tag holds the current company code. It is shared by the whole
    // process, and the lookup statements read it.
    QCOMPARE(suite::ApplicationObject::instance().tag(), 2);
    QVERIFY(!f.screen().isQueryDesignTabVisible());
    QCOMPARE(f.pplad().QryGnEmpre->fieldByName("COD_EMPR").asInteger(), 2);
    // Passing through template 6 makes the step to template 2 a real change of record. The tab
    // comes back there, so the company change did not hide it for good.
    f.show(6);
    f.show(2);
    QVERIFY(f.screen().isQueryDesignTabVisible());
}

void UGnPpladTest::tagsInsertAtTheCaret_data()
{
    QTest::addColumn<bool>("editing");
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("caret");
    // Positions in the tag list, chosen one after the other in the same memo.
    QTest::addColumn<QList<int>>("items");
    QTest::addColumn<QString>("after");
    QTest::newRow("browsing") << false << "Hola" << 0 << QList<int>{2} << "Hola";
    // Position 3 is a heading without a tag, so choosing it must leave the text as it was.
    QTest::newRow("section header") << true << "Hola" << 0 << QList<int>{3} << "Hola";
    QTest::newRow("empty text") << true << "" << 0 << QList<int>{2} << " <<espacio>>";
    // Each insertion puts a space before the tag and leaves the caret behind it. Sr. first becomes
    // Sr. <<nomempl>>, and the second tag then follows the first instead of landing before it.
    QTest::newRow("twice at the end") << true << "Sr." << 3 << QList<int>{6, 6} << "Sr. <<nomempl>> <<nomempl>>";
    // With the caret between A and B, the space and the tag go in at position 1 and B moves behind
    // them.
    QTest::newRow("inside") << true << "AB" << 1 << QList<int>{1} << "A <<nomusua>>B";
}

void UGnPpladTest::tagsInsertAtTheCaret()
{
    QFETCH(bool, editing);
    QFETCH(QString, before);
    QFETCH(int, caret);
    QFETCH(QList<int>, items);
    QFETCH(QString, after);
    ScreenFixture f(backend());
    f.show(3);
    f.plantillas().edit();
    f.plantillas().fieldByName("TXT_NOTI").setAsString(before);
    // The text can be set only in edit, so the browsing case posts it first and then tries to
    // insert.
    if (!editing)
        f.plantillas().post();
    auto* memo = f.find<suite::TDBMemo>("DBMemoTXT_NOTI");
    QCOMPARE(memo->toPlainText(), before);
    auto* tags = f.find<QComboBox>("CbxTags");
    // textCursor returns a copy, so the moved cursor has to be given back to the memo or the caret
    // stays where it was.
    QTextCursor cursor = memo->textCursor();
    cursor.setPosition(caret);
    memo->setTextCursor(cursor);
    for (int item : items) {
        tags->setCurrentIndex(item);
        // Setting the index from code does not emit activated, which Qt sends only for a person's
        // choice. Sending it by hand also covers choosing the same item twice, where the index
        // does not change.
        emit tags->activated(item);
    }
    QCOMPARE(memo->toPlainText(), after);
    // The field is checked as well as the memo, because a tag that reached only the widget would
    // be missing from the posted record.
    QCOMPARE(f.plantillas().fieldByName("TXT_NOTI").asString(), after);
    if (editing)
        f.plantillas().cancel();
}

void UGnPpladTest::lookupButtonsPrepareTheirListAndPickOnlyWhileEditing()
{
    ScreenFixture f(backend());
    f.show(2);
    int opened = 0;
    QStringList columns;
    // Plays the person in the picker: counts the opening, notes the column titles and accepts the
    // second row. The columns are cleared first, so they describe the latest opening only.
    f.picker().execDialog = [&](module::TCaptura& d) {
        ++opened;
        columns.clear();
        for (int i = 0; i < d.CdsTmp->fieldCount(); ++i)
            columns << d.CdsTmp->field(i).displayLabel();
        // The second row: the picker copies its code into COD_GENE.
        d.CdsTmp->setRecNo(2);
        d.BitBtnAceptar->click();
        // Returns what the accept button set, so the calling code treats this like a dialog a
        // person has closed.
        return d.result();
    };
    auto* gene = f.find<suite::TVPField>("VPFieldCOD_GENE");
    const QVariant before = f.plantillas().fieldByName("COD_GENE").value();
    gene->click();
    QCOMPARE(opened, 0); // browsing: the statement is prepared, nothing opens
    QCOMPARE(f.plantillas().fieldByName("COD_GENE").value(), before);
    QCOMPARE(gene->SentenciaSQL.size(), 6);
    // The select list is 50 characters long and is padded to 61, so the comparison includes 11
    // trailing spaces. Trimming the statement's lines would break it.
    QCOMPARE(gene->SentenciaSQL.at(0), QStringLiteral("SELECT a.COD_EMPL,a.APE_EMPL,a.NOM_EMPL,b.NRO_CONT").leftJustified(61));
    QCOMPARE(gene->SentenciaSQL.at(2), QStringLiteral("WHERE  a.COD_EMPR = 1"));
    QCOMPARE(gene->SentenciaSQL.at(5), QStringLiteral("  AND  b.IND_ACTI = 'A'"));

    f.plantillas().edit();
    gene->click();
    QCOMPARE(opened, 1);
    QCOMPARE(columns, (QStringList{"Identificación", "Apellidos", "Nombre", "Contrato"}));
    QVERIFY(f.dialogs().texts().isEmpty());
    // Finds the expected code without the picker: OFFSET 1 skips the first row and gives the
    // second. The contract number is part of the order because an employee with several contracts
    // fills several rows.
    const QVariant picked = f.db().scalar(
        QStringLiteral("SELECT a.COD_EMPL FROM BI_EMPLE a, NM_CONTR b WHERE a.COD_EMPR = 1 AND a.COD_EMPR = b.COD_EMPR "
                       "AND a.COD_EMPL = b.COD_EMPL AND b.IND_ACTI = 'A' ORDER BY a.COD_EMPL, b.NRO_CONT LIMIT 1 OFFSET 1"));
    QCOMPARE(f.plantillas().fieldByName("COD_GENE").asFloat(), picked.toDouble());
    f.plantillas().post();
    // Read from the table after the post, so the picked code is shown to be stored and not only
    // displayed.
    QCOMPARE(f.db().scalar(QStringLiteral("SELECT COD_GENE FROM GN_PPLAD WHERE COD_EMPR = 1 AND COD_PPLA = 2")).toDouble(),
             picked.toDouble());

    // The company code is read at each click.
    auto* docu = f.find<suite::TVPField>("VPFieldCOD_DOCU");
    // The tag is set directly, without the company box, so only the statement built at the next
    // click can change. The record was posted above and is browsing, so this click opens no
    // picker.
    suite::ApplicationObject::instance().setTag(2);
    docu->click();
    QCOMPARE(docu->SentenciaSQL.last(), QStringLiteral("WHERE  COD_EMPR = 2"));
    // Puts the company back, because the stage picks below expect the employees of company 1 and
    // the tag is shared with whatever runs next.
    suite::ApplicationObject::instance().setTag(1);

    // The stage grid's ellipsis picks only while the stage is edited.
    auto* grid = f.find<suite::TVelmorDBgrid>("DBGridEtapas");
    emit grid->editButtonClick(2);
    // Still 1: neither the click on the document button nor the ellipsis while browsing opened a
    // picker.
    QCOMPARE(opened, 1);
    f.pplad().SClntGnDfadc->edit();
    emit grid->editButtonClick(2);
    QCOMPARE(opened, 2);
    // The same scripted answer takes the second row again, so the stage must receive the code
    // found above.
    QCOMPARE(f.pplad().SClntGnDfadc->fieldByName("COD_RTFA").asFloat(), picked.toDouble());
    f.pplad().SClntGnDfadc->cancel();
}

void UGnPpladTest::stageQueryByExampleNeedsStages()
{
    ScreenFixture f(backend());
    auto* qbe = f.screen().VMDBQbeEtapas;
    int asked = 0;
    // Replaces the criteria dialog. Returning true lets the query go on with a single condition, a
    // stage sequence of at least 2; the counter shows whether the person would have been asked at
    // all.
    qbe->core().criteriaProvider = [&](suite::TVMDBQbe&, QList<suite::QbeCriterion>& criteria) {
        ++asked;
        criteria << suite::QbeCriterion{QStringLiteral("SEC_ETFA"), suite::QbeOperator::GreaterOrEqual, 2};
        return true;
    };
    f.show(1); // no approval flow: no stages
    QVERIFY(f.pplad().SClntGnDfadc->isEmpty());
    // With no stages the click has to give up before asking, so the counter stays at 0 and no
    // message appears.
    QVERIFY(!qbe->core().click());
    QCOMPARE(asked, 0);
    QVERIFY(f.dialogs().texts().isEmpty());

    f.show(3);
    QCOMPARE(f.pplad().SClntGnDfadc->recordCount(), 3);
    QVERIFY(qbe->core().click());
    QCOMPARE(asked, 1);
    // Reopened with the current template's key and the criteria.
    QCOMPARE(f.pplad().SClntGnDfadc->recordCount(), 2);
    QCOMPARE(f.pplad().SClntGnDfadc->fieldByName("COD_PPLA").asInteger(), 3);
}

void UGnPpladTest::graphImageGoesToTheSavedTemplateOnly()
{
    ScreenFixture f(backend());
    QTemporaryDir dir;
    const QString red = writePicture(dir, QStringLiteral("red.png"), Qt::red);
    // The name ends in .png on purpose, so the refusal has to come from the content and not from
    // the extension.
    const QString notPicture = dir.filePath(QStringLiteral("notes.png"));
    {
        // The inner block closes the file, which flushes the text to disk before the screen reads
        // it.
        QFile file(notPicture);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a picture");
    }
    auto* load = f.find<QToolButton>("SpdBttnLoadGrafo");
    // Counts afresh in the database on each call, so the steps below see what was really stored
    // and not what the screen holds.
    const auto graphRows = [&](int code) {
        return f.db().count(QStringLiteral("GN_GRPLA"), QStringLiteral("COD_EMPR = 1 AND COD_PPLA = :P"), {code});
    };
    // Kept so that the refused load can be shown to leave the image of the template displayed
    // before the insert byte for byte the same.
    const QByteArray before = f.db()
                                  .scalar(QStringLiteral("SELECT GRA_DGST FROM GN_GRPLA WHERE COD_EMPR = 1 AND COD_PPLA = 2"))
                                  .toByteArray();

    // Inserting: refused before any file is asked for; the shown template's row is untouched.
    f.show(2);
    f.plantillas().insert();
    f.dialogs().pushFileName(red);
    load->click();
    QCOMPARE(f.dialogs().texts().size(), 1);
    QVERIFY(f.dialogs().texts().first().contains(QStringLiteral("Grabe la plantilla")));
    QCOMPARE(f.db().scalar(QStringLiteral("SELECT GRA_DGST FROM GN_GRPLA WHERE COD_EMPR = 1 AND COD_PPLA = 2")).toByteArray(),
             before);
    f.plantillas().cancel();
    // The next step expects exactly one message, so the one recorded here has to go first.
    f.dialogs().clear();

    // Not a picture: refused, nothing written.
    f.show(3);
    f.dialogs().pushFileName(notPicture);
    load->click();
    QCOMPARE(f.dialogs().texts().size(), 1);
    QVERIFY(f.dialogs().texts().first().contains(QStringLiteral("no contiene una imagen")));
    QCOMPARE(graphRows(3), 0);
    f.dialogs().clear();

    // Cancelled dialog: nothing.
    load->click();
    // No file name was queued for this load, which counts as a cancelled dialog: no message and no
    // row.
    QVERIFY(f.dialogs().texts().isEmpty());
    QCOMPARE(graphRows(3), 0);

    // A template without graph row gets one, stored at once.
    f.dialogs().pushFileName(red);
    load->click();
    QVERIFY2(f.dialogs().texts().isEmpty(), qPrintable(f.dialogs().texts().join('\n')));
    // There was no edit or post in between, so the load itself has to write the row.
    QCOMPARE(graphRows(3), 1);
    QFile file(red);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray redBytes = file.readAll();
    // Comparing with the file's own bytes shows that the picture is stored as it was read.
    // Encoding it again could give the same image with different bytes.
    QCOMPARE(f.db().scalar(QStringLiteral("SELECT GRA_DGST FROM GN_GRPLA WHERE COD_EMPR = 1 AND COD_PPLA = 3")).toByteArray(),
             redBytes);
    QVERIFY(!f.find<suite::TDBImage>("DBImageGRA_DGST")->picture().isNull());

    // A template with one has its image replaced.
    f.show(2);
    f.dialogs().pushFileName(red);
    load->click();
    // Still one row: the image was replaced in place, and a second row for the same template would
    // be counted here.
    QCOMPARE(graphRows(2), 1);
    QCOMPARE(f.db().scalar(QStringLiteral("SELECT GRA_DGST FROM GN_GRPLA WHERE COD_EMPR = 1 AND COD_PPLA = 2")).toByteArray(),
             redBytes);
    // Loading an image writes to the graph row only, so the template itself must not be left in
    // edit.
    QCOMPARE(f.plantillas().state(), data::DataSetState::Browse);
}

void UGnPpladTest::generationFromTheTabFillsMemoAndGrid()
{
    ScreenFixture f(backend());
    f.show(2);
    TFrmGnPplad& s = f.screen();
    QVERIFY(s.isQueryDesignTabVisible());
    // Running the query needs a generated statement, so the button stays off until the generation
    // below.
    QVERIFY(!s.VmDBQbeSQLButton->isEnabled());
    QCOMPARE(f.pplad().QryGnDplad->recordCount(), 3);

    // A field chosen in the tree: the roots' children are loaded by a double click on
    // their parent, then the field itself is double-clicked.
    suite::VirtualStringTree* tree = s.VstGnRelacTree;
    suite::VirtualNode* nombres = nullptr;
    // Searches root by root and stops at the first hit. Children exist only after the double click
    // on their parent, so a root is opened before findNode counts them.
    for (int r = 0; r < tree->rootNodeCount() && !nombres; ++r) {
        tree->setFocusedNode(tree->rootNode(r));
        tree->dblClick();
        // A std::function rather than auto, because the lambda calls itself and needs a name it
        // can capture by reference.
        std::function<suite::VirtualNode*(suite::VirtualNode*)> findNode = [&](suite::VirtualNode* n) -> suite::VirtualNode* {
            for (int c = 0; c < n->childCount(); ++c) {
                suite::VirtualNode* child = n->child(c);
                // The entry is known by its number, 113, and is returned without being
                // double-clicked, since that would already add the field.
                if (module::TDtmGnRelac::datosNodo(child)->COD_OPCI == 113)
                    return child;
                // Nodes of type C are fields. A double click would add them to the template
                // instead of opening a level, so they are passed over.
                if (module::TDtmGnRelac::datosNodo(child)->TIP_OPCI != QLatin1String("C")) {
                    tree->setFocusedNode(child);
                    tree->dblClick();
                    if (suite::VirtualNode* found = findNode(child))
                        return found;
                }
            }
            return nullptr;
        };
        nombres = findNode(tree->rootNode(r));
    }
    QVERIFY(nombres);
    tree->setFocusedNode(nombres);
    tree->dblClick();
    QVERIFY2(f.dialogs().texts().isEmpty(), qPrintable(f.dialogs().texts().join('\n')));
    // One more than the three fields the template started with, so the search above added none by
    // accident.
    QCOMPARE(f.pplad().QryGnDplad->recordCount(), 4);

    s.BitBtnGenerarSQL->click();
    QVERIFY2(f.dialogs().texts().isEmpty(), qPrintable(f.dialogs().texts().join('\n')));
    const QString memo = s.memoSql->toPlainText();
    // The chosen fields follow the three existing ones in the order they were added, so A.NOM_EMPL
    // comes last. The letters are the table aliases of the generated statement.
    QVERIFY(memo.startsWith(QStringLiteral("SELECT \nA.COD_EMPL,\nA.APE_EMPL,\nB.NRO_CONT,\nA.NOM_EMPL")));
    QVERIFY(memo.contains(QStringLiteral("NM_CONTR B")));
    QCOMPARE(s.PgCDatos->currentWidget(), s.SQL);
    QVERIFY(s.VmDBQbeSQLButton->isEnabled());
    // Read from the table with no post in the test: the generation itself has to store the
    // statement.
    const QString stored =
        f.db().scalar(QStringLiteral("SELECT QBE_SSQL FROM GN_PPLAD WHERE COD_EMPR = 1 AND COD_PPLA = 2")).toString();
    QVERIFY(stored.contains(QStringLiteral("A.NOM_EMPL")));
    // The result grid has the chosen fields' names as titles and no rows yet.
    QAbstractItemModel* result = s.VelmorDBgrid1->model();
    // Four titles for three old fields and the new one. The generation prepares the columns
    // without running the query, so there are no rows yet.
    QCOMPARE(result->columnCount(), 4);
    QCOMPARE(result->rowCount(), 0);
    QCOMPARE(result->headerData(3, Qt::Horizontal).toString(), QStringLiteral("Nombres"));

    // The query by example runs the statement: the grid fills.
    s.VmDBQbeSQLButton->core().criteriaProvider = [](suite::TVMDBQbe&, QList<suite::QbeCriterion>& criteria) {
        // A condition that needs no value and leaves out only rows without an employee code, so
        // rows can be expected.
        criteria << suite::QbeCriterion{QStringLiteral("COD_EMPL"), suite::QbeOperator::IsNotNull, {}};
        return true;
    };
    QVERIFY(s.VmDBQbeSQLButton->core().click());
    QVERIFY(result->rowCount() > 0);

    // A double click on the field grid removes its current field and disarms the query.
    emit s.DBGGnDplad->doubleClicked(s.DBGGnDplad->currentIndex());
    QCOMPARE(f.pplad().QryGnDplad->recordCount(), 3);
    // The screen's query and the table must agree, so the removal is stored at once.
    QCOMPARE(f.db().count(QStringLiteral("GN_DPLAD"), QStringLiteral("COD_EMPR = 1 AND COD_PPLA = 2")), 3);
    // The statement no longer matches the chosen fields, so it may not be run until it is
    // generated again.
    QVERIFY(!s.VmDBQbeSQLButton->isEnabled());
}

void UGnPpladTest::aTemplateThroughTheNavigatorAndItsRefusals()
{
    ScreenFixture f(backend());
    f.show(2); // a template with a graph row is shown before the insert
    auto* nav = f.screen().VNvgdrFrm;
    nav->btnClick(suite::NavigateBtn::Insert);
    QCOMPARE(f.plantillas().state(), data::DataSetState::Insert);
    auto* code = f.find<TDBEdit>("DBEdtCodPpla");
    auto* name = f.find<TDBEdit>("DBENOM_PPLA");
    QCOMPARE(code->text(), QStringLiteral("7")); // the next free code, typed over
    QTest::keyClick(code, Qt::Key_A, Qt::ControlModifier);
    // The selection made by Ctrl+A is replaced by the first digit; without it the digits would be
    // added to the proposed 7.
    QTest::keyClicks(code, QStringLiteral("77"));
    QTest::keyClicks(name, QStringLiteral("CONSTANCIA DE PRUEBA"));
    // Moves the typed text into the field, which leaving the edit would otherwise do.
    name->updateRecord();
    // Workflow with digital signature and tasks online, but no responsible: refused.
    for (const char* box : {"DBChckBxMAN_FLWT", "DBChckBxMAN_ONLI", "DBChckBxMAN_DGST"})
        f.find<TDBCheckBox>(box)->click();
    // The workflow box was clicked first because the other two are disabled until it is on, and a
    // click on a disabled box does nothing.
    nav->btnClick(suite::NavigateBtn::Post);
    QCOMPARE(f.dialogs().texts(),
             QStringList{"No existe Funcionario Responsable asociado para Firma Digital!!. Verifique"});
    // The refusal keeps the insert open, so the same record can be corrected and posted below
    // without typing it again.
    QCOMPARE(f.plantillas().state(), data::DataSetState::Insert);
    QCOMPARE(f.db().count(QStringLiteral("GN_PPLAD"), QStringLiteral("COD_PPLA = 77")), 0);
    f.dialogs().clear();
    // Without the signature the post goes through, stamped as an insert; the graph row of
    // the template shown before stays where it is.
    f.find<TDBCheckBox>("DBChckBxMAN_DGST")->click();
    nav->btnClick(suite::NavigateBtn::Post);
    QVERIFY2(f.dialogs().texts().isEmpty(), qPrintable(f.dialogs().texts().join('\n')));
    // A marks a row that was inserted; the later change has to turn it into M.
    QCOMPARE(f.db().scalar(QStringLiteral("SELECT ACT_ESTA FROM GN_PPLAD WHERE COD_EMPR = 1 AND COD_PPLA = 77")).toString(),
             QStringLiteral("A"));
    QCOMPARE(f.db().scalar(QStringLiteral("SELECT MAN_FLWT FROM GN_PPLAD WHERE COD_EMPR = 1 AND COD_PPLA = 77")).toString(),
             QStringLiteral("S"));
    // The shown template's graph row must not be moved or lost when a new master record takes its
    // place on the screen.
    QCOMPARE(f.db().count(QStringLiteral("GN_GRPLA"), QStringLiteral("COD_EMPR = 1 AND COD_PPLA = 2")), 1);
    QVERIFY(code->isReadOnly());

    // Edit, post: stamped as a change.
    nav->btnClick(suite::NavigateBtn::Edit);
    // Typed without selecting, so the text is added to the name and the result is CONSTANCIA DE
    // PRUEBA II.
    QTest::keyClicks(name, QStringLiteral(" II"));
    name->updateRecord();
    nav->btnClick(suite::NavigateBtn::Post);
    QCOMPARE(f.db().scalar(QStringLiteral("SELECT NOM_PPLA FROM GN_PPLAD WHERE COD_EMPR = 1 AND COD_PPLA = 77"))
                 .toString()
                 .trimmed(),
             QStringLiteral("CONSTANCIA DE PRUEBA II"));
    QCOMPARE(f.db().scalar(QStringLiteral("SELECT ACT_ESTA FROM GN_PPLAD WHERE COD_EMPR = 1 AND COD_PPLA = 77")).toString(),
             QStringLiteral("M"));

    // A template with permissions cannot be deleted; one without can.
    f.show(1);
    // The answer is queued before the click, because the delete asks for confirmation while the
    // click is being handled.
    f.dialogs().pushAnswer(suite::Answer::Yes);
    nav->btnClick(suite::NavigateBtn::Delete);
    QVERIFY(f.dialogs().texts().contains(QStringLiteral("La plantilla seleccionada tiene permisos asociados...")));
    // Even with the answer Yes the row has to stay, since it is the permissions that stop the
    // delete and not the person.
    QCOMPARE(f.db().count(QStringLiteral("GN_PPLAD"), QStringLiteral("COD_EMPR = 1 AND COD_PPLA = 1")), 1);
    f.show(77);
    f.dialogs().pushAnswer(suite::Answer::Yes);
    nav->btnClick(suite::NavigateBtn::Delete);
    // The new template has no permissions, so the same steps remove it and leave the table without
    // code 77.
    QCOMPARE(f.db().count(QStringLiteral("GN_PPLAD"), QStringLiteral("COD_EMPR = 1 AND COD_PPLA = 77")), 0);
}

void UGnPpladTest::navigatorKeys()
{
    ScreenFixture f(backend());
    TFrmGnPplad& s = f.screen();
    s.show();
    // Keyboard focus exists only in an active window, so the keys sent below could miss the grid
    // without this wait.
    QVERIFY(QTest::qWaitForWindowActive(&s));
    s.DBGFrm->setFocus();
    QTest::keyClick(s.DBGFrm, Qt::Key_End, Qt::ControlModifier);
    // The last record's number equals the count because numbering starts at 1.
    QCOMPARE(f.plantillas().recNo(), f.plantillas().recordCount());
    QTest::keyClick(s.DBGFrm, Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(f.plantillas().recNo(), 1);
    QTest::keyClick(s.DBGFrm, Qt::Key_F2);
    QCOMPARE(f.plantillas().state(), data::DataSetState::Edit);
    // Escape cancels the edit that F2 opened, so the test ends with nothing pending.
    QTest::keyClick(s.DBGFrm, Qt::Key_Escape);
    QCOMPARE(f.plantillas().state(), data::DataSetState::Browse);
}

void UGnPpladTest::insertKeyFromTheNameStartsANewTemplate()
{
    // Ctrl+Ins with the cursor in the name, then the name and Ctrl+S: a new template, and
    // the one shown before keeps its name.
    ScreenFixture f(backend());
    TFrmGnPplad& s = f.screen();
    f.show(2);
    s.show();
    QVERIFY(QTest::qWaitForWindowActive(&s));
    // Asks the database anew on each call, so the values before and after are two separate
    // readings.
    const auto name2 = [&] {
        return f.db()
            .scalar(QStringLiteral("SELECT NOM_PPLA FROM GN_PPLAD WHERE COD_EMPR = 1 AND COD_PPLA = 2"))
            .toString();
    };
    const QString before = name2();
    auto* code = f.find<TDBEdit>("DBEdtCodPpla");
    auto* name = f.find<TDBEdit>("DBENOM_PPLA");
    // The record page has to be in front, because a widget on a hidden page cannot take the focus.
    s.PgCtrlFrm->setCurrentWidget(s.TbShtRegistro);
    name->setFocus();
    QVERIFY(name->hasFocus());
    QTest::keyClick(name, Qt::Key_Insert, Qt::ControlModifier);
    // The edit that has the focus must pass the shortcut on to the navigator instead of treating
    // Ctrl+Ins as its own copy command.
    QCOMPARE(f.plantillas().state(), data::DataSetState::Insert);
    // The new template proposes the next free code; the person types over it.
    code->selectAll();
    QTest::keyClicks(code, QStringLiteral("78"));
    // Leaving the code edit hands the typed 78 to its field, as it would for a person moving on.
    name->setFocus();
    QTest::keyClicks(name, QStringLiteral("PLANTILLA POR TECLADO"));
    QCOMPARE(name->text(), QStringLiteral("PLANTILLA POR TECLADO"));
    // No updateRecord comes first: the name is still only in the focused edit, so the shortcut has
    // to store it before posting.
    QTest::keyClick(name, Qt::Key_S, Qt::ControlModifier);
    QVERIFY2(f.dialogs().texts().isEmpty(), qPrintable(f.dialogs().texts().join('\n')));
    QCOMPARE(f.plantillas().state(), data::DataSetState::Browse);
    QCOMPARE(f.db().scalar(QStringLiteral("SELECT NOM_PPLA FROM GN_PPLAD WHERE COD_EMPR = 1 AND COD_PPLA = 78"))
                 .toString()
                 .trimmed(),
             QStringLiteral("PLANTILLA POR TECLADO"));
    // Guards against the typed name landing in template 2, which had the focus when the insert
    // began.
    QCOMPARE(name2(), before);
}

void UGnPpladTest::catalogueTreeOpensLevelsByMouseAndKeys()
{
    // The catalogue on the query-design tab, by mouse and keyboard: a double click on a
    // group opens it on its children, Right opens a level and goes into it, and a field
    // entry's double click or Enter adds the field.
    ScreenFixture f(backend());
    TFrmGnPplad& s = f.screen();
    f.show(2);
    s.show();
    QVERIFY(QTest::qWaitForWindowActive(&s));
    s.PgCtrlFrm->setCurrentWidget(s.TbShtRegistro);
    s.PageControl2->setCurrentWidget(s.TbsSQLQbe);
    suite::VirtualStringTreeView* view = s.VstGnRelac;
    suite::VirtualStringTree* tree = s.VstGnRelacTree;
    // Retries for a while, since the page switch may take effect only after pending events are
    // handled.
    QTRY_VERIFY(view->isVisible());
    const auto text = [&](const QModelIndex& i) { return tree->data(i).toString(); };
    const QModelIndex empleados = tree->index(0, 0);
    QCOMPARE(text(empleados), QStringLiteral("EMPLEADOS"));
    QVERIFY(tree->hasChildren(empleados)); // its arrow shows before its level is read
    // hasChildren says yes while the row count is still 0, because a level is read only when it is
    // opened. Code that walks this tree cannot take 0 rows to mean a node without children.
    QCOMPARE(tree->rowCount(empleados), 0);

    // Aims at the middle of the row as it is laid out now, so the click goes through the view like
    // a real one.
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(empleados).center());
    QVERIFY(view->isExpanded(empleados));
    QCOMPARE(tree->rowCount(empleados), 2);
    // Can be taken only after the level has been read; before that the parent has no row 0.
    const QModelIndex datos = tree->index(0, 0, empleados);
    QCOMPARE(text(datos), QStringLiteral("11 DATOS BASICOS"));
    QVERIFY(view->visualRect(datos).isValid());

    view->setFocus();
    view->setCurrentIndex(datos);
    // The first Right opens the level and leaves the cursor on the group; the second one goes to
    // its first child.
    QTest::keyClick(view, Qt::Key_Right);
    QVERIFY(view->isExpanded(datos));
    QCOMPARE(tree->rowCount(datos), 5);
    QTest::keyClick(view, Qt::Key_Right);
    QCOMPARE(text(view->currentIndex()), QStringLiteral("111 Identificacion"));
    // Two steps down from 111 pass 112 and reach 113.
    QTest::keyClick(view, Qt::Key_Down);
    QTest::keyClick(view, Qt::Key_Down);
    QCOMPARE(text(view->currentIndex()), QStringLiteral("113 Nombres"));

    // Taken before the first addition, so the two ways of adding can be counted against the same
    // start.
    const int fields = f.pplad().QryGnDplad->recordCount();
    QTest::keyClick(view, Qt::Key_Return);
    QVERIFY2(f.dialogs().texts().isEmpty(), qPrintable(f.dialogs().texts().join('\n')));
    QCOMPARE(f.pplad().QryGnDplad->recordCount(), fields + 1);
    // Row 3 is the fourth of the five entries, next after 113. It differs from the field just
    // added, so the second addition does not rest on how a repeated field is handled.
    const QModelIndex movil = tree->index(3, 0, datos);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(movil).center());
    QVERIFY2(f.dialogs().texts().isEmpty(), qPrintable(f.dialogs().texts().join('\n')));
    QCOMPARE(f.pplad().QryGnDplad->recordCount(), fields + 2);

    // From an entry the first Left goes up to its group, and the second one closes the group.
    QTest::keyClick(view, Qt::Key_Left);
    QCOMPARE(view->currentIndex(), datos);
    QTest::keyClick(view, Qt::Key_Left);
    QVERIFY(!view->isExpanded(datos));
    // Closing hides the level but keeps its five rows, so opening it again need not read them
    // anew.
    QCOMPARE(tree->rowCount(datos), 5);
}

void UGnPpladTest::keysStillActWhenTheFocusedControlIsDisabled()
{
    // The notification text is enabled on template 5 and disabled on template 1: moving
    // there from inside it must leave the keys working.
    ScreenFixture f(backend());
    TFrmGnPplad& s = f.screen();
    f.show(5);
    s.show();
    QVERIFY(QTest::qWaitForWindowActive(&s));
    s.PgCtrlFrm->setCurrentWidget(s.TbShtRegistro);
    auto* memo = f.find<suite::TDBMemo>("DBMemoTXT_NOTI");
    // The memo must be enabled and hold the focus at the start, or the move to template 1 would
    // not disable the focused control.
    QVERIFY(memo->isEnabled());
    memo->setFocus();
    QVERIFY(memo->hasFocus());
    // In a text memo this key would normally move the caret to the start; here it has to move to
    // the first record.
    QTest::keyClick(memo, Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(f.plantillas().recNo(), 1);
    QVERIFY(!memo->isEnabled());
    // Qt takes the focus from a widget when it is disabled. The new place may be given only later,
    // so this waits until some control of the screen has it.
    QTRY_VERIFY(QApplication::focusWidget() && s.isAncestorOf(QApplication::focusWidget()));
    QWidget* focused = QApplication::focusWidget();
    QVERIFY(focused->isEnabled());
    // Sent to whichever control now has the focus: the test requires no particular one, only that
    // the key still reaches the navigator.
    QTest::keyClick(focused, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(f.plantillas().recNo(), f.plantillas().recordCount());
}

// Supplies main with a QApplication, which the widgets need. The include after it brings in the
// meta-object code for a Q_OBJECT class declared in a source file.
QTEST_MAIN(UGnPpladTest)
#include "ugnpplad_test.moc"
