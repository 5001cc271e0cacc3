// The template screen's record as a person works on it: the names the pickers fill in, the
// proposed code of a new template and its place in the list after the post, through the
// real widgets on the offscreen platform, with the picker's answers scripted.
#include "screen_fixture.h"

#include "data/Field.h"
#include "suite/widgets/TDBCheckBox.h"
#include "suite/widgets/TDBEdit.h"
#include "suite/widgets/TVNavegador.h"
#include "suite/widgets/TVPField.h"
#include "suite/widgets/TVelmorDBgrid.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace vgn;
using testing::ScreenFixture;

namespace {

QString backend()
{
    QFETCH_GLOBAL(QString, backend);
    return backend;
}

} // namespace

class UGnPpladRecordsTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase_data() { testing::addBackendRows(); }

    // Each lookup button of a new template: the name box beside it shows the picked row's
    // name as soon as the picker closes, before anything is posted.
    void pickedNamesShowAtOnce_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("nameBox");
        QTest::addColumn<QString>("section"); // the box that enables the button
        QTest::addColumn<QStringList>("nameColumns");
        QTest::newRow("Tipo Documental")
            << "VPFieldRMT_TIPO" << "DBEDtfNmbTipo" << "DBChckBxMAN_INGD" << QStringList{"NOM_TIPO"};
        QTest::newRow("Documento Asociado")
            << "VPFieldCOD_DOCU" << "DBEDtfNmbDocumento" << "DBChckBxMAN_PAKC" << QStringList{"NOM_DOCU"};
        QTest::newRow("Responsable Firma")
            << "VPFieldCOD_GENE" << "DBEDtfNmbEmpleado" << "DBChckBxMAN_DGST" << QStringList{"APE_EMPL", "NOM_EMPL"};
    }

    void pickedNamesShowAtOnce()
    {
        QFETCH(QString, button);
        QFETCH(QString, nameBox);
        QFETCH(QString, section);
        QFETCH(QStringList, nameColumns);
        ScreenFixture f(backend());
        f.screen().show();
        data::SClientDataSet& t = f.plantillas();
        t.insert();
        t.fieldByName("COD_PPLA").setAsInteger(77);
        t.fieldByName("NOM_PPLA").setAsString("NUEVA");
        for (const QString& name : {QStringLiteral("DBChckBxMAN_FLWT"), section}) {
            auto* check = f.find<suite::TDBCheckBox>(name.toLatin1().constData());
            QVERIFY(check->isEnabled());
            check->click();
        }
        auto* box = f.find<suite::TDBEdit>(nameBox.toLatin1().constData());
        QCOMPARE(box->text(), QString());
        QString picked;
        f.picker().execDialog = [&](module::TCaptura& d) {
            d.CdsTmp->setRecNo(2);
            QStringList parts;
            for (const QString& c : nameColumns)
                parts << d.CdsTmp->fieldByName(c).asString().trimmed();
            picked = parts.join(QLatin1Char(' '));
            d.BitBtnAceptar->click();
            return d.result();
        };
        f.find<suite::TVPField>(button.toLatin1().constData())->click();
        QVERIFY(!picked.isEmpty());
        QCOMPARE(t.state(), data::DataSetState::Insert);
        QCOMPARE(box->text().trimmed(), picked);
        QVERIFY(f.dialogs().texts().isEmpty());
        t.cancel();
    }

    // A new template offers the next free code of the company; a taken one typed over it is
    // refused with its own message through the dialog door, the record kept as typed.
    void takenCodeIsRefusedWithTheRecordKept()
    {
        ScreenFixture f(backend());
        f.screen().show();
        auto* nav = f.screen().VNvgdrFrm;
        nav->btnClick(suite::NavigateBtn::Insert);
        auto* code = f.find<suite::TDBEdit>("DBEdtCodPpla");
        auto* name = f.find<suite::TDBEdit>("DBENOM_PPLA");
        QCOMPARE(code->text(), QStringLiteral("7"));
        QTest::keyClick(code, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(code, QStringLiteral("3"));
        code->updateRecord();
        QTest::keyClicks(name, QStringLiteral("OTRA CARTA"));
        name->updateRecord();
        nav->btnClick(suite::NavigateBtn::Post);
        QCOMPARE(f.dialogs().texts(),
                 QStringList{"Ya existe una plantilla con el código 3 en la empresa 1 (VELMOR DEMO S.A.S.). "
                             "Escriba otro código."});
        QCOMPARE(f.plantillas().state(), data::DataSetState::Insert);
        QCOMPARE(code->text(), QStringLiteral("3"));
        QCOMPARE(name->text(), QStringLiteral("OTRA CARTA"));
        QCOMPARE(f.db().scalar("SELECT NOM_PPLA FROM GN_PPLAD WHERE COD_EMPR = 1 AND COD_PPLA = 3").toString(),
                 QStringLiteral("CARTA DE VACACIONES"));
        f.plantillas().cancel();
    }

    // Posted from the second row, a new template stands where the list's order puts it, is
    // the current row and is counted.
    void postedTemplateStandsInItsPlace()
    {
        ScreenFixture f(backend(), [](testing::TestDatabase& db) {
            db.exec("DELETE FROM GN_PPLAD WHERE COD_EMPR = 1 AND COD_PPLA = 4");
        });
        f.screen().show();
        f.show(2);
        auto* nav = f.screen().VNvgdrFrm;
        nav->btnClick(suite::NavigateBtn::Insert);
        auto* code = f.find<suite::TDBEdit>("DBEdtCodPpla");
        QTest::keyClick(code, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(code, QStringLiteral("4"));
        code->updateRecord();
        auto* name = f.find<suite::TDBEdit>("DBENOM_PPLA");
        QTest::keyClicks(name, QStringLiteral("PAZ Y SALVO NUEVO"));
        name->updateRecord();
        nav->btnClick(suite::NavigateBtn::Post);
        QVERIFY2(f.dialogs().texts().isEmpty(), qPrintable(f.dialogs().texts().join('\n')));
        QCOMPARE(f.plantillas().recNo(), 4);
        QCOMPARE(f.plantillas().fieldByName("COD_PPLA").asInteger(), 4);
        QCOMPARE(f.find<QLabel>("PnlEstado")->text(), QStringLiteral("Consultando  Registro 4 de 6"));
        auto* grid = f.find<suite::TVelmorDBgrid>("DBGFrm");
        QCOMPARE(grid->currentIndex().row(), 3);
        QCOMPARE(grid->model()->index(3, 0).data().toString(), QStringLiteral("4"));
        QCOMPARE(code->text(), QStringLiteral("4"));
        QCOMPARE(name->text(), QStringLiteral("PAZ Y SALVO NUEVO"));
    }
};

QTEST_MAIN(UGnPpladRecordsTest)
#include "ugnpplad_records_test.moc"
