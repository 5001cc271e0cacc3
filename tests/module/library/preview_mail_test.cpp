// E-mail from the module's previews: the mail server read from the environment or the module's
// settings file (never a stored password); the templates list preview's e-mail action asking
// through the dialog door and reaching a loopback SMTP server with the list as a PDF carrying the
// module's document information; the same from the real designer's preview of "Editar Plantilla".
#include "SmtpSink.h"
#include "screen_fixture.h"

#include "SkipMissing.h"
#include "base/Error.h"
#include "module/core/MailSettings.h"
#include "module/library/ListReportWindows.h"
#include "report/designer/DesignerWindow.h"
#include "report/preview/PreviewWindow.h"
#include "suite/widgets/QtDialogService.h"

#include <QAction>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QToolButton>

using namespace vgn;
using testing::ScreenFixture;
using testing::SmtpSink;

namespace {

QString backend()
{
    QFETCH_GLOBAL(QString, backend);
    return backend;
}

QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(20000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Environment variables set for one test, put back as they were afterwards.
class ScopedEnvironment
{
public:
    void set(const char* name, const QByteArray& value)
    {
        keep(name);
        qputenv(name, value);
    }
    void unset(const char* name)
    {
        keep(name);
        qunsetenv(name);
    }
    ~ScopedEnvironment()
    {
        for (const auto& [name, value] : saved_)
            value ? qputenv(name.constData(), *value) : qunsetenv(name.constData());
    }

private:
    void keep(const char* name)
    {
        saved_.emplace_back(QByteArray(name), qEnvironmentVariableIsSet(name)
                                                  ? std::optional<QByteArray>(qgetenv(name))
                                                  : std::nullopt);
    }
    std::vector<std::pair<QByteArray, std::optional<QByteArray>>> saved_;
};

void writeSettings(const QString& path, const QMap<QString, QString>& values)
{
    QSettings s(path, QSettings::IniFormat);
    s.clear();
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        s.setValue(it.key(), it.value());
    s.sync();
}

// Qt's door with its message boxes recorded and the e-mail dialog answered, so nothing waits.
class AnsweringDoor : public suite::QtDialogService
{
public:
    suite::Answer message(const suite::ShownMessage& m) override
    {
        texts << m.text;
        return suite::Answer::Ok;
    }
    void showError(const QString&, const QString& text) override { texts << text; }
    std::optional<report::MailMessage> askMail(const QString&, const report::MailMessage& proposal) override
    {
        proposals << proposal;
        return report::MailMessage{QStringLiteral("luis@velmor.test"), QStringLiteral("Diseño"), QString()};
    }
    QStringList texts;
    QList<report::MailMessage> proposals;
};

report::PreviewWindow* openPreview(ScreenFixture& f)
{
    f.find<QToolButton>("spbPreview")->click();
    return f.screen().findChild<report::PreviewWindow*>(QStringLiteral("frxRptGnPpladPreview"));
}

} // namespace

class PreviewMailTest : public QObject
{
    Q_OBJECT
    QTemporaryDir config_; // the user's configuration folder for the whole run
    ScopedEnvironment configHome_;

private slots:
    void initTestCase_data() { testing::addBackendRows(); }
    void initTestCase()
    {
        configHome_.set("XDG_CONFIG_HOME", config_.path().toUtf8());
        QVERIFY(module::MailSettings::settingsFilePath().startsWith(config_.path()));
    }

