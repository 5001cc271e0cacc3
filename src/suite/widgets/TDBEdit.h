// The data-aware edit: shows a field's text and writes what the person types back into
// the field while its dataset is being edited or inserted. Read-only and colour follow
// the screen's rules (the enabling rules paint disabled edits in the button-face colour).
#pragma once

#include "suite/core/FieldDataLink.h"

#include <QLineEdit>

namespace vgn::suite {

class TDBEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit TDBEdit(QWidget* parent = nullptr, const QString& name = QString());

    data::SDataSource* dataSource() const { return link_.dataSource(); }
    void setDataSource(data::SDataSource* source) { link_.setDataSource(source); }
    QString dataField() const { return link_.fieldName(); }
    void setDataField(const QString& name) { link_.setFieldName(name); }
    data::Field* field() const { return link_.field(); }

    // Typing in browse state puts the dataset in edit state (on by default).
    bool autoEdit() const { return autoEdit_; }
    void setAutoEdit(bool on) { autoEdit_ = on; }

    QColor color() const;
    void setColor(const QColor& color);

    // Writes the text to the field now; throws the field's error (the edit's own handlers
    // catch it and show it through the dialog door).
    void updateRecord();

private:
    void refresh();
    void onTextEdited(const QString& text);
    void onEditingFinished();

    FieldDataLink link_;
    bool autoEdit_ = true;
    bool pending_ = false; // the text holds what the person typed and the field does not yet
    bool refreshing_ = false;
};

} // namespace vgn::suite
