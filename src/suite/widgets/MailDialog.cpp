// Fields are found by their names (EdtPara, EdtAsunto, MemTexto, CmbFormato, LblError); the checks are the
// mail export's own, so what the dialog accepts is what the export sends.
#include "suite/widgets/MailDialog.h"

#include "report/export/ExportError.h"
#include "report/export/Exporter.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace vgn::suite {

MailDialog::MailDialog(const QString& caption, const report::MailMessage& proposal, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmCorreo"));
    setWindowTitle(caption);
    setModal(true);

    to_ = new QLineEdit(proposal.to);
    to_->setObjectName(QStringLiteral("EdtPara"));
    to_->setPlaceholderText(QStringLiteral("nombre@empresa.com; otro@empresa.com"));
    subject_ = new QLineEdit(proposal.subject);
    subject_->setObjectName(QStringLiteral("EdtAsunto"));
    text_ = new QPlainTextEdit(proposal.text);
    text_->setObjectName(QStringLiteral("MemTexto"));
    format_ = new QComboBox;
    format_->setObjectName(QStringLiteral("CmbFormato"));
    // Each item shows the name in capitals but carries the original name as its data, which is
    // what message() returns.
    for (const QString& name : report::Exporter::formats())
        format_->addItem(name.toUpper(), name);
    // The lookup is by item data and is case-sensitive, hence the lower-casing: a proposal of
    // "PDF" finds "pdf". An empty format means pdf, and an unknown one selects the first item
    // instead of leaving the box without a choice.
    const int chosen = format_->findData(proposal.format.isEmpty() ? QStringLiteral("pdf") : proposal.format.toLower());
    format_->setCurrentIndex(chosen >= 0 ? chosen : 0);
    refusal_ = new QLabel;
    refusal_->setObjectName(QStringLiteral("LblError"));
    refusal_->setWordWrap(true);
    refusal_->setStyleSheet(QStringLiteral("color: #b00020"));
    refusal_->hide();

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Para:"), to_);
    form->addRow(QStringLiteral("Asunto:"), subject_);
    form->addRow(QStringLiteral("Texto:"), text_);
    form->addRow(QStringLiteral("Formato:"), format_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->setObjectName(QStringLiteral("Botones"));
    connect(buttons, &QDialogButtonBox::accepted, this, &MailDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &MailDialog::reject);
    auto* layout = new QVBoxLayout(this);
    // The widgets were created without a parent; adding the form to the dialog's own layout makes
    // the dialog their owner.
    layout->addLayout(form);
    layout->addWidget(refusal_);
    layout->addWidget(buttons);
    resize(480, 320);
}

// Can be read at any time, before or after OK. Only the recipient is trimmed; subject and text are
// returned as typed.
report::MailMessage MailDialog::message() const
{
    return {to_->text().trimmed(), subject_->text(), text_->toPlainText(), format_->currentData().toString()};
}

// Asks isHidden() and not isVisible(), because a label inside a dialog that is not on screen is
// never visible, though it may have been explicitly shown by a refused OK.
QString MailDialog::refusal() const
{
    return refusal_->isHidden() ? QString() : refusal_->text();
}

// The recipient list is parsed only for the exception it raises; the result is not kept. On a
// refusal the base accept() is not reached, so the dialog stays open with the reason shown and the
// focus on the recipient. A later OK that passes hides the old reason first.
void MailDialog::accept()
{
    try {
        report::MailExporter::recipients(to_->text());
    } catch (const report::ExportError& e) {
        refusal_->setText(e.text());
        refusal_->show();
        to_->setFocus();
        return;
    }
    refusal_->hide();
    QDialog::accept();
}

} // namespace vgn::suite
