// A ruler in millimetres beside the page canvas, following its zoom and scrolling.
#pragma once

#include <QWidget>

class QPainter;

namespace vgn::report {

class PageCanvas;

class Ruler : public QWidget
{
public:
    Ruler(Qt::Orientation orientation, PageCanvas* canvas, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    // The canvas position of the ruler's first pixel (the scroll offset).
    void setOffset(int offset);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void draw(QPainter& p) const;

    Qt::Orientation orientation_;
    PageCanvas* canvas_;
    int offset_ = 0;
};

} // namespace vgn::report
