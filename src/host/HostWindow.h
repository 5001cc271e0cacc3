// The host's main window: starts the module, embeds the window whose handle the start
// returns, passes its own size on through CambiarTamano, and unloads the module before
// it goes away.
#pragma once

#include "host/LoginOptions.h"
#include "host/ModuleLibrary.h"

#include <QMainWindow>
#include <QPointer>

namespace vgn::host {

class HostWindow : public QMainWindow
{
    Q_OBJECT
public:
    HostWindow(ModuleLibrary& library, const LoginOptions& login);
    ~HostWindow() override;

    // Starts the module and embeds its window; throws with the module's message.
    void start();
    // Unloads the module (once; later calls do nothing).
    void unload();
    bool isStarted() const { return started_; }

    // The host window as it is drawn now.
    QImage grabImage();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void resizeModule();

    ModuleLibrary& library_;
    LoginOptions login_;
    QWidget* area_ = nullptr;
    QPointer<QWidget> embedded_;
    bool started_ = false;
};

} // namespace vgn::host
