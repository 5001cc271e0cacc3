// The data-aware image: shows the picture held in a blob field (BMP, PNG, JPEG),
// optionally scaled keeping its proportions; loadPicture stores a picture file's bytes.
#pragma once

#include "suite/core/FieldDataLink.h"

#include <QLabel>

namespace vgn::suite {

class TDBImage : public QLabel
{
    Q_OBJECT
public:
    explicit TDBImage(QWidget* parent = nullptr, const QString& name = QString());

    data::SDataSource* dataSource() const { return link_.dataSource(); }
    void setDataSource(data::SDataSource* source) { link_.setDataSource(source); }
    QString dataField() const { return link_.fieldName(); }
    void setDataField(const QString& name) { link_.setFieldName(name); }

    bool isProportional() const { return proportional_; }
    void setProportional(bool on) { proportional_ = on; refresh(); }

    // The picture shown (null when the field is null or holds no readable picture).
    const QImage& picture() const { return picture_; }
    // Stores `bytes` in the field while the record is edited or inserted. Throws DataError
    // when they are not a picture, and the field's error when it refuses them.
    void setPictureBytes(const QByteArray& bytes);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    void paintPicture();

    FieldDataLink link_;
    QImage picture_;
    bool proportional_ = true;
};

} // namespace vgn::suite
