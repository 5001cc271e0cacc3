// Random edits through the designer's document with random undos and redos: at every step the
// layout saves and reads back equal, a redo after an undo gives back exactly what was there,
// a refused edit changes nothing, and undoing everything returns the original layout byte for byte.
#include "designer_fixtures.h"

#include "report/designer/DesignDocument.h"
#include "report/designer/PropertyTable.h"
#include "report/model/Report.h"
#include "report/xml/LayoutReader.h"
#include "report/xml/LayoutWriter.h"

#include <QDir>
#include <QRandomGenerator>
#include <QTest>

using namespace vgn::report;

namespace {

// The saved form serves as the measure of equality here: two layouts count as unchanged when their
// written bytes match.
QByteArray bytesOf(const Report& r) { return LayoutWriter().write(r); }

// Takes just the views whose direct parent is a band. The list is built anew on each call because
// edits add and delete objects, so its pointers must not be held from one step to the next.
std::vector<ReportComponent*> views(Report& r)
{
    std::vector<ReportComponent*> out;
    for (ReportComponent* c : r.allObjects())
        if (dynamic_cast<View*>(c) && dynamic_cast<Band*>(c->parent()))
            out.push_back(c);
    return out;
}

std::vector<Band*> bands(Report& r)
{
    std::vector<Band*> out;
    for (ReportComponent* c : r.allObjects())
        if (auto* b = dynamic_cast<Band*>(c))
            out.push_back(b);
    return out;
}

// Drives one document with a seeded generator, so the same layout and seed give the same run of
// edits and a failing row can be repeated. It keeps a reference to the report, which must outlive
// it.
class RandomEditor
{
public:
    RandomEditor(Report& r, quint32 seed) : report_(r), doc_(r, DesignerSettings()), rnd_(seed) {}

    DesignDocument& doc() { return doc_; }

    // Gives null for an empty list, without drawing a number; callers that dereference the result
    // have to check it.
    template <class T> T* pick(const std::vector<T*>& v) { return v.empty() ? nullptr : v[rnd_.bounded(int(v.size()))]; }
    // Draws with replacement, so the same object can stand in the result twice and edits also meet
    // duplicate targets. With most = 3 and two views, n is 1 or 2; with no views the result is
    // empty.
    std::vector<ReportComponent*> some(int most)
    {
        std::vector<ReportComponent*> all = views(report_), out;
        const int n = all.empty() ? 0 : 1 + rnd_.bounded(std::min(most, int(all.size())));
        for (int i = 0; i < n; ++i)
            out.push_back(pick(all));
        return out;
    }

    // Makes a value of the kind the row expects, as text: a length from 0 to 49.99, a number from
    // 1 to 30, an integer from 0 to 5. The texts carry quotes, ampersands, angle brackets, line
    // breaks, an accented letter and an empty string, which the writer must escape and the reader
    // give back.
    QString randomValue(const PropertyRow& row)
    {
        switch (row.type) {
        case PropertyRow::Type::Length: return QString::number(rnd_.bounded(5000) / 100.0);
        case PropertyRow::Type::Bool: return rnd_.bounded(2) ? QStringLiteral("True") : QStringLiteral("False");
        case PropertyRow::Type::Choice: return row.choices.isEmpty() ? QString() : row.choices[rnd_.bounded(int(row.choices.size()))];
        case PropertyRow::Type::Number: return QString::number(1 + rnd_.bounded(30));
        case PropertyRow::Type::Integer: return QString::number(rnd_.bounded(6));
        case PropertyRow::Type::Color: return QString::number(rnd_.bounded(0xFFFFFF));
        case PropertyRow::Type::Text: {
            static const QStringList texts{QStringLiteral("Arial"), QStringLiteral("[Empleados.\"NOM_EMPL\"] & <b>"),
                                           QStringLiteral("línea 1\r\nlínea \"2\""), QString(), QStringLiteral("x > 1"),
                                           QStringLiteral("abc")};
            return texts[rnd_.bounded(int(texts.size()))];
        }
        }
        return QString();
    }

