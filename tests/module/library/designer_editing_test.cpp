// "Editar Plantilla" through the real designer window: the window opens on the starting
// layout, its preview runs the layout's suite query over the screen's connection with the
// module's variables, and closing it puts the layout into the row. The door's messages are
// recorded instead of shown; everything else is the widgets' own.
#include "screen_fixture.h"

#include "data/Field.h"
#include "report/designer/DesignerWindow.h"
#include "report/layout/PreparedReport.h"
#include "report/preview/PreviewWindow.h"
#include "suite/widgets/QtDialogService.h"

#include <QToolButton>

using namespace vgn;
using testing::ScreenFixture;

namespace {

// Qt's door with its message boxes recorded, so nothing waits for a click.
class RecordingDoor : public suite::QtDialogService
{
public:
    suite::Answer message(const suite::ShownMessage& m) override
    {
        texts << m.text;
        return suite::Answer::Ok;
    }
    void showError(const QString&, const QString& text) override { texts << text; }
    QStringList texts;
};

} // namespace

class DesignerEditingTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase_data() { testing::addBackendRows(); }

    void realDesignerPreviewsAndStoresTheStartingLayout()
    {
        QFETCH_GLOBAL(QString, backend);
        ScreenFixture f(backend);
        auto door = std::make_unique<RecordingDoor>();
        RecordingDoor* recorded = door.get();
        suite::ApplicationObject::instance().setDialogs(std::move(door));
        f.show(4); // no layout yet

        QString previewText;
        bool sawDesigner = false;
        f.pplad().frxDesigner.onShown = [&](QWidget& w) {
            auto& designer = dynamic_cast<report::DesignerWindow&>(w);
            sawDesigner = true;
            designer.preview();
            if (auto* preview = designer.findChild<report::PreviewWindow*>()) {
                for (const report::PreparedPage& page : preview->preparedReport().pages)
                    for (const report::PreparedObject& o : page.objects)
                        previewText += o.text + QLatin1Char('\n');
                preview->close();
            }
            designer.done(QDialog::Accepted);
        };
        f.find<QToolButton>("SpdBtnEdtRepo")->click();

        QVERIFY(sawDesigner);
        const QString company = f.db().scalar(QStringLiteral("SELECT NOM_EMPR FROM GN_EMPRE WHERE COD_EMPR = 1")).toString();
        QVERIFY2(previewText.contains(company.trimmed()), qPrintable(previewText + recorded->texts.join('\n')));
        QVERIFY(previewText.contains(QStringLiteral("Velmor: VGnPplad")));
        QCOMPARE(f.plantillas().state(), data::DataSetState::Edit);
        QVERIFY(f.plantillas().fieldByName(QStringLiteral("PLA_PPLA")).asBytes().contains("TBwFrxDataSet"));
        f.plantillas().post();
        QVERIFY(!f.db().scalar(QStringLiteral("SELECT PLA_PPLA FROM GN_PPLAD WHERE COD_EMPR = 1 AND COD_PPLA = 4")).isNull());
    }
};

QTEST_MAIN(DesignerEditingTest)
#include "designer_editing_test.moc"
