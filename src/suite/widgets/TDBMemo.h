// The data-aware memo: a multi-line text bound to a memo field; what the person types
// reaches the field while the record is edited or inserted.
#pragma once

#include "suite/core/FieldDataLink.h"

#include <QPlainTextEdit>

namespace vgn::suite {

class TDBMemo : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit TDBMemo(QWidget* parent = nullptr, const QString& name = QString());

    data::SDataSource* dataSource() const { return link_.dataSource(); }
    void setDataSource(data::SDataSource* source) { link_.setDataSource(source); }
    QString dataField() const { return link_.fieldName(); }
    void setDataField(const QString& name) { link_.setFieldName(name); }
    bool autoEdit() const { return autoEdit_; }
    void setAutoEdit(bool on) { autoEdit_ = on; }

private:
    void refresh();
    void onTextChanged();

    FieldDataLink link_;
    bool autoEdit_ = true;
    bool refreshing_ = false; // the text is being set from the field
    bool typing_ = false;     // the person's text is being stored in the field
};

} // namespace vgn::suite
