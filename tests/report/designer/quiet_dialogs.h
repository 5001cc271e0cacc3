// The designer's door for tests that expect no questions: an error fails the test, a message is
// taken and dropped.
#pragma once

#include "report/designer/DesignerDialogs.h"

#include <QTest>

namespace vgn::testing {

inline report::DesignerDialogs quietDialogs()
{
    report::DesignerDialogs d;
    d.showError = [](const QString& t) { QFAIL(qPrintable(t)); };
    d.showMessage = [](const QString&) {};
    return d;
}

} // namespace vgn::testing
