// Inherited layouts: the child's changes over its parent found by its relative Windows path
// (or on the search path by file name), printed whole; a missing parent and a change to an
// object the parent lacks are errors naming them; the child alone never prints as nothing.
#include "report/layout/PreparationError.h"
#include "report/layout/ReportPreparer.h"
#include "report/model/Report.h"
#include "report/xml/InheritedLayout.h"
#include "report/xml/LayoutError.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>

using namespace vgn::report;

namespace {

// VGN_TEST_FIXTURES has to be a quoted string given by the build, since it is joined to the
// literal after it at compile time.
const QString fixtures = QStringLiteral(VGN_TEST_FIXTURES "/inherited");

// Flattens the report page by page, each object adding one entry in stored order. Comparing the
// list therefore checks order and count as well as wording.
QStringList texts(const PreparedReport& r)
{
    QStringList out;
    for (const PreparedPage& p : r.pages)
        for (const PreparedObject& o : p.objects)
            out << o.text;
    return out;
}

// QVERIFY leaves the function with a plain return, so this helper must return void. The file is
// flushed and closed when f goes out of scope, before the caller has the layout read.
void write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

class InheritedLayoutTest : public QObject
{
    Q_OBJECT

private slots:
    void childChangesApplyOverItsParent()
    {
        Report r;
        InheritedLayout().readFile(fixtures + QStringLiteral("/child.fr3"), r);
        QCOMPARE(r.properties().value(u"ReportOptions.Name"), QStringLiteral("Child"));
        QCOMPARE(r.variables().value(QStringLiteral("Titulo")), QStringLiteral("'Listagem de Contratos'"));
        // The whole list is compared, so a parent object that the child replaces but that still
        // prints, or a row printed twice, fails here too.
        QCOMPARE(texts(ReportPreparer(r).prepare()),
                 (QStringList{"Listagem de Contratos", "Brenlo Works", "child row 1", "child row 2", "new summary"}));
    }

    void parentOnTheSearchPath()
    {
        // The temporary folder holds nothing but the child, so a path relative to it finds no
        // parent and only the search path can supply one.
        QTemporaryDir dir;
        QFile::copy(fixtures + QStringLiteral("/child.fr3"), dir.filePath(QStringLiteral("child.fr3")));
        Report r;
        InheritedLayout layouts;
        layouts.setSearchPaths({fixtures + QStringLiteral("/parts")});
        layouts.readFile(dir.filePath(QStringLiteral("child.fr3")), r);
        // Five texts, as many as the child gives when it is read beside its parent.
        QCOMPARE(texts(ReportPreparer(r).prepare()).size(), 5);
    }

    void errorsNameWhatIsMissing_data()
    {
        QTest::addColumn<QByteArray>("child");
        QTest::addColumn<QString>("expected");
        QTest::newRow("missing parent") << QByteArray("<inherited ParentReport=\"..\\.RelBase.fr3\"/>")
                                        << "inherits the layout \"..\\.RelBase.fr3\", which is not in";
        QTest::newRow("no parent named") << QByteArray("<inherited ParentReport=\"\"/>") << "does not say which";
        QTest::newRow("object the parent lacks")
            << QByteArray("<inherited ParentReport=\"parts/base.fr3\"><inherited Name=\"Page1\"><inherited Name=\"Nope\"/>"
                          "</inherited></inherited>")
            << "changes the object Nope of Page1, which its parent layout does not have";
        // The test saves each child as self.fr3, so this one names itself as its parent. Every
        // load leads to the same file again until the limit on levels ends the chain.
        QTest::newRow("itself") << QByteArray("<inherited ParentReport=\"self.fr3\"/>") << "more than 16 levels";
    }
    void errorsNameWhatIsMissing()
    {
        QFETCH(QByteArray, child);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        QDir().mkpath(dir.filePath(QStringLiteral("parts")));
        // Needed by the row whose child names parts/base.fr3: the parent must be found there, or
        // the error would be about the parent and not about the object Nope.
        QFile::copy(fixtures + QStringLiteral("/parts/base.fr3"), dir.filePath(QStringLiteral("parts/base.fr3")));
        write(dir.filePath(QStringLiteral("self.fr3")), child);
        Report r;
        try {
            InheritedLayout().readFile(dir.filePath(QStringLiteral("self.fr3")), r);
            // Reached only when readFile accepted the child without an exception.
            QFAIL("no error");
        } catch (const LayoutError& e) {
            QVERIFY2(e.text().contains(expected), qPrintable(e.text()));
        }
    }

    void theChildAloneIsAnErrorNotAnEmptyReport()
    {
        Report r;
        // The plain reader does not look for the parent and must accept the file; a LayoutError
        // here would fail the test. The refusal has to come from prepare().
        LayoutReader().readFile(fixtures + QStringLiteral("/child.fr3"), r);
        QVERIFY_THROWS_EXCEPTION(PreparationError, ReportPreparer(r).prepare());
    }
};

int main(int argc, char** argv)
{
    // Must come before QGuiApplication is constructed, because the constructor picks the platform
    // plugin. The offscreen plugin lets the test run on a machine without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    InheritedLayoutTest t;
    return QTest::qExec(&t, argc, argv);
}
#include "inherited_layout_test.moc"
