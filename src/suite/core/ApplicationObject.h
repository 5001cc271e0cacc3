// The suite's application object: the tag that holds the current company code, the
// title, processing of pending events and the dialog door. It wraps whichever Qt
// application the process has and never creates one of its own.
#pragma once

#include "suite/core/DialogService.h"

#include <QString>
#include <memory>

namespace vgn::suite {

class ApplicationObject
{
public:
    static ApplicationObject& instance();

    // The current company code (COD_EMPR) in force; read at the moment of use.
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }

    QString title() const { return title_; }
    void setTitle(const QString& title) { title_ = title; }

    // Lets pending events run once (repaints, queued input).
    void processMessages();

    DialogService& dialogs();
    // Replaces the dialog door; the previous one is returned to the caller.
    std::unique_ptr<DialogService> setDialogs(std::unique_ptr<DialogService> dialogs);

    // Shows an error of a failed user action through the dialog door, titled with the title.
    void showException(const QString& text);

private:
    ApplicationObject();
    int tag_ = 0;
    QString title_;
    std::unique_ptr<DialogService> dialogs_;
};

} // namespace vgn::suite
