// The widget tree of a window as JSON, for tests and for people diagnosing a screen: for
// each widget its objectName, class, visible and enabled flags, geometry (pixels, in its
// parent) and, where it has one, its text, check state or current value.
#pragma once

#include <QJsonObject>
#include <QString>

class QWidget;

namespace vgn::host {

QJsonObject dumpWidgetTree(const QWidget& root);
// Writes the tree of `root` to `fileName`; false (with the reason in `error`) when the
// file cannot be written.
bool writeWidgetTree(const QWidget& root, const QString& fileName, QString* error = nullptr);

} // namespace vgn::host
