// The data-aware edit, check box, memo and image over a real dataset: each shows its
// field and follows the current record; what the person types reaches the field only in
// edit or insert state; the image shows BMP and PNG blobs and nothing for other bytes.
#include "data/DataError.h"
#include "data/SClientDataSet.h"
#include "data/SDCOMConnection.h"
#include "data/SDataSource.h"
#include "suite/core/ApplicationObject.h"
#include "suite/core/DialogService.h"
#include "suite/widgets/TDBCheckBox.h"
#include "suite/widgets/TDBEdit.h"
#include "suite/widgets/TDBImage.h"
#include "suite/widgets/TDBMemo.h"
#include "TemplateListFixture.h"

#include <QBuffer>
#include <QImage>
#include <QTest>

using namespace vgn;
using data::DataSetState;

// Each test builds its own Fixture and works through the widgets as a user would, then compares
// what the control shows with what the dataset holds.
class DbControlsTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase_data() { testing::addBackendRows(); }
    // QtTest calls this before each test and each data row, so messages recorded by one run are
    // not seen by the next.
    void init();
    void editShowsTheFieldOfTheCurrentRecord();
    void editStopsTypingAtAStringFieldsSize_data();
    void editStopsTypingAtAStringFieldsSize();
    void typedTextReachesTheFieldOnlyWhenEditing_data();
    void typedTextReachesTheFieldOnlyWhenEditing();
    void checkBoxShowsCheckedAndUncheckedValues_data();
    void checkBoxShowsCheckedAndUncheckedValues();
    void checkBoxClickStoresTheValues();
    void imageShowsPicturesAndNothingForOtherBytes_data();
    void imageShowsPicturesAndNothingForOtherBytes();
    void imageRefusesBytesThatAreNotAPicture();
};

namespace {

// Puts four controls on one data source over the dataset of the base class, so a move or an edit
// reaches them together. The derived members are destroyed before the base, so the controls are
// gone before the dataset.
struct Fixture : testing::TemplateListFixture
{
    explicit Fixture(const QString& backend) : TemplateListFixture(backend)
    {
        source.setDataSet(&ds);
        edit.setDataSource(&source);
        edit.setDataField(QStringLiteral("NOM_PPLA"));
        memo.setDataSource(&source);
        memo.setDataField(QStringLiteral("TXT_NOTI"));
        check.setDataSource(&source);
        check.setDataField(QStringLiteral("USA_DQBE"));
        image.setDataSource(&source);
        image.setDataField(QStringLiteral("PLA_PPLA"));
        image.resize(200, 200);
    }
    // Gives the field's own value in the current record, as the reference for what a control
    // shows.
    QString text(const char* field) { return ds.fieldByName(QLatin1String(field)).asString(); }
    // Stores a value in the first record through the provider, as another screen would.
    void store(const char* field, const QVariant& value)
    {
        // Moves to the first record before editing, so the dataset is left on that record and back
        // in browse state after post. A test that needs another record has to move after calling
        // this.
        ds.first();
        ds.edit();
        ds.fieldByName(QLatin1String(field)).setValue(value);
        ds.post();
    }

    // Declared before the controls and so destroyed after them, since they hold a pointer to it.
    data::SDataSource source;
    suite::TDBEdit edit{nullptr, QStringLiteral("DBEdtNOM_PPLA")};
    suite::TDBMemo memo{nullptr, QStringLiteral("DBMmTXT_NOTI")};
    suite::TDBCheckBox check{QStringLiteral("Usa QBE"), nullptr, QStringLiteral("DBChckBxUSA_DQBE")};
    suite::TDBImage image{nullptr, QStringLiteral("DBImgPLA_PPLA")};
};

// The static cast holds only because init installs a ScriptedDialogService before each test; with
// another service in place it would be undefined behaviour.
suite::ScriptedDialogService& scripted()
{
    return static_cast<suite::ScriptedDialogService&>(suite::ApplicationObject::instance().dialogs());
}

QByteArray pictureBytes(const char* format)
{
    // The sides differ, so a swap of width and height would show, and the single colour can be
    // checked at any pixel.
    QImage img(24, 12, QImage::Format_RGB32);
    img.fill(QColor(10, 200, 30));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, format);
    return bytes;
}

} // namespace

void DbControlsTest::init()
{
    // A fresh service starts with no recorded texts, so a later check that there are none speaks
    // for the current run only.
    suite::ApplicationObject::instance().setDialogs(std::make_unique<suite::ScriptedDialogService>());
}

