// vgnpplad-host: the suite's host for the module. Options choose the login; the password
// comes from the environment or a prompt. --screenshot FILE grabs the window once it is
// drawn; --dump-widgets FILE writes the window's widget tree as JSON once it is shown (and
// again after the last of --cycles N starts); --cycles N starts and unloads the module N
// times (a leak and crash check).
#include "host/HostWindow.h"
#include "host/LoginOptions.h"
#include "host/ModuleLibrary.h"
#include "host/WidgetDump.h"

#include <QApplication>
#include <QFileInfo>
#include <QImage>
#include <QTimer>
#include <cstdio>
#include <stdexcept>

namespace {

QString defaultLibrary(const QString& programDir)
{
    // Installed beside the program's lib folder first, then the library of this build.
    const QString installed = programDir + QStringLiteral("/" VGN_INSTALLED_LIBRARY);
    if (QFileInfo::exists(installed))
        return installed;
    return QStringLiteral(VGN_DEFAULT_LIBRARY);
}

int fail(const QString& text)
{
    std::fprintf(stderr, "vgnpplad-host: %s\n", text.toLocal8Bit().constData());
    return 1;
}

// Writes the tree when a file was asked for; false (with a message) when it cannot be.
bool dumpIfAsked(const QWidget& window, const QString& fileName)
{
    if (fileName.isEmpty())
        return true;
    QString error;
    if (vgn::host::writeWidgetTree(window, fileName, &error))
        return true;
    fail(QStringLiteral("cannot write %1: %2").arg(fileName, error));
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    // Usage first: it needs no display, so --help works where no GUI can start.
    for (int i = 1; i < argc; ++i) {
        const QByteArray a(argv[i]);
        if (a == "--help" || a == "-h") {
            std::printf("%s", vgn::host::LoginOptions::usage().toLocal8Bit().constData());
            return 0;
        }
    }
    QApplication app(argc, argv);
    vgn::host::LoginOptions login;
    try {
        login = vgn::host::LoginOptions::parse(app.arguments());
        login.askPassword();
    } catch (const std::exception& e) {
        return fail(QString::fromUtf8(e.what()));
    }
    if (login.library.isEmpty())
        login.library = defaultLibrary(QCoreApplication::applicationDirPath());

    try {
        vgn::host::ModuleLibrary library(login.library);
        if (login.screenshot.isEmpty() && login.dumpWidgets.isEmpty() && login.cycles == 0 &&
            QGuiApplication::platformName() != QLatin1String("offscreen"))
            library.VOpUsarDialogosQt();

        if (login.cycles > 0) {
            for (int i = 0; i < login.cycles; ++i) {
                vgn::host::HostWindow window(library, login);
                window.start();
                window.show();
                QCoreApplication::processEvents();
                if ((i == 0 || i == login.cycles - 1) && !dumpIfAsked(window, login.dumpWidgets))
                    return 1;
                window.unload();
            }
            std::printf("%d starts and unloads\n", login.cycles);
            return 0;
        }

        vgn::host::HostWindow window(library, login);
        window.start();
        window.show();
        bool dumped = true;
        if (!login.dumpWidgets.isEmpty()) {
            // Once the first paint has laid the window out.
            QTimer::singleShot(300, &window, [&] {
                dumped = dumpIfAsked(window, login.dumpWidgets);
                if (!dumped)
                    QCoreApplication::exit(1);
            });
        }
        if (!login.screenshot.isEmpty()) {
            QTimer::singleShot(700, &window, [&] {
                const QImage image = window.grabImage();
                if (!image.save(login.screenshot))
                    std::fprintf(stderr, "vgnpplad-host: cannot write %s\n", login.screenshot.toLocal8Bit().constData());
                window.close();
                QCoreApplication::exit(image.isNull() ? 1 : 0);
            });
        } else if (login.quitAfterMs >= 0) {
            QTimer::singleShot(login.quitAfterMs, &window, [&] { window.close(); });
        }
        const int rc = app.exec();
        window.unload();
        return dumped ? rc : 1;
    } catch (const std::exception& e) {
        return fail(QString::fromUtf8(e.what()));
    }
}
