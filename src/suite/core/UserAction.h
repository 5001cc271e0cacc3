// The suite's edge for user actions: a click, a typed value, a menu entry runs through
// runUserAction, and whatever fails in it reaches the user through the dialog door, once,
// with the error's own text. Nothing below this edge shows an error itself.
#pragma once

#include "suite/core/ApplicationObject.h"

#include <QString>
#include <exception>
#include <utility>

namespace vgn::suite {

// Runs the action; returns true when it ended normally, false when its failure was shown.
template <typename Action>
bool runUserAction(Action&& action)
{
    try {
        std::forward<Action>(action)();
        return true;
    } catch (const std::exception& e) {
        ApplicationObject::instance().showException(QString::fromUtf8(e.what()));
    }
    return false;
}

} // namespace vgn::suite