    void serverSettings_data()
    {
        QTest::addColumn<QString>("url");      // VGN_SMTP_URL, empty: unset
        QTest::addColumn<QString>("password"); // VGN_SMTP_PASSWORD, empty: unset
        QTest::addColumn<QStringList>("file"); // key=value lines of the settings file
        QTest::addColumn<QString>("expected"); // host:port user password from, or the error's start
        QTest::newRow("environment") << "smtp://mail.velmor.test:2525" << "" << QStringList() << "mail.velmor.test:2525   ";
        QTest::newRow("environment over the file")
            << "mail.velmor.test" << "" << QStringList{"mail/server=other.test:26", "mail/user=ana"}
            << "mail.velmor.test:25 ana  ";
        QTest::newRow("file, login, password from the environment")
            << "" << "secreta"
            << QStringList{"mail/server=smtp://mail.velmor.test:587", "mail/user=ana", "mail/from=informes@velmor.test"}
            << "mail.velmor.test:587 ana secreta informes@velmor.test";
        QTest::newRow("a stored password is refused")
            << "" << "" << QStringList{"mail/server=smtp://ana:secreta@mail.velmor.test"}
            << "error: The mail server setting of";
        QTest::newRow("no server") << "" << "" << QStringList{"mail/user=ana"} << "error: No mail server is set";
        QTest::newRow("not a mail server") << "" << "" << QStringList{"mail/server=http://mail.velmor.test"}
                                           << "error: The mail server must be given";
    }
    void serverSettings()
    {
        QFETCH(QString, url);
        QFETCH(QString, password);
        QFETCH(QStringList, file);
        QFETCH(QString, expected);
        ScopedEnvironment env;
        url.isEmpty() ? env.unset("VGN_SMTP_URL") : env.set("VGN_SMTP_URL", url.toUtf8());
        password.isEmpty() ? env.unset("VGN_SMTP_PASSWORD") : env.set("VGN_SMTP_PASSWORD", password.toUtf8());
        env.unset("VGN_SMTP_FROM");
        QMap<QString, QString> values;
        for (const QString& line : file)
            values.insert(line.section(QLatin1Char('='), 0, 0), line.section(QLatin1Char('='), 1));
        writeSettings(module::MailSettings::settingsFilePath(), values);
        QString got;
        try {
            const report::SmtpSettings s = module::MailSettings::smtp();
            got = QStringLiteral("%1:%2 %3 %4 %5").arg(s.host).arg(s.port).arg(s.user, s.password, s.from);
        } catch (const Error& e) {
            got = QStringLiteral("error: ") + e.text();
            QVERIFY2(!e.text().contains(QLatin1String("secreta")), qPrintable(e.text())); // never shown
        }
        QVERIFY2(got.startsWith(expected), qPrintable(got));
    }

