// The query-by-example button's criteria dialog: rows of field, operator and value over
// the fields the button offers, and the upper-case option. It only gathers criteria; the
// button's core binds every value as a parameter. A row without a value asks nothing; a
// value the field cannot take is said (by the field's caption) before the dialog closes,
// so what was typed stays to be mended.
#pragma once

#include "suite/core/TVMDBQbe.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QTableWidget;

namespace vgn::suite {

class TVMDBQbeDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TVMDBQbeDialog(QWidget* parent = nullptr);

    // The fields offered (names) with the labels shown for them.
    void setFields(const QStringList& names, const QStringList& labels);
    QStringList fieldNames() const { return names_; }

    // Adds a criteria row; returns its index. An unknown field leaves the row's field
    // unselected (the row is then skipped by criteria()).
    int addRow(const QString& field = QString(), QbeOperator op = QbeOperator::Equal,
               const QString& value = QString());
    void removeRow(int row);
    int rowCount() const;
    void setRow(int row, const QString& field, QbeOperator op, const QString& value);

    bool upperCase() const;
    void setUpperCase(bool on);

    // The rows with a field and a value (or a null test), in order; values as typed.
    QList<QbeCriterion> criteria() const;

    // Asked on Aceptar with criteria(); a vgn::Error it throws is shown and the dialog
    // stays open.
    std::function<void(const QList<QbeCriterion>&)> checkCriteria;

    void accept() override;

    static QString operatorText(QbeOperator op);

private:
    QTableWidget* rows_;
    QCheckBox* upper_;
    QStringList names_;
    QStringList labels_;
};

} // namespace vgn::suite