    // One random edit; returns what it did for the failure message.
    QString step()
    {
        // Setting a property has two of the fourteen numbers, so it comes up twice as often as the
        // others; 13 falls to the default branch.
        const int op = rnd_.bounded(14);
        switch (op) {
        // The offsets run from -20 to 20, zero included, so a move may go nowhere.
        case 0: doc_.moveBy(some(3), rnd_.bounded(41) - 20, rnd_.bounded(41) - 20); return QStringLiteral("move");
        case 1: doc_.resizeBy(some(2), rnd_.bounded(21) - 10, rnd_.bounded(21) - 10); return QStringLiteral("resize");
        case 2: case 3: {
            std::vector<ReportComponent*> targets = views(report_);
            for (Band* b : bands(report_))
                targets.push_back(b);
            ReportComponent* c = pick(targets);
            if (!c)
                return QStringLiteral("none");
            std::vector<PropertyRow> rows = PropertyTable::rowsFor(*c, report_);
            // Rows without a write function have to go first, since the chosen row's write is
            // called below.
            std::erase_if(rows, [](const PropertyRow& r) { return !r.write; });
            const PropertyRow& row = rows[rnd_.bounded(int(rows.size()))];
            const QString value = randomValue(row);
            doc_.editObjects(QStringLiteral("set"), {c}, [&](ReportComponent& x) { row.write(x, value); });
            // The name is read after the edit, so a row that changed the name is reported with the
            // new one.
            return QStringLiteral("set %1 of %2 to %3").arg(row.id, c->name(), value);
        }
        case 4: {
            static const BandKind kinds[] = {BandKind::ReportTitle, BandKind::MasterData, BandKind::DetailData,
                                             BandKind::GroupHeader, BandKind::Footer, BandKind::Child, BandKind::Overlay};
            doc_.addBand(report_.pages().front(), kinds[rnd_.bounded(7)]);
            return QStringLiteral("add band");
        }
        case 5: {
            static const char* classes[] = {"TfrxMemoView", "TfrxSysMemoView", "TfrxLineView", "TfrxShapeView",
                                            "TfrxCheckBoxView", "TfrxPictureView"};
            Band* b = pick(bands(report_));
            doc_.addObject(QString::fromLatin1(classes[rnd_.bounded(6)]), b,
                           QRectF(rnd_.bounded(100), 0, 10 + rnd_.bounded(60), 10));
            return QStringLiteral("add object");
        }
        case 6: {
            std::vector<ReportComponent*> targets = some(2);
            // One time in four a band joins the list, possibly the parent of a view already in it,
            // so a band and its own child can be deleted in one edit.
            if (rnd_.bounded(4) == 0)
                if (Band* b = pick(bands(report_)))
                    targets.push_back(b);
            doc_.deleteObjects(targets);
            return QStringLiteral("delete");
        }
        case 7: {
            const QByteArray fragment = doc_.copy(some(2));
            doc_.paste(fragment, report_.pages().front(), pick(bands(report_)));
            return QStringLiteral("paste");
        }
        case 8:
            // The cast covers the values 0 to 5, and the one for sizes below 0 to 2; a mode added
            // beyond them is not tried until the bound is raised.
            doc_.align(some(4), AlignMode(rnd_.bounded(6)));
            return QStringLiteral("align");
        case 9:
            doc_.sameSize(some(3), SizeMode(rnd_.bounded(3)));
            return QStringLiteral("same size");
        case 10:
            if (rnd_.bounded(2))
                doc_.bringToFront(some(2));
            else
                doc_.sendToBack(some(2));
            return QStringLiteral("order");
        case 11: {
            ReportComponent* c = pick(views(report_));
            if (c)
                doc_.rename(c, doc_.uniqueName(QStringLiteral("Renamed")));
            return QStringLiteral("rename");
        }
        case 12:
            // Three times in four this falls through to the script edit below, which keeps page
            // changes rare.
            if (rnd_.bounded(4) == 0) {
                if (rnd_.bounded(2))
                    doc_.addPage();
                else
                    doc_.deletePage(pick(report_.pages()));
                return QStringLiteral("page");
            }
            doc_.setScript(QStringLiteral("begin\r\n  // %1\r\nend.").arg(rnd_.bounded(1000)));
            return QStringLiteral("script");
        default: {
            // Undo or redo a few steps; each undo is checked against its redo.
            const int n = 1 + rnd_.bounded(3);
            const bool isUndo = rnd_.bounded(3) != 0;
            for (int i = 0; i < n; ++i) {
                if (isUndo && doc_.undoStack().canUndo()) {
                    // Undo, redo, compare, undo again: the net effect is one step back. With three
                    // edits on the stack and n = 2, one edit remains, and both undone ones have
                    // been checked.
                    const QByteArray before = bytesOf(report_);
                    doc_.undo();
                    doc_.redo();
                    // Reported through the returned text because QVERIFY leaves with a bare
                    // return, which a function returning a QString does not allow; the test looks
                    // for this marker.
                    if (bytesOf(report_) != before)
                        return QStringLiteral("REDO MISMATCH");
                    doc_.undo();
                } else if (!isUndo && doc_.undoStack().canRedo()) {
                    doc_.redo();
                }
            }
            return isUndo ? QStringLiteral("undo") : QStringLiteral("redo");
        }
        }
    }

private:
    Report& report_;
    DesignDocument doc_;
    QRandomGenerator rnd_;
};

// A failed check leaves just this function, so the caller must ask whether the test has failed
// before it goes on.
void reloadsEqual(const Report& r, const QString& context)
{
    Report reloaded;
    LayoutReader().read(bytesOf(r), reloaded);
    QVERIFY2(reloaded.sameAs(r), qPrintable(context));
    QCOMPARE(bytesOf(reloaded), bytesOf(r));
}

} // namespace