    // The preview's e-mail goes through the dialog door; the server comes from the settings file.
    void listPreviewMailsThroughTheDialogDoor()
    {
        if (!testing::haveSmtpSink())
            VGN_SKIP_MISSING("the Python module aiosmtpd (python3-aiosmtpd)");
        SmtpSink sink;
        QVERIFY2(sink.port() > 0, qPrintable(sink.errors()));
        ScopedEnvironment env;
        env.unset("VGN_SMTP_URL");
        env.unset("VGN_SMTP_PASSWORD");
        env.set("VGN_SMTP_FROM", "informes@velmor.test");
        writeSettings(module::MailSettings::settingsFilePath(),
                      {{QStringLiteral("mail/server"), QStringLiteral("127.0.0.1:%1").arg(sink.port())}});
        ScreenFixture f(backend());
        report::PreviewWindow* preview = openPreview(f);
        QVERIFY(preview);
        QAction* mail = preview->findChild<QAction*>(QStringLiteral("BtnMail"));
        QVERIFY(mail && mail->isVisible());

        f.dialogs().pushMailAnswer(std::nullopt); // first asked: cancelled, nothing sent
        mail->trigger();
        QCOMPARE(sink.messages(), 0);
        f.dialogs().pushMailAnswer(report::MailMessage{QStringLiteral("ana@velmor.test"),
                                                       QStringLiteral("Plantillas de la empresa"),
                                                       QStringLiteral("Adjunto el listado.")});
        mail->trigger();
        QVERIFY2(f.dialogs().texts().isEmpty(), qPrintable(f.dialogs().texts().join(QLatin1Char('\n'))));
        QCOMPARE(f.dialogs().mailQuestions().size(), 2);
        QCOMPARE(sink.messages(), 1);
        QCOMPARE(QString::fromUtf8(sink.read(QStringLiteral("message0.subject"))),
                 QStringLiteral("Plantillas de la empresa"));
        QCOMPARE(sink.attachments().size(), 1);
        const QString pdf = sink.file(sink.attachments()[0]);
        QVERIFY(pdf.endsWith(QLatin1String(".pdf")));
        const QString info = run(QStringLiteral("pdfinfo"), {pdf});
        QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Author:\\s+Brenlo Works"))), qPrintable(info));
        QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Subject:\\s+Plantillas Dinámicas Velmor by Orlanne V14.0"))),
                 qPrintable(info));
        QVERIFY(run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}).contains(QStringLiteral("CERTIFICADO LABORAL")));
    }

    void designerPreviewMailsThroughTheModuleServer()
    {
        if (!testing::haveSmtpSink())
            VGN_SKIP_MISSING("the Python module aiosmtpd (python3-aiosmtpd)");
        SmtpSink sink;
        QVERIFY2(sink.port() > 0, qPrintable(sink.errors()));
        ScopedEnvironment env;
        env.set("VGN_SMTP_URL", QStringLiteral("smtp://127.0.0.1:%1").arg(sink.port()).toUtf8());
        env.set("VGN_SMTP_FROM", "informes@velmor.test");
        ScreenFixture f(backend());
        auto door = std::make_unique<AnsweringDoor>();
        AnsweringDoor* answering = door.get();
        suite::ApplicationObject::instance().setDialogs(std::move(door));
        f.show(4); // no layout yet: the starting layout
        bool mailShown = false;
        f.pplad().frxDesigner.onShown = [&](QWidget& w) {
            auto& designer = dynamic_cast<report::DesignerWindow&>(w);
            designer.preview();
            if (auto* preview = designer.findChild<report::PreviewWindow*>()) {
                QAction* mail = preview->findChild<QAction*>(QStringLiteral("BtnMail"));
                mailShown = mail && mail->isVisible();
                if (mail)
                    mail->trigger();
                preview->close();
            }
            designer.done(QDialog::Accepted);
        };
        f.find<QToolButton>("SpdBtnEdtRepo")->click();
        QVERIFY(mailShown);
        QCOMPARE(answering->proposals.size(), 1);
        QCOMPARE(sink.messages(), 1);
        QCOMPARE(QString::fromUtf8(sink.read(QStringLiteral("message0.rcpt"))), QStringLiteral("luis@velmor.test"));
        QCOMPARE(sink.attachments().size(), 1);
        QVERIFY(run(QStringLiteral("pdftotext"), {sink.file(sink.attachments()[0]), QStringLiteral("-")})
                    .contains(QStringLiteral("Velmor by Orlanne")));
    }

    // Without a server the person hears why, through the application's error message.
    void missingServerIsShownAsAnError()
    {
        ScopedEnvironment env;
        env.unset("VGN_SMTP_URL");
        writeSettings(module::MailSettings::settingsFilePath(), {});
        ScreenFixture f(backend());
        report::PreviewWindow* preview = openPreview(f);
        QVERIFY(preview);
        f.dialogs().pushMailAnswer(report::MailMessage{QStringLiteral("ana@velmor.test"), QStringLiteral("x"), QString()});
        preview->findChild<QAction*>(QStringLiteral("BtnMail"))->trigger();
        QCOMPARE(f.dialogs().shown().size(), 1);
        QCOMPARE(f.dialogs().shown()[0].icon, suite::MessageIcon::Error);
        QVERIFY2(f.dialogs().shown()[0].text.startsWith(QLatin1String("No mail server is set")),
                 qPrintable(f.dialogs().shown()[0].text));
    }
};

QTEST_MAIN(PreviewMailTest)
#include "preview_mail_test.moc"