void DbControlsTest::editShowsTheFieldOfTheCurrentRecord()
{
    QFETCH_GLOBAL(QString, backend);
    Fixture f(backend);
    // Two lines with an accented letter check that the memo keeps line breaks and characters
    // outside ASCII on the way to the provider and back.
    f.store("TXT_NOTI", QStringLiteral("línea 1\nlínea 2"));
    QCOMPARE(f.edit.text(), f.text("NOM_PPLA"));
    QCOMPARE(f.memo.toPlainText(), QStringLiteral("línea 1\nlínea 2"));
    // The limit comes from the size of the bound string field, not from a call in the fixture.
    QCOMPARE(f.edit.maxLength(), 128);
    f.ds.next();
    QCOMPARE(f.edit.text(), f.text("NOM_PPLA"));
    QCOMPARE(f.memo.toPlainText(), f.text("TXT_NOTI"));
    // A change made by code shows at once; a closed dataset shows nothing.
    f.ds.edit();
    f.ds.fieldByName(QStringLiteral("NOM_PPLA")).setAsString(QStringLiteral("Por código"));
    QCOMPARE(f.edit.text(), QStringLiteral("Por código"));
    // Cancel puts the old value back in the field, and the edit has to follow without a move to
    // another record.
    f.ds.cancel();
    QCOMPARE(f.edit.text(), f.text("NOM_PPLA"));
    f.ds.close();
    QVERIFY(f.edit.text().isEmpty());
    QVERIFY(f.memo.toPlainText().isEmpty());
}

// The first field holds one character, so the second key of SI is dropped and S remains. The
// number has no such limit and takes its whole text.
void DbControlsTest::editStopsTypingAtAStringFieldsSize_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    QTest::newRow("one-character flag") << "MAN_FLWT" << "SI" << "S";
    QTest::newRow("number: not limited") << "COD_GENE" << "10001000.5" << "10001000.5";
}

void DbControlsTest::editStopsTypingAtAStringFieldsSize()
{
    QFETCH_GLOBAL(QString, backend);
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    Fixture f(backend);
    // Binding the edit to another field has to replace the limit of 128 taken from NOM_PPLA.
    f.edit.setDataField(field);
    f.ds.edit();
    // Empties the edit first, so its text afterwards is only what the keys added.
    f.edit.clear();
    QTest::keyClicks(&f.edit, typed);
    // Passes the text to the field at once, without waiting for the edit to lose focus.
    f.edit.updateRecord();
    QCOMPARE(f.edit.text(), stored);
    // Either form may match. For the number, 15 digits keep 10001000.5 whole where the default 6
    // would give 1.0001e+07; for S the numeric form is 0, so the string comparison decides.
    QCOMPARE(QString::number(f.ds.fieldByName(field).value().toDouble(), 'g', 15) == stored ||
                 f.ds.fieldByName(field).asString() == stored,
             true);
    QVERIFY(scripted().texts().isEmpty());
    f.ds.cancel();
}

// Auto edit is varied only in browse state, where it decides whether typing may start an edit. In
// edit and insert state it is off, and the text still has to reach the field.
void DbControlsTest::typedTextReachesTheFieldOnlyWhenEditing_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("autoEdit");
    QTest::addColumn<bool>("reaches");
    QTest::newRow("browse, no auto edit") << int(DataSetState::Browse) << false << false;
    QTest::newRow("browse, auto edit") << int(DataSetState::Browse) << true << true;
    QTest::newRow("edit") << int(DataSetState::Edit) << false << true;
    QTest::newRow("insert") << int(DataSetState::Insert) << false << true;
}