class UndoPropertyTest : public QObject
{
    Q_OBJECT
private slots:
    void randomEditsUndoToTheOriginal_data()
    {
        QTest::addColumn<QString>("sample"); // empty: the letter layout built in code
        QTest::addColumn<quint32>("seed");
        for (quint32 seed : {1u, 7u, 2024u, 99991u})
            QTest::newRow(qPrintable(QStringLiteral("letter seed %1").arg(seed))) << QString() << seed;
        const QDir dir(QStringLiteral(VGN_FR3_SAMPLES));
        // At most the first three samples are used; without a readable folder the list is empty
        // and the letter rows still run.
        for (const QString& f : dir.entryList({QStringLiteral("*.fr3")}, QDir::Files).mid(0, 3))
            QTest::newRow(qPrintable(f)) << dir.filePath(f) << 5u;
    }
    void randomEditsUndoToTheOriginal()
    {
        QFETCH(QString, sample);
        QFETCH(quint32, seed);
        vgn::testing::LetterLayout letter;
        Report fromFile;
        Report& r = sample.isEmpty() ? letter.report : fromFile;
        if (!sample.isEmpty())
            LayoutReader().readFile(sample, fromFile);
        // The steps take the first page with front(), which needs a page to exist.
        if (r.pages().empty())
            QSKIP("the sample has no page");
        const QByteArray original = bytesOf(r);
        // Both the bytes and the clone must be taken before the first edit, as the final checks
        // compare against them.
        const std::unique_ptr<ReportComponent> originalCopy = r.clone();
        RandomEditor editor(r, seed);
        int refused = 0;
        for (int i = 0; i < 200; ++i) {
            QString what;
            // Taken before each step, so that a step that throws can be compared with the state it
            // started from.
            const QByteArray before = bytesOf(r);
            try {
                what = editor.step();
            } catch (const std::exception& e) {
                // A refused edit leaves the layout exactly as it was.
                ++refused;
                QVERIFY2(bytesOf(r) == before, e.what());
                continue;
            }
            QVERIFY2(what != QLatin1String("REDO MISMATCH"), qPrintable(QStringLiteral("step %1").arg(i)));
            reloadsEqual(r, QStringLiteral("step %1: %2").arg(i).arg(what));
            if (QTest::currentTestFailed())
                return;
        }
        // If half of the 200 steps or more were refused, the run would have tested too few real
        // edits.
        QVERIFY(refused < 100);
        while (editor.doc().undoStack().canUndo())
            editor.doc().undo();
        QCOMPARE(bytesOf(r), original);
        QVERIFY(r.sameAs(*originalCopy));
    }

    // A move among a thousand objects is one step that undoes exactly.
    void moveAmongAThousandObjects()
    {
        vgn::testing::LetterLayout l;
        Band* master = static_cast<Band*>(l.report.findObject(u"MasterData1"));
        DesignDocument doc(l.report, DesignerSettings());
        // Added straight to the band, not through the document, so the undo stack stays empty and
        // the count of 1 below is the move alone.
        for (int i = 0; i < 1000; ++i)
            vgn::testing::LetterLayout::memo(*master, QStringLiteral("Bulk%1").arg(i), i % 190, 0, 5, 5, QStringLiteral("x"));
        const QByteArray before = bytesOf(l.report);
        ReportComponent* m = l.report.findObject(u"Bulk500");
        doc.moveBy({m}, 3, 0);
        QCOMPARE(doc.undoStack().count(), 1);
        doc.undo();
        QCOMPARE(bytesOf(l.report), before);
    }
};

QTEST_MAIN(UndoPropertyTest)
#include "undo_property_test.moc"
