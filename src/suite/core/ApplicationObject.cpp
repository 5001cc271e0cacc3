/*
 * Holds the process-wide application object, created on first use, and passes errors to a
 * replaceable dialog service, which is a scripted one until another is set.
 */
#include "suite/core/ApplicationObject.h"

#include <QCoreApplication>

namespace vgn::suite {

ApplicationObject& ApplicationObject::instance()
{
    static ApplicationObject app;
    return app;
}

ApplicationObject::ApplicationObject()
    : title_(QStringLiteral("Velmor")), dialogs_(std::make_unique<ScriptedDialogService>())
{
}

void ApplicationObject::processMessages()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

DialogService& ApplicationObject::dialogs() { return *dialogs_; }

std::unique_ptr<DialogService> ApplicationObject::setDialogs(std::unique_ptr<DialogService> dialogs)
{
    std::unique_ptr<DialogService> old = std::move(dialogs_);
    // A null argument installs a fresh scripted service, so dialogs_ is never left null and
    // dialogs() can dereference it.
    dialogs_ = dialogs ? std::move(dialogs) : std::make_unique<ScriptedDialogService>();
    return old;
}

void ApplicationObject::showException(const QString& text) { dialogs_->showError(title_, text); }

} // namespace vgn::suite
