// The item views' cells as the style draws them, kept once drawn. A cell of plain text over the
// view's own background (not selected, hovered or focused, no icon or check box) is drawn by the
// style into a pixmap that is kept, for the whole application, under everything its look
// depends on; the same cell drawn again (the rows of the next object selected, the window opened
// again) is copied instead of laying its text out anew. Other cells are drawn as usual.
#pragma once

#include <QStyledItemDelegate>

namespace vgn::report {

class KeptCellDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

} // namespace vgn::report