void DbControlsTest::typedTextReachesTheFieldOnlyWhenEditing()
{
    QFETCH_GLOBAL(QString, backend);
    QFETCH(int, state);
    QFETCH(bool, autoEdit);
    QFETCH(bool, reaches);
    Fixture f(backend);
    // Gives the memo a known text before the state is chosen, since storing ends with a post.
    f.store("TXT_NOTI", QStringLiteral("antes"));
    f.edit.setAutoEdit(autoEdit);
    f.memo.setAutoEdit(autoEdit);
    // Cancels first, so whatever an earlier step left pending is dropped. For browse the cancel is
    // all that is needed.
    const auto enterState = [&] {
        f.ds.cancel();
        if (state == int(DataSetState::Edit))
            f.ds.edit();
        else if (state == int(DataSetState::Insert))
            f.ds.insert();
    };

    // The edit: what is selected is replaced by what is typed.
    enterState();
    // Read after the state is entered, because insert moves to a new record whose values are not
    // those of the stored one.
    const QString nameBefore = f.text("NOM_PPLA");
    f.edit.selectAll();
    QTest::keyClicks(&f.edit, QStringLiteral("Escrito"));
    if (reaches) {
        QVERIFY(f.ds.isEditing());
        QCOMPARE(f.text("NOM_PPLA"), QStringLiteral("Escrito"));
        QCOMPARE(f.edit.text(), QStringLiteral("Escrito"));
    } else {
        QCOMPARE(f.ds.state(), DataSetState::Browse);
        QCOMPARE(f.text("NOM_PPLA"), nameBefore);
        QCOMPARE(f.edit.text(), nameBefore); // the control shows the field again
    }

    // The memo, on its own (the edit above may have started the edit).
    enterState();
    const QString memoBefore = f.text("TXT_NOTI");
    // The cursor goes to the end so the keys append: in browse or edit state antes becomes antes
    // Memo.
    f.memo.moveCursor(QTextCursor::End);
    QTest::keyClicks(&f.memo, QStringLiteral(" Memo"));
    if (reaches) {
        QVERIFY(f.ds.isEditing());
        QCOMPARE(f.text("TXT_NOTI"), memoBefore + QStringLiteral(" Memo"));
        QCOMPARE(f.memo.toPlainText(), memoBefore + QStringLiteral(" Memo"));
    } else {
        QCOMPARE(f.ds.state(), DataSetState::Browse);
        QCOMPARE(f.text("TXT_NOTI"), memoBefore);
        QCOMPARE(f.memo.toPlainText(), memoBefore);
    }
    // Refused typing has to be undone quietly, without a message to the person.
    QVERIFY(scripted().texts().isEmpty());
}

// Ticked means equal to the checked value. Null and the unknown value X both leave the box clear,
// and the last row shows that the checked value can be changed from S to T.
void DbControlsTest::checkBoxShowsCheckedAndUncheckedValues_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("checkedValue");
    QTest::addColumn<bool>("ticked");
    QTest::newRow("S") << QVariant(QStringLiteral("S")) << "S" << true;
    QTest::newRow("N") << QVariant(QStringLiteral("N")) << "S" << false;
    QTest::newRow("null") << QVariant() << "S" << false;
    QTest::newRow("other value") << QVariant(QStringLiteral("X")) << "S" << false;
    QTest::newRow("own checked value") << QVariant(QStringLiteral("T")) << "T" << true;
}

void DbControlsTest::checkBoxShowsCheckedAndUncheckedValues()
{
    QFETCH_GLOBAL(QString, backend);
    QFETCH(QVariant, stored);
    QFETCH(QString, checkedValue);
    QFETCH(bool, ticked);
    Fixture f(backend);
    f.check.setValueChecked(checkedValue);
    f.store("USA_DQBE", stored);
    f.ds.refresh(); // as read back from the database
    f.ds.first();
    // A null has to come back as null and not as an empty string, or the null case would test
    // something else.
    QCOMPARE(f.ds.fieldByName(QStringLiteral("USA_DQBE")).isNull(), stored.isNull());
    QCOMPARE(f.check.isChecked(), ticked);
    // Changing the checked value has to update the box at once, without a move or a refresh: a
    // record holding S no longer matches Z.
    f.check.setValueChecked(QStringLiteral("Z"));
    QVERIFY(!f.check.isChecked());
}

void DbControlsTest::checkBoxClickStoresTheValues()
{
    QFETCH_GLOBAL(QString, backend);
    Fixture f(backend);
    f.check.setValueChecked(QStringLiteral("1"));
    f.check.setValueUnchecked(QStringLiteral("0"));
    // Starts from null, so the first accepted click has to store the checked value.
    f.store("USA_DQBE", QVariant());
    QVERIFY(!f.check.isChecked());

    // Without auto edit a click in browse state is refused and the box shows the field.
    f.check.setAutoEdit(false);
    f.check.click();
    QVERIFY(!f.check.isChecked());
    QCOMPARE(f.ds.state(), DataSetState::Browse);
    QVERIFY(f.ds.fieldByName(QStringLiteral("USA_DQBE")).isNull());

    f.ds.edit();
    // The three clicks take the field from null to 1, to 0 and back to 1, so the post saves the
    // checked value.
    f.check.click();
    QVERIFY(f.check.isChecked());
    QCOMPARE(f.text("USA_DQBE"), QStringLiteral("1"));
    f.check.click();
    QVERIFY(!f.check.isChecked());
    QCOMPARE(f.text("USA_DQBE"), QStringLiteral("0"));
    f.check.click();
    f.ds.post();
    // Reads the column straight from the database, so the check does not rest on what the dataset
    // remembers.
    QCOMPARE(f.db.scalar(QStringLiteral("SELECT USA_DQBE FROM GN_PPLAD WHERE COD_EMPR = 1 AND COD_PPLA = :C"),
                         {f.ds.fieldByName(QStringLiteral("COD_PPLA")).asInteger()})
                 .toString(),
             QStringLiteral("1"));

    // With auto edit a click in browse state starts the edit.
    f.check.setAutoEdit(true);
    // The box was ticked with 1 stored, so this click has to start the edit and also store 0;
    // starting the edit must not swallow the click.
    f.check.click();
    QCOMPARE(f.ds.state(), DataSetState::Edit);
    QCOMPARE(f.text("USA_DQBE"), QStringLiteral("0"));
    QVERIFY(scripted().texts().isEmpty());
}

