// The suite's data grid over a real dataset: columns with titles and widths, pick lists,
// the ellipsis button's event, read-only columns, the row and focus colours as painted,
// and calculated fields computed once per row however often the grid paints.
#include "data/SClientDataSet.h"
#include "data/SDCOMConnection.h"
#include "data/SDataSource.h"
#include "suite/core/ApplicationObject.h"
#include "suite/core/DialogService.h"
#include "suite/widgets/TVelmorDBgrid.h"
#include "TemplateListFixture.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using namespace vgn;

// Each test builds its own Fixture, adds its columns and then opens it, so the columns exist
// before the grid meets the data. init() gives each test a fresh dialog service whose recorded
// texts show which errors the grid reported.
class TVelmorDBgridTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase_data() { testing::addBackendRows(); }
    void init();
    void columnsHaveTitlesAndWidths();
    void pickListStoresTheChosenValue();
    void pickListItemStoresTheFieldsOwnValue();
    void columnsAreNeverNarrowerThanTheirTitles();
    void doublesShowAllTheirDigits();
    void ellipsisButtonReportsItsColumn();
    void readOnlyColumnsRefuseEdits_data();
    void readOnlyColumnsRefuseEdits();
    void typedCellReachesTheField();
    void rowAndFocusColoursAsPainted();
    void calculatedFieldsOncePerRow();
};

namespace {

// Open::Later leaves the dataset closed, so a test can still add columns, calculated fields and
// handlers. The grid is declared after its source and the dataset sits in the base, so the grid is
// destroyed first and the dataset outlives both.
struct Fixture : testing::TemplateListFixture
{
    explicit Fixture(const QString& backend) : TemplateListFixture(backend, Open::Later)
    {
        source.setDataSet(&ds);
        grid.resize(700, 300);
    }
    // Opens the dataset first and attaches the grid second, so the grid finds fields and rows at
    // once.
    void open()
    {
        ds.open();
        grid.setDataSource(&source);
    }
    void show()
    {
        grid.show();
        // Painting and keyboard tests need a window that is really exposed. A failure here returns
        // from show() only; the calling test goes on with its next line.
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
    }
    // Rows count from 0 here while the dataset's recNo() counts from 1, so the current record is
    // at row recNo() - 1.
    QModelIndex at(int row, int column) { return grid.model()->index(row, column); }

    data::SDataSource source;
    suite::TVelmorDBgrid grid{nullptr, QStringLiteral("DBGFrm")};
};

suite::ScriptedDialogService& scripted()
{
    // The unchecked cast relies on init() having installed a ScriptedDialogService; a test that
    // installs another kind must not call this.
    return static_cast<suite::ScriptedDialogService&>(suite::ApplicationObject::instance().dialogs());
}

// The colour painted well inside a cell, away from its text.
QColor paintedAt(suite::TVelmorDBgrid& grid, const QModelIndex& index)
{
    // The viewport is grabbed, not the whole grid, because visualRect() gives viewport
    // coordinates. Using them directly as pixel positions assumes a device pixel ratio of 1.
    const QImage image = grid.viewport()->grab().toImage();
    const QRect r = grid.visualRect(index);
    return image.pixelColor(r.right() - 4, r.center().y());
}

} // namespace

void TVelmorDBgridTest::init()
{
    // The application object is shared by all tests, so a new service is needed for texts() to
    // start out empty.
    suite::ApplicationObject::instance().setDialogs(std::make_unique<suite::ScriptedDialogService>());
}

