// The data-aware check box: ticked when the field holds the checked value ("S" unless
// set otherwise), unticked for the unchecked value ("N"), and for null or anything else.
// A tick by the person stores the checked or unchecked value while the record is edited.
#pragma once

#include "suite/core/FieldDataLink.h"

#include <QCheckBox>

namespace vgn::suite {

class TDBCheckBox : public QCheckBox
{
    Q_OBJECT
public:
    explicit TDBCheckBox(const QString& caption, QWidget* parent = nullptr, const QString& name = QString());

    data::SDataSource* dataSource() const { return link_.dataSource(); }
    void setDataSource(data::SDataSource* source) { link_.setDataSource(source); }
    QString dataField() const { return link_.fieldName(); }
    void setDataField(const QString& name) { link_.setFieldName(name); }

    QString valueChecked() const { return valueChecked_; }
    void setValueChecked(const QString& v) { valueChecked_ = v; refresh(); }
    QString valueUnchecked() const { return valueUnchecked_; }
    void setValueUnchecked(const QString& v) { valueUnchecked_ = v; refresh(); }

    // A tick in browse state puts the dataset in edit state. Off: the tick is refused and
    // the box shows the field again (the click is still reported).
    bool autoEdit() const { return autoEdit_; }
    void setAutoEdit(bool on) { autoEdit_ = on; }

signals:
    // After the person's tick has been stored (or refused); isChecked() is the box's state.
    void clickedAfterStore();

private:
    void refresh();
    void onClicked(bool checked);

    FieldDataLink link_;
    QString valueChecked_ = QStringLiteral("S");
    QString valueUnchecked_ = QStringLiteral("N");
    bool autoEdit_ = true;
    bool storing_ = false;
};

} // namespace vgn::suite
