#include "suite/widgets/QtDialogService.h"

#include "base/Error.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrinter>

namespace vgn::suite {

Answer QtDialogService::message(const ShownMessage& m)
{
    QMessageBox box(parent_);
    box.setWindowTitle(m.caption);
    box.setText(m.text);
    switch (m.icon) {
    case MessageIcon::Information: box.setIcon(QMessageBox::Information); break;
    case MessageIcon::Warning: box.setIcon(QMessageBox::Warning); break;
    case MessageIcon::Error: box.setIcon(QMessageBox::Critical); break;
    case MessageIcon::Question: box.setIcon(QMessageBox::Question); break;
    case MessageIcon::None: break;
    }
    switch (m.buttons) {
    case MessageButtons::Ok: box.setStandardButtons(QMessageBox::Ok); break;
    case MessageButtons::YesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    case MessageButtons::OkCancel: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
    }
    switch (box.exec()) {
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    case QMessageBox::Cancel: return Answer::Cancel;
    default: return Answer::Ok;
    }
}

void QtDialogService::showError(const QString& caption, const QString& text)
{
    message(ShownMessage{caption, text, MessageIcon::Error, MessageButtons::Ok});
}

QString QtDialogService::openFileName(const QString& caption, const QString& filter)
{
    return QFileDialog::getOpenFileName(parent_, caption, QString(), filter);
}

QString QtDialogService::saveFileName(const QString& caption, const QString& filter)
{
    return QFileDialog::getSaveFileName(parent_, caption, QString(), filter);
}

bool QtDialogService::printerSetup(QPrinter* printer, QWidget* parent)
{
    static QPrinter shared;
    QPageSetupDialog dialog(printer ? printer : &shared, parent ? parent : parent_);
    return dialog.exec() == QDialog::Accepted;
}

void QtDialogService::designReport(report::Report&, const DesignerOptions&)
{
    throw Error(QStringLiteral("El diseñador de reportes no está disponible en esta versión."));
}

} // namespace vgn::suite
