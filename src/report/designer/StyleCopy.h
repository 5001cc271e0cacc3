// The designer's own styles draw over a fresh instance of the application's style, so the
// application's style object is never shared or changed.
#pragma once

#include <QStyle>
#include <memory>

namespace vgn::report {

// A new instance of the application's style, or nullptr where a copy might not draw alike: a
// style sheet in force, or a style class of the application's own that the factory cannot make.
std::unique_ptr<QStyle> copyOfApplicationStyle();

} // namespace vgn::report
