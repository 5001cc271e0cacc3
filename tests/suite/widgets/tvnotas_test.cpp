// The notes button over a real database: notes are kept per company, form name and
// record key, read back by any button on the same form and record, and a save the server
// refuses leaves nothing behind.
#include "data/SClientDataSet.h"
#include "data/SDCOMConnection.h"
#include "server/ServerError.h"
#include "suite/core/ApplicationObject.h"
#include "suite/core/DialogService.h"
#include "suite/widgets/TVNotas.h"
#include "suite/core/Ugnnorma.h"
#include "TemplateListFixture.h"

#include <QTest>

using namespace vgn;

// The tests call the button's own methods, without a notes window, and compare what it reads back
// with rows counted straight from GN_NOTAS.
class TVNotasTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase_data() { testing::addBackendRows(); }
    void init();
    void notesAreKeptPerFormAndRecord();
    void keyFieldsNameTheRecordWithoutAField();
    void refusedSaveLeavesNothing();
    void clickWithoutRecordShowsTheError();
};

namespace {

// Adds the notes buttons to the shared template list. The vector belongs to the derived part, so
// the buttons are destroyed before the dataset they point to.
struct Fixture : testing::TemplateListFixture
{
    explicit Fixture(const QString& backend) : TemplateListFixture(backend) {}
    suite::TVNotas* notes(const QString& form)
    {
        // Created without a parent, the button has no Qt owner; the vector takes it over, and the
        // caller gets a pointer that is valid as long as the fixture.
        auto* n = new suite::TVNotas(nullptr, QStringLiteral("VNotas"));
        owned.emplace_back(n);
        n->setDataSet(&ds);
        n->setField(QStringLiteral("COD_PPLA"));
        n->setFormName(form);
        n->setFormTitle(QStringLiteral("Plantillas"));
        return n;
    }
    std::vector<std::unique_ptr<suite::TVNotas>> owned;
};

// One line per note as sequence, user and text, such as "1:PRUEBA:primera nota". User and text go
// into a single arg() call, so a percent sign in one is not taken for a placeholder.
QStringList texts(const QList<suite::Note>& notes)
{
    QStringList result;
    for (const suite::Note& n : notes)
        result << QStringLiteral("%1:%2:%3").arg(n.secuencia).arg(n.usuario, n.texto);
    return result;
}

// Valid only after init(), which installs the scripted service this cast relies on.
suite::ScriptedDialogService* scripted()
{
    return static_cast<suite::ScriptedDialogService*>(&suite::ApplicationObject::instance().dialogs());
}

} // namespace

void TVNotasTest::init()
{
    suite::ApplicationObject::instance().setDialogs(std::make_unique<suite::ScriptedDialogService>());
    // The tag is the company the notes are kept under, and gStCodiUsua is the user written into
    // each one; both are global, so they are set again before every run.
    suite::ApplicationObject::instance().setTag(1);
    suite::gStCodiUsua = QStringLiteral("PRUEBA");
}

void TVNotasTest::notesAreKeptPerFormAndRecord()
{
    QFETCH_GLOBAL(QString, backend);
    Fixture f(backend);
    QVERIFY(f.ds.recordCount() >= 2);
    suite::TVNotas* notes = f.notes(QStringLiteral("FrmGnPplad"));
    const QString first = f.ds.fieldByName(QStringLiteral("COD_PPLA")).asString().trimmed();
    // With a field set, the record's key is that field's value without outer blanks.
    QCOMPARE(notes->recordKey(), first);

    notes->addNote(QStringLiteral("primera nota"));
    notes->addNote(QStringLiteral("segunda; con 'comillas'"));
    QCOMPARE(texts(notes->notes()),
             (QStringList{"1:PRUEBA:primera nota", "2:PRUEBA:segunda; con 'comillas'"}));
    QCOMPARE(f.db.count(QStringLiteral("GN_NOTAS"), QStringLiteral("COD_EMPR = 1 AND NOM_FORM = :F AND LLA_REGI = :K"),
                        {QStringLiteral("FrmGnPplad"), first}),
             2);

    // Another record of the same form has none of them, and gets its own sequence.
    f.ds.next();
    QVERIFY(notes->recordKey() != first);
    QVERIFY(notes->notes().isEmpty());
    notes->addNote(QStringLiteral("del segundo"));
    // Numbering starts again at 1 for the second record, although the first already has notes 1
    // and 2.
    QCOMPARE(texts(notes->notes()), QStringList{"1:PRUEBA:del segundo"});

    // The same record on another form has none; a new button on this form reads them back.
    f.ds.first();
    QVERIFY(f.notes(QStringLiteral("FrmOtra"))->notes().isEmpty());
    QCOMPARE(f.notes(QStringLiteral("FrmGnPplad"))->notes().size(), 2);

    // And another company does not see them.
    suite::ApplicationObject::instance().setTag(2);
    QVERIFY(notes->notes().isEmpty());
    // Back to company 1, otherwise the deletes below would look among the notes of company 2 and
    // find nothing.
    suite::ApplicationObject::instance().setTag(1);

    QVERIFY(notes->deleteNote(1));
    // There is no note 7, so the delete reports false and changes nothing.
    QVERIFY(!notes->deleteNote(7));
    // The note that remains keeps its number 2; deleting does not renumber.
    QCOMPARE(texts(notes->notes()), QStringList{"2:PRUEBA:segunda; con 'comillas'"});
}

