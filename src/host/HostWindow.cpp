// The host window. The module runs in this process with this QApplication, so its window
// is found by its handle and reparented into the host's area; a handle that belongs to no
// widget of the process (another toolkit's window) is embedded as a foreign window.
#include "host/HostWindow.h"

#include <QCloseEvent>
#include <QMenuBar>
#include <QResizeEvent>
#include <QWindow>
#include <stdexcept>

namespace vgn::host {

HostWindow::HostWindow(ModuleLibrary& library, const LoginOptions& login) : library_(library), login_(login)
{
    setObjectName(QStringLiteral("HostWindow"));
    setWindowTitle(QStringLiteral("Velmor - GESTIÓN GENERAL"));
    area_ = new QWidget(this);
    area_->setObjectName(QStringLiteral("HostArea"));
    setCentralWidget(area_);
    QMenu* ventana = menuBar()->addMenu(QStringLiteral("&Ventana"));
    ventana->addAction(QStringLiteral("966 x 758"), this, [this] { resize(966, 758 + menuBar()->height()); });
    ventana->addAction(QStringLiteral("1280 x 900"), this, [this] { resize(1280, 900); });
    ventana->addAction(QStringLiteral("800 x 600"), this, [this] { resize(800, 600); });
    ventana->addSeparator();
    ventana->addAction(QStringLiteral("Salir"), this, &QWidget::close);
    resize(966, 758 + menuBar()->sizeHint().height());
}

HostWindow::~HostWindow() { unload(); }

void HostWindow::start()
{
    const auto wide = [](const QString& s) { return reinterpret_cast<const char16_t*>(s.utf16()); };
    const uintptr_t handle = library_.VOpLoadDllW(0, wide(login_.protocolo), wide(login_.alias), wide(login_.servidor),
                                                  wide(login_.usuario), wide(login_.clave), wide(login_.empresa),
                                                  wide(login_.filtro), wide(login_.versionFecha));
    login_.clave.fill(QLatin1Char(' '));
    login_.clave.clear();
    started_ = true; // objects made before a failure still need the unload
    if (handle == 0)
        throw std::runtime_error(library_.lastError().toStdString());
    if (QWidget* form = QWidget::find(static_cast<WId>(handle))) {
        form->setParent(area_, Qt::Widget);
        form->move(0, 0);
        form->show();
        embedded_ = form;
    } else {
        QWindow* foreign = QWindow::fromWinId(static_cast<WId>(handle));
        QWidget* container = QWidget::createWindowContainer(foreign, area_);
        container->show();
        embedded_ = container;
    }
    resizeModule();
}

void HostWindow::unload()
{
    if (!started_)
        return;
    started_ = false;
    library_.VOpUnLoadDll();
}

void HostWindow::resizeModule()
{
    if (!started_ || !area_)
        return;
    library_.CambiarTamano(area_->width(), area_->height());
    if (embedded_ && embedded_->size() != area_->size())
        embedded_->resize(area_->size()); // a foreign window's container
}

void HostWindow::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    resizeModule();
}

void HostWindow::closeEvent(QCloseEvent* event)
{
    unload();
    event->accept();
}

QImage HostWindow::grabImage() { return grab().toImage(); }

} // namespace vgn::host
