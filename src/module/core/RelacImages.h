// The catalogue tree's eight 16 x 16 pictures, drawn here: a leaf, a selected leaf, and
// a folder for each depth 0 to 5 of entries that have children.
#pragma once

#include <QImage>
#include <QList>

namespace vgn::module {

class RelacImages
{
public:
    static constexpr int kSize = 16;  // pixels
    static constexpr int kCount = 8;
    // Index 0 leaf, 1 selected leaf, 2 to 7 folders for depth 0 to 5.
    static QList<QImage> create();
};

} // namespace vgn::module
