// The e-mail dialog on the offscreen platform: it starts from the proposal, refuses OK in place
// while the recipient is not a list of addresses, and the dialog door returns what was accepted,
// the attachment's format with it (nothing when cancelled).
#include "suite/widgets/MailDialog.h"
#include "suite/widgets/QtDialogService.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace vgn;

namespace {

// Runs `act` on the e-mail dialog once it is open (modal, inside exec()).
void whenOpen(const std::function<void(suite::MailDialog&)>& act)
{
    // The zero-delay timer has to be queued before the dialog opens, because exec() blocks the
    // caller; it then fires from the event loop that exec() runs. The callback is copied into the
    // lambda since whenOpen() has already returned by then.
    QTimer::singleShot(0, [act] {
        QWidget* open = QApplication::activeModalWidget();
        auto* dialog = qobject_cast<suite::MailDialog*>(open);
        if (!dialog) {
            if (open)
                open->close(); // never leave the test waiting inside exec()
            // QFAIL returns from this lambda alone, so the test function carries on once its
            // blocking call comes back.
            QFAIL("the e-mail dialog is not open");
        }
        act(*dialog);
    });
}

} // namespace

class MailDialogTest : public QObject
{
    Q_OBJECT
private slots:
    void okIsRefusedUntilTheRecipientIsAnAddress_data()
    {
        QTest::addColumn<QString>("to");
        // Matched as a substring of the dialog's message, so a row may give just part of the
        // wording.
        QTest::addColumn<QString>("refusal"); // empty: accepted
        QTest::newRow("empty") << "" << "No recipient";
        QTest::newRow("a name") << "ana" << "\"ana\" is not an e-mail address";
        QTest::newRow("one bad of two") << "ana@velmor.test; luis" << "\"luis\" is not an e-mail address";
        // The line break would start a second mail header if it reached the message. Only the tail
        // of the refusal is expected, which leaves open how the broken text is quoted.
        QTest::newRow("header injection") << "ana@velmor.test\nBcc: eve@evil.test" << "is not an e-mail address";
        QTest::newRow("two addresses") << "ana@velmor.test; luis@velmor.test" << "";
    }
    void okIsRefusedUntilTheRecipientIsAnAddress()
    {
        QFETCH(QString, to);
        QFETCH(QString, refusal);
        suite::MailDialog dialog(QStringLiteral("Enviar por correo"), {QString(), QStringLiteral("Listado"), QString()});
        QCOMPARE(dialog.objectName(), QStringLiteral("FrmCorreo"));
        QCOMPARE(dialog.findChild<QLineEdit*>(QStringLiteral("EdtAsunto"))->text(), QStringLiteral("Listado"));
        // show() instead of exec() keeps control in the test, so OK can be clicked and the result
        // read on the next lines. Without it isVisible() below would be false whatever OK did.
        dialog.show();
        dialog.findChild<QLineEdit*>(QStringLiteral("EdtPara"))->setText(to);
        dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        if (refusal.isEmpty()) {
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
            QVERIFY(dialog.refusal().isEmpty());
        } else {
            QVERIFY(dialog.isVisible()); // still open for a correction
            QVERIFY2(dialog.refusal().contains(refusal), qPrintable(dialog.refusal()));
        }
    }

    void doorReturnsTheAcceptedMessage()
    {
        suite::QtDialogService door;
        QString offeredFormat;
        // Queued before askMail(), which does not return until the dialog closes. The captured
        // reference stays valid because the callback runs inside that call.
        whenOpen([&offeredFormat](suite::MailDialog& d) {
            // The blanks around the address are deliberate: the returned recipient is expected
            // without them.
            d.findChild<QLineEdit*>(QStringLiteral("EdtPara"))->setText(QStringLiteral(" ana@velmor.test "));
            d.findChild<QPlainTextEdit*>(QStringLiteral("MemTexto"))->setPlainText(QStringLiteral("Adjunto.\nSaludos"));
            auto* format = d.findChild<QComboBox*>(QStringLiteral("CmbFormato"));
            // Read before the selection changes, so it holds the format the dialog proposes by
            // itself.
            offeredFormat = format->currentData().toString();
            // Looks the format up by its item data, not its visible text. A missing entry gives
            // -1, which clears the selection and makes the format check below fail.
            format->setCurrentIndex(format->findData(QStringLiteral("xlsx")));
            d.accept();
        });
        const std::optional<report::MailMessage> m =
            door.askMail(QStringLiteral("Enviar por correo"), {QString(), QStringLiteral("Listado"), QString()});
        QVERIFY(m);
        QCOMPARE(offeredFormat, QStringLiteral("pdf")); // unless chosen
        QCOMPARE(m->to, QStringLiteral("ana@velmor.test"));
        QCOMPARE(m->subject, QStringLiteral("Listado"));
        QCOMPARE(m->text, QStringLiteral("Adjunto.\nSaludos"));
        QCOMPARE(m->format, QStringLiteral("xlsx"));

        whenOpen([](suite::MailDialog& d) { d.reject(); });
        // The proposal already has a valid recipient, so the empty result comes from the cancel
        // and not from a refused address.
        QVERIFY(!door.askMail(QStringLiteral("Enviar por correo"), {QStringLiteral("ana@velmor.test"), {}, {}}));
    }
};

QTEST_MAIN(MailDialogTest)
#include "mail_dialog_test.moc"