void TVelmorDBgridTest::columnsHaveTitlesAndWidths()
{
    QFETCH_GLOBAL(QString, backend);
    Fixture f(backend);
    f.grid.addColumn(QStringLiteral("COD_PPLA")).Title = QStringLiteral("Código");
    f.grid.addColumn(QStringLiteral("NOM_PPLA"));
    f.grid.column(0).Width = 60;
    f.grid.column(1).Width = 250;
    f.grid.applyColumns();
    f.open();
    QCOMPARE(f.grid.columnCount(), 2);
    QCOMPARE(f.grid.model()->columnCount(), 2);
    QCOMPARE(f.grid.model()->rowCount(), f.ds.recordCount());
    QCOMPARE(f.grid.model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Código"));
    // A column without a Title of its own falls back to the field's display label.
    QCOMPARE(f.grid.model()->headerData(1, Qt::Horizontal).toString(),
             f.ds.fieldByName(QStringLiteral("NOM_PPLA")).displayLabel());
    QCOMPARE(f.grid.columnWidth(0), 60);
    QCOMPARE(f.grid.columnWidth(1), 250);
    // Reopening the dataset keeps the columns as set.
    f.ds.close();
    f.ds.open();
    QCOMPARE(f.grid.columnWidth(1), 250);
    QCOMPARE(f.grid.model()->columnCount(), 2);
    f.ds.last();
    QCOMPARE(f.grid.model()->data(f.at(f.ds.recordCount() - 1, 1), Qt::DisplayRole).toString(),
             f.ds.fieldByName(QStringLiteral("NOM_PPLA")).asString().trimmed());
    // Moving the dataset's cursor moves the grid's current row too: last() on record n selects row
    // n - 1.
    QCOMPARE(f.grid.currentIndex().row(), f.ds.recordCount() - 1);
}

void TVelmorDBgridTest::pickListStoresTheChosenValue()
{
    QFETCH_GLOBAL(QString, backend);
    Fixture f(backend);
    f.grid.addColumn(QStringLiteral("COD_PPLA"));
    f.grid.addColumn(QStringLiteral("MAN_FLWT")).PickList = QStringList{"S", "N"};
    f.open();
    f.show();
    // Read while the first record is current, which is the row edited below. Picking the opposite
    // value makes sure that the edit changes something whatever was seeded.
    const QString before = f.ds.fieldByName(QStringLiteral("MAN_FLWT")).asString().trimmed();
    const QString other = before == QLatin1String("S") ? QStringLiteral("N") : QStringLiteral("S");
    f.grid.setCurrentIndex(f.at(0, 1));
    f.grid.edit(f.at(0, 1));
    // Item views create their editors as children of the viewport, so that is where the open combo
    // box is found.
    auto* box = f.grid.viewport()->findChild<QComboBox*>();
    QVERIFY(box);
    QCOMPARE(box->count(), 2);
    QCOMPARE(box->itemText(0), QStringLiteral("S"));
    QCOMPARE(box->currentText(), before);
    box->setCurrentIndex(box->findText(other));
    QTest::keyClick(box, Qt::Key_Return); // the delegate commits on its next event round
    QTRY_COMPARE(f.ds.state(), data::DataSetState::Edit);
    QCOMPARE(f.ds.fieldByName(QStringLiteral("MAN_FLWT")).asString(), other);
    f.ds.post();
    // Reads the table directly after the post, so the value is known to have gone past the
    // dataset's own copy.
    QCOMPARE(f.db.scalar(QStringLiteral("SELECT MAN_FLWT FROM GN_PPLAD WHERE COD_EMPR = 1 AND COD_PPLA = :C"),
                         {f.ds.fieldByName(QStringLiteral("COD_PPLA")).asInteger()})
                 .toString(),
             other);
}

void TVelmorDBgridTest::pickListItemStoresTheFieldsOwnValue()
{
    QFETCH_GLOBAL(QString, backend);
    Fixture f(backend);
    f.grid.addColumn(QStringLiteral("COD_PPLA"));
    f.grid.addColumn(QStringLiteral("MAN_FLWT")).PickList = QStringList{"Si", "No"};
    f.grid.addColumn(QStringLiteral("NOM_PPLA"));
    f.open();
    QVERIFY(f.ds.locate(QStringLiteral("COD_PPLA"), 1));
    // The field holds one character while the items have two, so "Si" and "No" cannot be stored as
    // they stand; the grid has to translate them to S and N.
    QCOMPARE(f.ds.fieldByName(QStringLiteral("MAN_FLWT")).size(), 1);
    const QModelIndex flag = f.at(f.ds.recNo() - 1, 1);
    QStyleOptionViewItem option;
    // Calls the delegate by hand in the order a view would: create the editor, load it, write it
    // back. This needs no visible window and no wait for the event loop.
    std::unique_ptr<QWidget> editor(f.grid.itemDelegate()->createEditor(f.grid.viewport(), option, flag));
    auto* box = qobject_cast<QComboBox*>(editor.get());
    QVERIFY(box);
    f.grid.itemDelegate()->setEditorData(box, flag);
    QCOMPARE(box->currentText(), QStringLiteral("No")); // the stored "N" shows as its item
    box->setCurrentIndex(0);
    f.grid.itemDelegate()->setModelData(box, f.grid.model(), flag);
    // An untranslated "Si" would be too long for the field and would have left an error text here.
    QVERIFY(scripted().texts().isEmpty());
    QCOMPARE(f.ds.fieldByName(QStringLiteral("MAN_FLWT")).asString(), QStringLiteral("S"));
    f.ds.post();
    QCOMPARE(f.db.scalar(QStringLiteral("SELECT MAN_FLWT FROM GN_PPLAD WHERE COD_EMPR = 1 AND COD_PPLA = 1")).toString(),
             QStringLiteral("S"));

    // A text cell's editor stops typing at the field's size; a value set by code that is
    // too long keeps its error.
    const QModelIndex name = f.at(f.ds.recNo() - 1, 2);
    std::unique_ptr<QWidget> line(f.grid.itemDelegate()->createEditor(f.grid.viewport(), option, name));
    QVERIFY(qobject_cast<QLineEdit*>(line.get()));
    QCOMPARE(qobject_cast<QLineEdit*>(line.get())->maxLength(), f.ds.fieldByName(QStringLiteral("NOM_PPLA")).size());
    // A write straight to the model skips the pick list's translation: two characters do not fit a
    // size of 1, so setData() returns false and exactly one message is reported.
    QVERIFY(!f.grid.model()->setData(flag, QStringLiteral("Si"), Qt::EditRole));
    QCOMPARE(scripted().texts().size(), 1);
    f.ds.cancel();
}

void TVelmorDBgridTest::columnsAreNeverNarrowerThanTheirTitles()
{
    QFETCH_GLOBAL(QString, backend);
    Fixture f(backend);
    suite::TColumn& given = f.grid.addColumn(QStringLiteral("USA_DQBE"));
    given.Title = QStringLiteral("Usar Diseño QBE");
    // Far too narrow for the title on purpose. The next column gets no width at all, so the loop
    // below covers both a width that is raised and one that is worked out.
    given.Width = 10;
    f.grid.addColumn(QStringLiteral("MAN_FLWT")).Title = QStringLiteral("Maneja Flujo de Tareas y Documentos");
    f.grid.addColumn(QStringLiteral("NOM_PPLA")).Width = 300;
    f.open();
    for (int i = 0; i < 2; ++i) {
        const QString title = f.grid.model()->headerData(i, Qt::Horizontal).toString();
        QVERIFY2(f.grid.columnWidth(i) >= f.grid.titleWidth(i), qPrintable(title));
        // titleWidth() must exceed the bare text width, leaving room for what the header puts
        // around the text.
        QVERIFY(f.grid.titleWidth(i) > f.grid.fontMetrics().horizontalAdvance(title));
    }
    QCOMPARE(f.grid.columnWidth(2), 300); // wide enough already: kept as given
}

void TVelmorDBgridTest::doublesShowAllTheirDigits()
{
    QFETCH_GLOBAL(QString, backend);
    Fixture f(backend);
    f.grid.addColumn(QStringLiteral("COD_PPLA"));
    f.grid.addColumn(QStringLiteral("COD_GENE"));
    f.open();
    QVERIFY(f.ds.locate(QStringLiteral("COD_PPLA"), 2));
    // Formatting with the usual six significant digits would show this value as 1.0001e+07.
    QCOMPARE(f.grid.model()->data(f.at(f.ds.recNo() - 1, 1), Qt::DisplayRole).toString(), QStringLiteral("10001000"));
}

void TVelmorDBgridTest::ellipsisButtonReportsItsColumn()
{
    QFETCH_GLOBAL(QString, backend);
    Fixture f(backend);
    f.grid.addColumn(QStringLiteral("COD_PPLA"));
    f.grid.addColumn(QStringLiteral("NOM_PPLA")).ButtonEllipsis = true;
    f.open();
    f.show();
    // The spy must be connected before the click, or the signal would be missed.
    QSignalSpy spy(&f.grid, &suite::TVelmorDBgrid::editButtonClick);
    f.grid.setCurrentIndex(f.at(1, 1));
    f.grid.edit(f.at(1, 1));
    auto* button = f.grid.viewport()->findChild<QToolButton*>();
    QVERIFY(button);
    QCOMPARE(button->text(), QStringLiteral("..."));
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(spy.size(), 1);
    // The signal's argument is the column's index in the grid, 1 for NOM_PPLA. The dataset is on
    // record 2 by then, so a handler can read the fields of the row that was clicked.
    QCOMPARE(spy.first().first().toInt(), 1);
    QCOMPARE(f.ds.recNo(), 2);
    QCOMPARE(f.ds.state(), data::DataSetState::Browse); // the button changes nothing by itself
}

void TVelmorDBgridTest::readOnlyColumnsRefuseEdits_data()
{
    QTest::addColumn<bool>("columnReadOnly");
    QTest::addColumn<bool>("gridReadOnly");
    // Each row sets one of the two switches alone, so either has to be enough to block the edit.
    QTest::newRow("column read-only") << true << false;
    QTest::newRow("grid read-only") << false << true;
}

void TVelmorDBgridTest::readOnlyColumnsRefuseEdits()
{
    QFETCH_GLOBAL(QString, backend);
    QFETCH(bool, columnReadOnly);
    QFETCH(bool, gridReadOnly);
    Fixture f(backend);
    f.grid.addColumn(QStringLiteral("COD_PPLA"));
    f.grid.addColumn(QStringLiteral("NOM_PPLA")).ReadOnly = columnReadOnly;
    f.grid.setGridReadOnly(gridReadOnly);
    f.open();
    f.show();
    const QString before = f.ds.fieldByName(QStringLiteral("NOM_PPLA")).asString();
    f.grid.setFocus();
    f.grid.setCurrentIndex(f.at(0, 1));
    // The refusal is checked at several levels: the item's flags, typing and F2 opening no editor,
    // a direct write failing, and the dataset staying in browse state.
    QVERIFY(!(f.grid.model()->flags(f.at(0, 1)) & Qt::ItemIsEditable));
    QTest::keyClicks(&f.grid, QStringLiteral("xyz"));
    QTest::keyClick(&f.grid, Qt::Key_F2);
    QVERIFY(!f.grid.viewport()->findChild<QLineEdit*>());
    // Nor does a direct write to the model get through.
    QVERIFY(!f.grid.model()->setData(f.at(0, 1), QStringLiteral("xyz"), Qt::EditRole));
    QCOMPARE(f.ds.state(), data::DataSetState::Browse);
    QCOMPARE(f.ds.fieldByName(QStringLiteral("NOM_PPLA")).asString(), before);
    // The other column stays editable unless the whole grid is read-only.
    QCOMPARE(bool(f.grid.model()->flags(f.at(0, 0)) & Qt::ItemIsEditable), !gridReadOnly);
}

void TVelmorDBgridTest::typedCellReachesTheField()
{
    QFETCH_GLOBAL(QString, backend);
    Fixture f(backend);
    f.grid.addColumn(QStringLiteral("COD_PPLA"));
    f.grid.addColumn(QStringLiteral("NOM_PPLA"));
    f.open();
    f.show();
    f.grid.setFocus();
    f.grid.setCurrentIndex(f.at(1, 1));
    QTest::keyClick(&f.grid, Qt::Key_F2);
    auto* editor = f.grid.viewport()->findChild<QLineEdit*>();
    QVERIFY(editor);
    // Selects the old name so that the typed text replaces it instead of being added to it.
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("Nombre nuevo"));
    QTest::keyClick(editor, Qt::Key_Return); // the delegate commits on its next event round
    // The commit is queued, so the state is polled; a plain comparison could run before the value
    // reaches the field.
    QTRY_COMPARE(f.ds.state(), data::DataSetState::Edit);
    QCOMPARE(f.ds.recNo(), 2);
    QCOMPARE(f.ds.fieldByName(QStringLiteral("NOM_PPLA")).asString(), QStringLiteral("Nombre nuevo"));
    // Moving to another row posts it.
    f.grid.setCurrentIndex(f.at(0, 1));
    QCOMPARE(f.ds.state(), data::DataSetState::Browse);
    QCOMPARE(f.ds.recNo(), 1);
    // Exactly one match also shows that the edit did not land on other rows.
    QCOMPARE(f.db.count(QStringLiteral("GN_PPLAD"), QStringLiteral("NOM_PPLA = 'Nombre nuevo'")), 1);
    QVERIFY(scripted().texts().isEmpty());
}

