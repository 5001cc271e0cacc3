// The module's file dialogs opened in the folder of an open SQLite database: listing the folder
// must not open the database's files, as any open and close of them in this process drops the
// locks SQLite holds. Without its locks the connection no longer counts for other programs: the
// next one to close takes the write-ahead log away and this process's later saves reach nobody.
// A second process checks the locks and reads a save made after the dialog. Choosing one of
// the database's own files is refused without it being opened.
#include "TestDatabase.h"
#include "base/Error.h"
#include "report/preview/FileDialog.h"
#include "suite/widgets/QtDialogService.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QScopeGuard>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace vgn;

namespace {

const QString kNameQuery = QStringLiteral("SELECT NOM_PPLA FROM GN_PPLAD WHERE COD_EMPR = 1 AND COD_PPLA = 1");

struct PeerView
{
    QString locks; // "db=held shm=held" while this process's connection counts
    QString value;
};

// What another program sees of the database now.
PeerView peerView(const QString& database)
{
    QProcess probe;
    probe.start(QStringLiteral(VGN_PEER_PROBE), {database, kNameQuery});
    if (!probe.waitForFinished(30000) || probe.exitCode() != 0)
        qFatal("sqlite_peer_probe failed: %s", probe.readAllStandardError().constData());
    const QStringList lines = QString::fromUtf8(probe.readAllStandardOutput()).split(QLatin1Char('\n'));
    return PeerView{lines.value(0), lines.value(1)};
}

// Once the file dialog is open and has listed `folder`, cancels it or chooses `choice`.
void whenListed(const QString& folder, const QString& choice)
{
    QTimer::singleShot(0, [folder, choice] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            if (QWidget* other = QApplication::activeModalWidget())
                other->close();
            QFAIL("no file dialog is open");
        }
        // A failed check below returns early: the dialog is closed, so exec() returns.
        const auto closeLeftOpen = qScopeGuard([dialog = QPointer<QFileDialog>(dialog)] {
            if (dialog && dialog->isVisible())
                dialog->reject();
        });
        auto* model = dialog->findChild<QFileSystemModel*>();
        QVERIFY(model);
        // Listed: the folder's files that pass the filter are in, and the types of all of them
        // (those filtered out too) have been asked for.
        QVERIFY(QTest::qWaitFor([&] { return model->rowCount(model->index(folder)) > 0; }, 10000));
        QTest::qWait(300);
        if (choice.isEmpty()) {
            dialog->reject();
            return;
        }
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QVERIFY(name);
        name->setText(choice);
        // Saving over a file asks first; the answer is yes.
        QTimer::singleShot(300, [] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                box->button(QMessageBox::Yes)->click();
        });
        auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        QVERIFY(buttons);
        for (QAbstractButton* button : buttons->buttons())
            if (buttons->buttonRole(button) == QDialogButtonBox::AcceptRole)
                button->click(); // Open or Save
        QVERIFY2(!dialog->isVisible(), "the file dialog did not take the chosen name");
    });
}

} // namespace

class FileDialogLocksTest : public QObject
{
    Q_OBJECT
    // One folder for every case: the file dialog opens where the last one was left, as it
    // does for a person.
    QTemporaryDir folder_;
    QString path_;

private slots:
    void initTestCase()
    {
        QVERIFY(folder_.isValid());
        path_ = QDir(folder_.path()).canonicalPath();
        QVERIFY(QImage(4, 4, QImage::Format_RGB32).save(path_ + QStringLiteral("/grafo.png")));
        QFile layout(path_ + QStringLiteral("/plantilla.fr3"));
        QVERIFY(layout.open(QIODevice::WriteOnly));
        layout.write("<?xml version=\"1.0\"?><TfrxReport/>");
        QFile earlier(path_ + QStringLiteral("/anterior.pdf"));
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write("%PDF-1.4\n");
    }

