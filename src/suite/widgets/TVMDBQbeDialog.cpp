// The criteria dialog.
#include "suite/widgets/TVMDBQbeDialog.h"

#include "base/Error.h"
#include "suite/core/ApplicationObject.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace vgn::suite {
namespace {

// Builds a modal table of criteria and turns its rows into QbeCriterion values. Each row holds
// three cell widgets (field list, operator list, value edit) and the table itself is the only
// store: addRow makes the widgets, setRow fills them and criteria() reads them back. The fields
// must be set before rows are added, because a row copies the field list when it is made. On
// acceptance the criteria go through checkCriteria, which can keep the dialog open by throwing.
const QbeOperator kOperators[] = {QbeOperator::Equal,       QbeOperator::NotEqual,     QbeOperator::Less,
                                  QbeOperator::LessOrEqual, QbeOperator::Greater,      QbeOperator::GreaterOrEqual,
                                  QbeOperator::StartsWith,  QbeOperator::Contains,     QbeOperator::IsNull,
                                  QbeOperator::IsNotNull};

} // namespace

QString TVMDBQbeDialog::operatorText(QbeOperator op)
{
    switch (op) {
    case QbeOperator::Equal: return QStringLiteral("=");
    case QbeOperator::NotEqual: return QStringLiteral("<>");
    case QbeOperator::Less: return QStringLiteral("<");
    case QbeOperator::LessOrEqual: return QStringLiteral("<=");
    case QbeOperator::Greater: return QStringLiteral(">");
    case QbeOperator::GreaterOrEqual: return QStringLiteral(">=");
    case QbeOperator::StartsWith: return QStringLiteral("Comienza con");
    case QbeOperator::Contains: return QStringLiteral("Contiene");
    case QbeOperator::IsNull: return QStringLiteral("Es nulo");
    case QbeOperator::IsNotNull: return QStringLiteral("No es nulo");
    }
    // Reached only by a value outside the enumeration; the switch has no default, so a compiler
    // can warn when a new operator lacks a text.
    return QString();
}

TVMDBQbeDialog::TVMDBQbeDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmVMDBQbe"));
    setWindowTitle(QStringLiteral("Consulta por Ejemplo"));
    auto* layout = new QVBoxLayout(this);
    // The column order matters: setRow and criteria() fetch the widgets by position, 0 for the
    // field, 1 for the operator and 2 for the value.
    rows_ = new QTableWidget(0, 3, this);
    rows_->setObjectName(QStringLiteral("GrdCriterios"));
    rows_->setHorizontalHeaderLabels({QStringLiteral("Campo"), QStringLiteral("Operador"), QStringLiteral("Valor")});
    rows_->horizontalHeader()->setStretchLastSection(true);
    rows_->setColumnWidth(0, 200);
    rows_->setColumnWidth(1, 120);
    layout->addWidget(rows_);

    auto* rowButtons = new QHBoxLayout;
    auto* add = new QPushButton(QStringLiteral("Agregar"), this);
    add->setObjectName(QStringLiteral("BtnAgregar"));
    auto* remove = new QPushButton(QStringLiteral("Quitar"), this);
    remove->setObjectName(QStringLiteral("BtnQuitar"));
    upper_ = new QCheckBox(QStringLiteral("Mayúsculas"), this);
    upper_->setObjectName(QStringLiteral("ChkMayusculas"));
    rowButtons->addWidget(add);
    rowButtons->addWidget(remove);
    rowButtons->addStretch();
    rowButtons->addWidget(upper_);
    layout->addLayout(rowButtons);
    connect(add, &QPushButton::clicked, this, [this] { addRow(); });
    connect(remove, &QPushButton::clicked, this, [this] {
        // currentRow() is -1 when no cell is current, and then there is nothing to remove.
        if (rows_->currentRow() >= 0)
            removeRow(rows_->currentRow());
    });

    auto* box = new QDialogButtonBox(this);
    box->addButton(QStringLiteral("Aceptar"), QDialogButtonBox::AcceptRole)->setObjectName(QStringLiteral("BtnAceptar"));
    box->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("BtnCancelar"));
    // accept is virtual, so this connection runs the override below, with its check, and not the
    // plain QDialog one.
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(box);
    resize(560, 300);
}

void TVMDBQbeDialog::setFields(const QStringList& names, const QStringList& labels)
{
    names_ = names;
    labels_ = labels;
    // Missing labels are filled with the field names, so that addRow can index both lists
    // together. With names A, B, C and the single label X, the labels become X, B, C.
    while (labels_.size() < names_.size())
        labels_ << names_.at(labels_.size());
}

