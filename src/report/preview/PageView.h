// The preview's page surface: one prepared page painted by the common renderer at a zoom
// (1.0 = the paper's real size on a 96-dpi screen). It only shows; nothing on it is editable.
#pragma once

#include "report/layout/PreparedReport.h"

#include <QWidget>

namespace vgn::report {

class PageView : public QWidget
{
    Q_OBJECT
public:
    explicit PageView(QWidget* parent = nullptr);
    void setPage(const PreparedPage* page);
    void setZoom(double zoom);
    double zoom() const { return zoom_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    const PreparedPage* page_ = nullptr;
    double zoom_ = 1.0;
};

} // namespace vgn::report
