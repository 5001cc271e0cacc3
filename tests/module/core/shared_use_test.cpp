// Several people on one database, each with the template screen on a connection of their own
// (an application server each, as on two machines), editing, posting and deleting the same
// templates and the same approval stages: a change another person made since the row was read
// is refused with the "changed by another user" message instead of being written over, a post
// or delete of a row another person deleted is refused too, the refused row keeps the person's
// values, and every table ends as the accepted actions alone leave it. A seeded random mix of
// many rounds counts the updates lost. Runs on PostgreSQL and on one SQLite file.
#include "Figures.h"
#include "module_stack.h"
#include "screen_write_fixture.h"
#include "TestDatabase.h"

#include "data/Field.h"
#include "suite/core/UserAction.h"

#include <QRandomGenerator>
#include <QTest>
#include <functional>
#include <map>

using namespace vgn;
using data::SClientDataSet;
using testing::ModuleStack;

namespace {

const QString kChanged = QStringLiteral("cambiado por otro usuario");

int gSessions = 0;
int gActions = 0;
int gRefused = 0;
int gLost = 0;
int gHalfWritten = 0;

suite::ScriptedDialogService* gDialogs = nullptr;

using Target = std::function<SClientDataSet&(ModuleStack&)>;

SClientDataSet& templates(ModuleStack& s) { return *s.dtm.QryGnPplad; }
SClientDataSet& stages(ModuleStack& s) { return *s.dtm.SClntGnDfadc; }

// What a person does at one moment: `Read` and `Act` must go through without a message,
// `Refused` must fail with the "changed by another user" message and leave the dataset as it
// stood (state and values). The steps of a refused action are left out of the reference run.
struct Step
{
    enum Kind { Read, Act, Refused };
    int user;
    Kind kind;
    std::function<void(ModuleStack&)> run;
    Target target = templates;
    bool partOfRefusedAction = false;
};

std::function<void(ModuleStack&)> readTemplate(int ppla)
{
    return [ppla](ModuleStack& s) { s.at(1, ppla); };
}

std::function<void(ModuleStack&)> editTemplate(int ppla, const char* column, QVariant value)
{
    return [=](ModuleStack& s) {
        SClientDataSet& t = s.at(1, ppla);
        t.edit();
        t.fieldByName(QString::fromLatin1(column)).setValue(value);
    };
}

std::function<void(ModuleStack&)> editStage(int ppla, int sec, const QString& name)
{
    return [=](ModuleStack& s) {
        s.at(1, ppla);
        SClientDataSet& st = stages(s);
        if (!st.locate(QStringLiteral("SEC_ETFA"), sec))
            throw std::runtime_error("stage not listed");
        st.edit();
        st.fieldByName(QStringLiteral("NOM_ETFA")).setAsString(name);
    };
}

std::function<void(ModuleStack&)> readStage(int ppla, int sec)
{
    return [=](ModuleStack& s) {
        s.at(1, ppla);
        if (!stages(s).locate(QStringLiteral("SEC_ETFA"), sec))
            throw std::runtime_error("stage not listed");
    };
}

void postTemplate(ModuleStack& s) { templates(s).post(); }
void deleteTemplate(ModuleStack& s) { templates(s).deleteRecord(); }
void postStage(ModuleStack& s) { stages(s).post(); }
void deleteStage(ModuleStack& s) { stages(s).deleteRecord(); }

// The row after a refusal keeps the state and every value it had; empty switches the post's
// checks filled in with their default are no change of the person's.
bool keeps(const QVariantList& after, const QVariantList& before)
{
    if (after.size() != before.size())
        return false;
    for (int i = 0; i < before.size(); ++i)
        if (!before[i].isNull() && after[i] != before[i])
            return false;
    return true;
}

struct Scenario
{
    int users = 2;
    QList<Step> steps;
};

// The current row of a dataset as the person sees it.
QVariantList shownRow(SClientDataSet& d)
{
    QVariantList values{static_cast<int>(d.state())};
    for (int i = 0; i < d.fieldCount(); ++i)
        values << d.field(i).value();
    return values;
}

// Runs the steps, each person on a connection of their own; a step that does not end as
// expected fails the test. The reference run leaves out the steps of refused actions.
void play(testing::TestDatabase& db, const Scenario& scenario, bool reference)
{
    std::vector<std::unique_ptr<ModuleStack>> users;
    for (int u = 0; u < scenario.users; ++u)
        users.push_back(std::make_unique<ModuleStack>(db, false));
    if (!reference)
        gSessions += scenario.users;
    int index = 0;
    for (const Step& step : scenario.steps) {
        ++index;
        if (reference && step.partOfRefusedAction)
            continue;
        ModuleStack& s = *users[step.user];
        const QByteArray where = QStringLiteral("step %1 (user %2)").arg(index).arg(step.user + 1).toUtf8();
        gDialogs->clear();
        if (step.kind != Step::Refused) {
            const bool ended = suite::runUserAction([&] { step.run(s); });
            QVERIFY2(ended, (where + ": " + gDialogs->texts().join(QLatin1Char('\n')).toUtf8()).constData());
            if (!reference && step.kind == Step::Act)
                ++gActions;
            continue;
        }
        SClientDataSet& target = step.target(s);
        const QVariantList before = shownRow(target);
        const bool ended = suite::runUserAction([&] { step.run(s); });
        const QString shown = gDialogs->texts().join(QLatin1Char('\n'));
        ++gActions;
        if (ended)
            ++gLost; // written over what the other person did
        QVERIFY2(!ended, (where + ": went through over the other person's change").constData());
        QVERIFY2(shown.contains(kChanged), (where + ": not refused clearly: " + shown.toUtf8()).constData());
        ++gRefused;
        QVERIFY2(keeps(shownRow(target), before), (where + ": the person's row changed").constData());
        if (target.isEditing())
            target.cancel();
    }
}

} // namespace