int TVMDBQbeDialog::addRow(const QString& field, QbeOperator op, const QString& value)
{
    const int row = rows_->rowCount();
    rows_->insertRow(row);
    auto* fieldBox = new QComboBox(rows_);
    for (int i = 0; i < names_.size(); ++i)
        fieldBox->addItem(labels_.at(i), names_.at(i));
    auto* opBox = new QComboBox(rows_);
    // The operator travels as item data, so kOperators can be reordered without changing what
    // setRow finds or criteria() reads.
    for (QbeOperator o : kOperators)
        opBox->addItem(operatorText(o), static_cast<int>(o));
    auto* edit = new QLineEdit(rows_);
    rows_->setCellWidget(row, 0, fieldBox);
    rows_->setCellWidget(row, 1, opBox);
    rows_->setCellWidget(row, 2, edit);
    // A null test takes no value, so its edit is disabled. The connection must exist before setRow
    // runs: choosing IsNull there moves the index from 0 to 8, and that signal disables the edit.
    // With Equal the index stays 0, no signal comes and the edit keeps its enabled default.
    connect(opBox, &QComboBox::currentIndexChanged, edit, [opBox, edit] {
        const auto o = static_cast<QbeOperator>(opBox->currentData().toInt());
        edit->setEnabled(o != QbeOperator::IsNull && o != QbeOperator::IsNotNull);
    });
    setRow(row, field, op, value);
    return row;
}

void TVMDBQbeDialog::setRow(int row, const QString& field, QbeOperator op, const QString& value)
{
    auto* fieldBox = qobject_cast<QComboBox*>(rows_->cellWidget(row, 0));
    auto* opBox = qobject_cast<QComboBox*>(rows_->cellWidget(row, 1));
    auto* edit = qobject_cast<QLineEdit*>(rows_->cellWidget(row, 2));
    if (!fieldBox || !opBox || !edit)
        return;
    // The name is matched trimmed and without regard to case: with COD_EMPR and NOM_EMPR offered,
    // " nom_empr " gives 1. An empty name picks the first field, while an unknown one gives -1,
    // which clears the selection and makes criteria() skip the row.
    int f = -1;
    for (int i = 0; i < names_.size(); ++i)
        if (names_.at(i).compare(field.trimmed(), Qt::CaseInsensitive) == 0)
            f = i;
    fieldBox->setCurrentIndex(field.isEmpty() && !names_.isEmpty() ? 0 : f);
    opBox->setCurrentIndex(opBox->findData(static_cast<int>(op)));
    edit->setText(value);
}

void TVMDBQbeDialog::removeRow(int row) { rows_->removeRow(row); }

int TVMDBQbeDialog::rowCount() const { return rows_->rowCount(); }

bool TVMDBQbeDialog::upperCase() const { return upper_->isChecked(); }

void TVMDBQbeDialog::setUpperCase(bool on) { upper_->setChecked(on); }

QList<QbeCriterion> TVMDBQbeDialog::criteria() const
{
    QList<QbeCriterion> result;
    for (int row = 0; row < rows_->rowCount(); ++row) {
        auto* fieldBox = qobject_cast<QComboBox*>(rows_->cellWidget(row, 0));
        auto* opBox = qobject_cast<QComboBox*>(rows_->cellWidget(row, 1));
        auto* edit = qobject_cast<QLineEdit*>(rows_->cellWidget(row, 2));
        if (!fieldBox || fieldBox->currentIndex() < 0)
            continue;
        QbeCriterion c;
        c.field = fieldBox->currentData().toString();
        c.op = static_cast<QbeOperator>(opBox->currentData().toInt());
        // Null tests are kept with an unset value, whatever text the disabled edit still holds.
        if (c.op != QbeOperator::IsNull && c.op != QbeOperator::IsNotNull) {
            // A row left without a value is no criterion (the dialog opens with one).
            if (edit->text().trimmed().isEmpty())
                continue;
            // Only the emptiness test trims; the value keeps its outer spaces, so " 12 " is passed
            // on as typed.
            c.value = edit->text();
        }
        result << c;
    }
    return result;
}

// Returning without calling QDialog::accept is what keeps the dialog open with its rows intact.
// Only Error is caught here; an exception of another type leaves this method.
void TVMDBQbeDialog::accept()
{
    if (checkCriteria) {
        try {
            checkCriteria(criteria());
        } catch (const Error& e) {
            ApplicationObject& app = ApplicationObject::instance();
            app.dialogs().message({app.title(), e.text(), MessageIcon::Error, MessageButtons::Ok});
            return;
        }
    }
    QDialog::accept();
}

} // namespace vgn::suite
