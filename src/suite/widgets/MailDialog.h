// The e-mail dialog of a report export (FrmCorreo): recipient, subject and text of the message
// the report goes out with, and the format of its attachment (PDF unless chosen). It refuses OK while the recipient is not a list of well-formed
// addresses and says why in the dialog itself, so the person corrects it in place.
#pragma once

#include "report/export/MailExporter.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace vgn::suite {

class MailDialog : public QDialog
{
    Q_OBJECT
public:
    MailDialog(const QString& caption, const report::MailMessage& proposal, QWidget* parent = nullptr);

    report::MailMessage message() const;
    // The reason the last OK was refused; empty when none was.
    QString refusal() const;

    void accept() override;

private:
    QLineEdit* to_ = nullptr;
    QLineEdit* subject_ = nullptr;
    QPlainTextEdit* text_ = nullptr;
    QComboBox* format_ = nullptr;
    QLabel* refusal_ = nullptr;
};

} // namespace vgn::suite