Q_DECLARE_METATYPE(Scenario)

class SharedUseTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase_data() { testing::addBackendRows(); }
    void initTestCase() { gDialogs = &testing::installScriptedDialogs(); }

    void interleavedActions_data()
    {
        using S = Step;
        QTest::addColumn<Scenario>("scenario");
        QTest::newRow("template changed by both")
            << Scenario{2,
                        {{0, S::Read, editTemplate(2, "NOM_PPLA", "PRIMERO")},
                         {1, S::Read, editTemplate(2, "NOM_PPLA", "SEGUNDO"), templates, true},
                         {0, S::Act, postTemplate},
                         {1, S::Refused, postTemplate, templates, true}}};
        QTest::newRow("template changed in other columns by both")
            << Scenario{2,
                        {{0, S::Read, editTemplate(2, "NOM_PPLA", "PRIMERO")},
                         {1, S::Read, editTemplate(2, "CAS_CONT", 77), templates, true},
                         {0, S::Act, postTemplate},
                         {1, S::Refused, postTemplate, templates, true}}};
        QTest::newRow("template changed by three")
            << Scenario{3,
                        {{0, S::Read, editTemplate(3, "NOM_PPLA", "PRIMERO")},
                         {1, S::Read, editTemplate(3, "NOM_PPLA", "SEGUNDO"), templates, true},
                         {2, S::Read, editTemplate(3, "NOM_PPLA", "TERCERO"), templates, true},
                         {0, S::Act, postTemplate},
                         {2, S::Refused, postTemplate, templates, true},
                         {1, S::Refused, postTemplate, templates, true}}};
        QTest::newRow("template changed, then deleted by the other")
            << Scenario{2,
                        {{0, S::Read, editTemplate(4, "NOM_PPLA", "PRIMERO")},
                         {1, S::Read, readTemplate(4), templates, true},
                         {0, S::Act, postTemplate},
                         {1, S::Refused, deleteTemplate, templates, true}}};
        QTest::newRow("template deleted, then changed by the other")
            << Scenario{2,
                        {{0, S::Read, readTemplate(4)},
                         {1, S::Read, editTemplate(4, "NOM_PPLA", "SEGUNDO"), templates, true},
                         {0, S::Act, deleteTemplate},
                         {1, S::Refused, postTemplate, templates, true}}};
        QTest::newRow("template deleted by both")
            << Scenario{2,
                        {{0, S::Read, readTemplate(4)},
                         {1, S::Read, readTemplate(4), templates, true},
                         {0, S::Act, deleteTemplate},
                         {1, S::Refused, deleteTemplate, templates, true}}};
        QTest::newRow("stage changed by both")
            << Scenario{2,
                        {{0, S::Read, editStage(2, 1, "ETAPA PRIMERO")},
                         {1, S::Read, editStage(2, 1, "ETAPA SEGUNDO"), stages, true},
                         {0, S::Act, postStage},
                         {1, S::Refused, postStage, stages, true}}};
        QTest::newRow("stage changed, then deleted by the other")
            << Scenario{2,
                        {{0, S::Read, editStage(2, 2, "ETAPA PRIMERO")},
                         {1, S::Read, readStage(2, 2), stages, true},
                         {0, S::Act, postStage},
                         {1, S::Refused, deleteStage, stages, true}}};
        QTest::newRow("stage deleted, then changed by the other")
            << Scenario{2,
                        {{0, S::Read, readStage(2, 3)},
                         {1, S::Read, editStage(2, 3, "ETAPA SEGUNDO"), stages, true},
                         {0, S::Act, deleteStage},
                         {1, S::Refused, postStage, stages, true}}};
        QTest::newRow("stage deleted by both")
            << Scenario{2,
                        {{0, S::Read, readStage(3, 1)},
                         {1, S::Read, readStage(3, 1), stages, true},
                         {0, S::Act, deleteStage},
                         {1, S::Refused, deleteStage, stages, true}}};
        QTest::newRow("template and its stage changed by different people")
            << Scenario{2,
                        {{0, S::Read, editTemplate(2, "NOM_PPLA", "PRIMERO")},
                         {1, S::Read, editStage(2, 1, "ETAPA SEGUNDO")},
                         {1, S::Act, postStage},
                         {0, S::Act, postTemplate}}};
    }

    void interleavedActions()
    {
        QFETCH_GLOBAL(QString, backend);
        QFETCH(Scenario, scenario);
        QStringList expected;
        {
            testing::TestDatabase db(backend);
            db.seedDemo();
            play(db, scenario, true);
            if (QTest::currentTestFailed())
                return;
            expected = testing::tableRows(db.params(), false);
        }
        testing::TestDatabase db(backend);
        db.seedDemo();
        play(db, scenario, false);
        if (QTest::currentTestFailed())
            return;
        const QStringList actual = testing::tableRows(db.params(), false);
        if (actual != expected)
            ++gHalfWritten;
        QCOMPARE(actual, expected);
    }

    // Three people, 120 rounds: each reads, then they act in a random order, each on one of
    // a few rows (two template names, three stage names, a scratch template they add or
    // delete). The first to act on a row in a round goes through, everyone after is refused;
    // after every round each row holds the last accepted value.
    void randomMix()
    {
        QFETCH_GLOBAL(QString, backend);
        testing::TestDatabase db(backend);
        db.seedDemo();
        constexpr int kUsers = 3;
        constexpr int kRounds = 120;
        std::vector<std::unique_ptr<ModuleStack>> users;
        for (int u = 0; u < kUsers; ++u)
            users.push_back(std::make_unique<ModuleStack>(db, false));
        gSessions += kUsers;
        QRandomGenerator random(20261225);

        // The rows: 0-1 template names of 2 and 3, 2-4 stage names of template 2, 5 the
        // scratch template 950 (present or not).
        constexpr int kRows = 6;
        std::map<int, QString> expectedName;
        for (int r = 0; r < 2; ++r)
            expectedName[r] = db.scalar("SELECT NOM_PPLA FROM GN_PPLAD WHERE COD_EMPR = 1 AND COD_PPLA = :P", {r + 2})
                                  .toString()
                                  .trimmed();
        for (int r = 2; r < 5; ++r)
            expectedName[r] = db.scalar("SELECT NOM_ETFA FROM GN_DFADC WHERE COD_EMPR = 1 AND COD_PPLA = 2 "
                                        "AND SEC_ETFA = :S",
                                        {r - 1})
                                  .toString()
                                  .trimmed();
        bool scratchPresent = false;

        for (int round = 0; round < kRounds; ++round) {
            int rowOf[kUsers];
            bool scratchSeen = scratchPresent;
            for (int u = 0; u < kUsers; ++u) {
                ModuleStack& s = *users[u];
                rowOf[u] = static_cast<int>(random.bounded(kRows));
                const QString value = QStringLiteral("R%1 U%2").arg(round).arg(u + 1);
                gDialogs->clear();
                const bool read = suite::runUserAction([&] {
                    const int row = rowOf[u];
                    if (row < 2)
                        editTemplate(row + 2, "NOM_PPLA", value)(s);
                    else if (row < 5)
                        editStage(2, row - 1, value)(s);
                    else if (scratchSeen) {
                        s.at(1, 950);
                    } else {
                        SClientDataSet& t = s.at(1, 2);
                        t.insert();
                        t.fieldByName("COD_PPLA").setAsInteger(950);
                        t.fieldByName("NOM_PPLA").setAsString(value);
                    }
                });
                QVERIFY2(read, qPrintable(gDialogs->texts().join(QLatin1Char('\n'))));
            }
            int order[kUsers];
            for (int u = 0; u < kUsers; ++u)
                order[u] = u;
            std::shuffle(order, order + kUsers, random);
            bool touched[kRows] = {};
            for (int u : order) {
                ModuleStack& s = *users[u];
                const int row = rowOf[u];
                const QString value = QStringLiteral("R%1 U%2").arg(round).arg(u + 1);
                SClientDataSet& target = row >= 2 && row < 5 ? stages(s) : templates(s);
                gDialogs->clear();
                const bool ended = suite::runUserAction([&] {
                    if (row == 5 && scratchSeen)
                        target.deleteRecord();
                    else
                        target.post();
                });
                ++gActions;
                const QByteArray where = QStringLiteral("round %1, user %2, row %3").arg(round).arg(u + 1).arg(row).toUtf8();
                if (!touched[row]) {
                    QVERIFY2(ended, (where + ": " + gDialogs->texts().join(QLatin1Char('\n')).toUtf8()).constData());
                    touched[row] = true;
                    if (row == 5)
                        scratchPresent = !scratchSeen;
                    else
                        expectedName[row] = value;
                } else {
                    if (ended)
                        ++gLost;
                    QVERIFY2(!ended, (where + ": went through over the other person's change").constData());
                    QVERIFY2(!gDialogs->texts().isEmpty(), where.constData());
                    // A second insert of the same key meets the first; every other refusal
                    // names the other person's change.
                    if (!(row == 5 && !scratchSeen))
                        QVERIFY2(gDialogs->texts().join(QLatin1Char('\n')).contains(kChanged),
                                 (where + ": " + gDialogs->texts().join(QLatin1Char('\n')).toUtf8()).constData());
                    ++gRefused;
                    if (target.isEditing())
                        target.cancel();
                }
            }
            // Every row as the last accepted action left it.
            for (int r = 0; r < 5; ++r) {
                const QString stored =
                    (r < 2 ? db.scalar("SELECT NOM_PPLA FROM GN_PPLAD WHERE COD_EMPR = 1 AND COD_PPLA = :P", {r + 2})
                           : db.scalar("SELECT NOM_ETFA FROM GN_DFADC WHERE COD_EMPR = 1 AND COD_PPLA = 2 "
                                       "AND SEC_ETFA = :S",
                                       {r - 1}))
                        .toString()
                        .trimmed();
                if (stored != expectedName[r])
                    ++gLost;
                QCOMPARE(stored, expectedName[r]);
            }
            QCOMPARE(db.count("GN_PPLAD", "COD_EMPR = 1 AND COD_PPLA = 950"), scratchPresent ? 1 : 0);
            QCOMPARE(db.count("GN_DFADC", "COD_EMPR = 1 AND COD_PPLA = 2"), 3);
        }
    }

    void cleanupTestCase()
    {
        testing::reportFigure(QStringLiteral("concurrent sessions run: %1, actions: %2, refused clearly: %3, lost "
                                             "updates: %4, half-written: %5")
                                  .arg(gSessions)
                                  .arg(gActions)
                                  .arg(gRefused)
                                  .arg(gLost)
                                  .arg(gHalfWritten));
    }
};

QTEST_GUILESS_MAIN(SharedUseTest)
#include "shared_use_test.moc"