    void dialogInDatabaseFolderKeepsLocks_data()
    {
        QTest::addColumn<QString>("way"); // the dialog door, or the engine's own (designer, preview)
        QTest::addColumn<bool>("save");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("choice"); // empty: cancelled; DB: the database's file name
        QTest::addColumn<bool>("refused");
        const QString pictures = QStringLiteral("Imágenes (*.bmp *.gif *.jpeg *.jpg *.png)");
        const QString layouts = QStringLiteral("Layouts (*.fr3)");
        const QString pdf = QStringLiteral("PDF (*.pdf)");
        QTest::newRow("graph image cancelled") << "door" << false << pictures << QString() << false;
        QTest::newRow("graph image chosen") << "door" << false << pictures << QStringLiteral("grafo.png") << false;
        QTest::newRow("layout open cancelled") << "door" << false << layouts << QString() << false;
        QTest::newRow("layout open chosen") << "door" << false << layouts << QStringLiteral("plantilla.fr3") << false;
        QTest::newRow("layout save chosen") << "door" << true << layouts << QStringLiteral("nueva.fr3") << false;
        QTest::newRow("export save cancelled") << "door" << true << pdf << QString() << false;
        QTest::newRow("export save chosen") << "door" << true << pdf << QStringLiteral("lista.pdf") << false;
        QTest::newRow("designer picture chosen") << "engine" << false << pictures << QStringLiteral("grafo.png") << false;
        QTest::newRow("preview export chosen") << "engine" << true << pdf << QStringLiteral("lista.pdf") << false;
        // An open dialog offers only the files its filter lets through; one that lets all through:
        const QString all = QStringLiteral("Todos los archivos (*)");
        QTest::newRow("open: the database") << "door" << false << all << QStringLiteral("DB") << true;
        QTest::newRow("open: its log") << "door" << false << all << QStringLiteral("DB-wal") << true;
        QTest::newRow("export over the database") << "door" << true << pdf << QStringLiteral("DB") << true;
        QTest::newRow("engine open: its shared memory") << "engine" << false << all << QStringLiteral("DB-shm") << true;
    }

    void dialogInDatabaseFolderKeepsLocks()
    {
        QFETCH(QString, way);
        QFETCH(bool, save);
        QFETCH(QString, filter);
        QFETCH(QString, choice);
        QFETCH(bool, refused);
        const QString& path = path_;
        testing::TestDatabase db(QStringLiteral("sqlite"), path);
        db.seedDemo();
        auto server = db.server();
        const QString database = db.params().database;
        QCOMPARE(peerView(database).locks, QStringLiteral("db=held shm=held"));
        if (choice.startsWith(QLatin1String("DB")))
            choice.replace(0, 2, QFileInfo(database).fileName());

        // The dialogs open in the working folder, as the host's do when started there.
        const QString before = QDir::currentPath();
        QDir::setCurrent(path);
        const auto restore = qScopeGuard([&] { QDir::setCurrent(before); });
        whenListed(path, choice);
        const auto mode = save ? report::FileDialogMode::Save : report::FileDialogMode::Open;
        QString chosen;
        QString refusal;
        try {
            if (way == QLatin1String("door")) {
                suite::QtDialogService door;
                chosen = save ? door.saveFileName(QStringLiteral("Cargar Grafo/Firma"), filter)
                              : door.openFileName(QStringLiteral("Cargar Grafo/Firma"), filter);
            } else {
                chosen = report::chooseFileName(nullptr, QStringLiteral("Exportar"), filter, mode);
            }
        } catch (const Error& e) {
            refusal = e.text();
        }
        const QString full = choice.isEmpty() ? QString() : path + QLatin1Char('/') + choice;
        if (refused) {
            QVERIFY(chosen.isEmpty());
            QCOMPARE(refusal, QStringLiteral("El archivo %1 está en uso por este programa (es su base de datos o uno "
                                             "de sus archivos); elija otro archivo.")
                                  .arg(full));
        } else {
            QCOMPARE(refusal, QString());
            QCOMPARE(chosen, full);
        }

        // The peer's own read closes its connection: were this process's locks gone, that
        // close would take the log away with the save below in it.
        QCOMPARE(peerView(database).locks, QStringLiteral("db=held shm=held"));
        QVariantList args{QVariantList{QStringLiteral("UPDATE GN_PPLAD SET NOM_PPLA = :P_NOM_PPLA "
                                                      "WHERE COD_EMPR = 1 AND COD_PPLA = 1"),
                                       QStringLiteral("GUARDADO TRAS EL DIÁLOGO")},
                          QVariantList(), QString()};
        server->callMethod(QStringLiteral("EjecutarSQL"), args);
        QCOMPARE(peerView(database).value, QStringLiteral("GUARDADO TRAS EL DIÁLOGO"));
        QCOMPARE(peerView(database).locks, QStringLiteral("db=held shm=held"));
    }
};

QTEST_MAIN(FileDialogLocksTest)
#include "file_dialog_locks_test.moc"
