// The data-aware image.
#include "suite/widgets/TDBImage.h"

#include "data/DataError.h"
#include "data/Field.h"

#include <QResizeEvent>

namespace vgn::suite {

// Keeps the field's picture decoded at full size and paints a copy fitted to the label. A refresh
// from the link decodes the bytes again, while a resize only repaints from the kept image, so
// repeated scaling loses no detail.
TDBImage::TDBImage(QWidget* parent, const QString& name) : QLabel(parent), link_([this] { refresh(); })
{
    setObjectName(name);
    setAlignment(Qt::AlignCenter);
    setMinimumSize(16, 16);
}

void TDBImage::refresh()
{
    const data::Field* f = link_.field();
    picture_ = QImage();
    if (f && !f->isNull())
        picture_.loadFromData(f->asBytes());
    paintPicture();
}

void TDBImage::paintPicture()
{
    if (picture_.isNull()) {
        clear();
        return;
    }
    QPixmap pix = QPixmap::fromImage(picture_);
    // Only shrinks, so small pictures keep their size: 400x200 in a 100x100 label becomes 100x50.
    if (proportional_ && (pix.width() > width() || pix.height() > height()))
        pix = pix.scaled(size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    setPixmap(pix);
}

void TDBImage::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    paintPicture();
}

void TDBImage::setPictureBytes(const QByteArray& bytes)
{
    // Decoded only to reject bad bytes before the record is touched.
    QImage probe;
    if (!probe.loadFromData(bytes))
        throw data::DataError(QStringLiteral("El archivo no contiene una imagen válida"));
    if (!link_.beginChange(false))
        return;
    link_.field()->setAsBytes(bytes);
}

} // namespace vgn::suite