void TVelmorDBgridTest::rowAndFocusColoursAsPainted()
{
    QFETCH_GLOBAL(QString, backend);
    Fixture f(backend);
    // The widths add up to 500 of the grid's 700 pixels, so the last column is in view without
    // scrolling and its colour can be sampled.
    f.grid.addColumn(QStringLiteral("COD_PPLA")).Width = 120;
    f.grid.addColumn(QStringLiteral("NOM_PPLA")).Width = 300;
    f.grid.addColumn(QStringLiteral("MAN_FLWT")).Width = 80;
    const QColor first(255, 255, 204), second(204, 255, 255), focus(200, 0, 0), column(0, 160, 0);
    f.grid.setRowColors(first, second);
    f.grid.setFocusColor(focus);
    f.grid.column(2).Color = column;
    f.open();
    f.show();
    // The checks below reach row index 3, which needs at least four records.
    QVERIFY(f.ds.recordCount() >= 4);
    f.ds.setRecNo(2); // the grid's current row follows the dataset
    QCOMPARE(f.grid.currentIndex().row(), 1);
    QCOMPARE(f.grid.color1(), first);
    QCOMPARE(f.grid.focusColor(), focus);
    // Rows alternate from the first colour: 0 and 2 take the first, 3 the second. Row 1 would take
    // the second too, but it is current, so the focus colour wins.
    QCOMPARE(paintedAt(f.grid, f.at(0, 0)), first);
    QCOMPARE(paintedAt(f.grid, f.at(1, 0)), focus);
    QCOMPARE(paintedAt(f.grid, f.at(2, 0)), first);
    QCOMPARE(paintedAt(f.grid, f.at(3, 0)), second);
    // Row 3 would be painted in the second colour, but the column's own colour takes precedence
    // over the row's. cellColor() must give the same answers without painting.
    QCOMPARE(paintedAt(f.grid, f.at(3, 2)), column);
    QCOMPARE(f.grid.cellColor(3, 2), column);
    QCOMPARE(f.grid.cellColor(3, 1), second);
}