// The bytes that are not pictures fail at different depths: no known signature, a right signature
// with the header cut, and a header with nothing after it.
void DbControlsTest::imageShowsPicturesAndNothingForOtherBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("shown");
    QTest::newRow("PNG") << pictureBytes("PNG") << true;
    QTest::newRow("BMP") << pictureBytes("BMP") << true;
    QTest::newRow("text") << QByteArray("esto no es una imagen") << false;
    // A PNG's signature and first chunk take 33 bytes, so 30 ends inside that chunk.
    QTest::newRow("truncated PNG") << pictureBytes("PNG").left(30) << false;
    // 14 bytes are exactly the BMP file header, without the block that gives width and height.
    QTest::newRow("BMP header only") << pictureBytes("BMP").left(14) << false;
    QTest::newRow("zero bytes") << QByteArray(64, '\0') << false;
}

void DbControlsTest::imageShowsPicturesAndNothingForOtherBytes()
{
    QFETCH_GLOBAL(QString, backend);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, shown);
    Fixture f(backend);
    f.store("PLA_PPLA", bytes);
    f.ds.refresh();
    f.ds.first();
    // The bytes come back whole even when they are no picture; the control only decides what to
    // show.
    QCOMPARE(f.ds.fieldByName(QStringLiteral("PLA_PPLA")).asBytes(), bytes);
    f.image.show();
    QCOMPARE(!f.image.picture().isNull(), shown);
    if (shown) {
        QCOMPARE(f.image.picture().size(), QSize(24, 12));
        // PNG and BMP as written here lose no colour, so the pixel can be compared exactly.
        QCOMPARE(f.image.picture().pixelColor(3, 3), QColor(10, 200, 30));
        QVERIFY(!f.image.pixmap().isNull());
    } else {
        QVERIFY(f.image.pixmap().isNull());
    }
    f.image.grab(); // painting what is there does not fail either
    // Another record without a picture shows nothing.
    f.ds.next();
    // The picture has to be dropped on a move, or the first record's image would stay beside the
    // second record.
    QVERIFY(f.image.picture().isNull());
    QVERIFY(f.image.pixmap().isNull());
}

void DbControlsTest::imageRefusesBytesThatAreNotAPicture()
{
    QFETCH_GLOBAL(QString, backend);
    Fixture f(backend);
    const QByteArray png = pictureBytes("PNG");
    // In browse state nothing is stored.
    const QByteArray before = f.ds.fieldByName(QStringLiteral("PLA_PPLA")).asBytes();
    // In browse state the call returns without an exception and without starting an edit, unlike
    // the refusal of bad bytes further down.
    f.image.setPictureBytes(png);
    QCOMPARE(f.ds.fieldByName(QStringLiteral("PLA_PPLA")).asBytes(), before);
    QCOMPARE(f.ds.state(), DataSetState::Browse);
    f.ds.edit();
    f.image.setPictureBytes(png);
    QCOMPARE(f.ds.fieldByName(QStringLiteral("PLA_PPLA")).asBytes(), png);
    QCOMPARE(f.image.picture().size(), QSize(24, 12));
    // Begins like a GIF but has no picture behind it, so a check of the first bytes alone would
    // not be enough.
    QVERIFY_THROWS_EXCEPTION(data::DataError, f.image.setPictureBytes(QByteArray("GIF89a roto")));
    // The refusal must come before anything is replaced: field and control both keep the PNG set
    // earlier.
    QCOMPARE(f.ds.fieldByName(QStringLiteral("PLA_PPLA")).asBytes(), png);
    QCOMPARE(f.image.picture().size(), QSize(24, 12));
}

// Widgets need a full QApplication, which this macro creates.
QTEST_MAIN(DbControlsTest)
#include "dbcontrols_test.moc"