void TVNotasTest::keyFieldsNameTheRecordWithoutAField()
{
    QFETCH_GLOBAL(QString, backend);
    Fixture f(backend);
    suite::TVNotas* notes = f.notes(QStringLiteral("FrmGnPplad"));
    notes->setField(QString());
    QStringList keys;
    // Without a field, the key is made of the dataset's key fields in their own order, joined with
    // semicolons: key values 1 and 25 would give "1;25".
    for (int i = 0; i < f.ds.fieldCount(); ++i)
        if (f.ds.field(i).isKey())
            keys << f.ds.field(i).asString().trimmed();
    QVERIFY(!keys.isEmpty());
    QCOMPARE(notes->recordKey(), keys.join(QLatin1Char(';')));
    notes->addNote(QStringLiteral("por clave"));
    QCOMPARE(f.db.count(QStringLiteral("GN_NOTAS"), QStringLiteral("LLA_REGI = :K"), {keys.join(QLatin1Char(';'))}), 1);
}

void TVNotasTest::refusedSaveLeavesNothing()
{
    QFETCH_GLOBAL(QString, backend);
    Fixture f(backend);
    suite::TVNotas* notes = f.notes(QStringLiteral("FrmGnPplad"));
    notes->addNote(QStringLiteral("guardada"));

    // The server refuses the next write (the line drops while the note is sent).
    bool refuse = false;
    // The refusal is armed only when the server's date is asked for, so requests for DtsPGnNotas
    // before that still pass, and the first one after it throws. The note therefore fails at its
    // write, not earlier.
    f.cnx.onRequest = [&refuse](const QString& what) {
        if (refuse && what == QLatin1String("DtsPGnNotas"))
            throw server::ServerError(QStringLiteral("Conexión perdida"));
        if (what == QLatin1String("BuscarFechaServidor"))
            refuse = true;
    };
    QVERIFY_THROWS_EXCEPTION(std::exception, notes->addNote(QStringLiteral("rechazada")));
    // The hook must go before the checks: it would refuse the reads of notes() too, and it holds a
    // reference to a local variable.
    f.cnx.onRequest = nullptr;

    QCOMPARE(f.db.count(QStringLiteral("GN_NOTAS")), 1);
    QCOMPARE(texts(notes->notes()), QStringList{"1:PRUEBA:guardada"});
    // The next save works and takes the next free sequence.
    notes->addNote(QStringLiteral("otra"));
    // The refused note used up no number: "otra" gets 2, right after the saved 1.
    QCOMPARE(texts(notes->notes()), (QStringList{"1:PRUEBA:guardada", "2:PRUEBA:otra"}));
}

void TVNotasTest::clickWithoutRecordShowsTheError()
{
    QFETCH_GLOBAL(QString, backend);
    Fixture f(backend);
    suite::TVNotas* notes = f.notes(QStringLiteral("FrmGnPplad"));
    // With the dataset closed there is no current record, so no key to look notes up by.
    f.ds.close();
    bool shown = false;
    // Stands in for the notes window: reading the notes fails inside it, and click() has to catch
    // that error and show it as a message instead of letting it out.
    notes->showNotes = [&shown](suite::TVNotas& sender) {
        shown = true;
        sender.notes();
    };
    notes->click();
    QVERIFY(shown);
    QCOMPARE(scripted()->texts(), QStringList{"No hay un registro para sus notas"});
    QCOMPARE(f.db.count(QStringLiteral("GN_NOTAS")), 0);
}

QTEST_MAIN(TVNotasTest)
#include "tvnotas_test.moc"