void TVelmorDBgridTest::calculatedFieldsOncePerRow()
{
    QFETCH_GLOBAL(QString, backend);
    Fixture f(backend);
    // Both the field and its handler are set up before open(), so the counter covers the first
    // fetch as well.
    f.ds.addCalculatedField(QStringLiteral("NOM_LARGO"), data::ColumnType::String, 200);
    int calls = 0;
    f.ds.onCalcFields = [&calls](data::SClientDataSet& ds) {
        ++calls;
        ds.fieldByName(QStringLiteral("NOM_LARGO"))
            .setAsString(ds.fieldByName(QStringLiteral("COD_PPLA")).asString().trimmed() + QStringLiteral(" - ") +
                         ds.fieldByName(QStringLiteral("NOM_PPLA")).asString().trimmed());
    };
    f.grid.addColumn(QStringLiteral("COD_PPLA"));
    f.grid.addColumn(QStringLiteral("NOM_LARGO")).Width = 400;
    f.open();
    f.show();
    const int rows = f.ds.recordCount();
    QVERIFY(rows >= 3);
    // The grabs at two sizes and two scroll positions force repeated painting. If painting
    // triggered the calculation, the counter would go past the number of rows.
    f.grid.viewport()->grab();
    f.grid.resize(500, 200);
    f.grid.viewport()->grab();
    f.grid.scrollToBottom();
    f.grid.viewport()->grab();
    f.grid.scrollToTop();
    f.grid.viewport()->grab();
    QCOMPARE(calls, rows);
    // Each expected text is built from the same row's code and name, so a result kept under the
    // wrong row would show up. The counter is compared again afterwards because reading through
    // the model must not recalculate either.
    for (int r = 0; r < rows; ++r)
        QCOMPARE(f.grid.model()->data(f.at(r, 1), Qt::DisplayRole).toString(),
                 f.grid.model()->data(f.at(r, 0), Qt::DisplayRole).toString() + QStringLiteral(" - ") +
                     f.ds.rowValue(r, f.ds.fieldByName(QStringLiteral("NOM_PPLA"))).toString().trimmed());
    QCOMPARE(calls, rows);
    // Neither the column nor the grid is marked read-only here; the cell refuses edits because its
    // field is calculated.
    QVERIFY(!(f.grid.model()->flags(f.at(0, 1)) & Qt::ItemIsEditable));
    // A new fetch computes them anew, once each again.
    f.ds.refresh();
    f.grid.viewport()->grab();
    // The counter is not reset, so it holds both fetches: with 5 rows it goes from 5 to 10.
    QCOMPARE(calls, 2 * rows);
}

QTEST_MAIN(TVelmorDBgridTest)
#include "tvelmordbgrid_test.moc"
