// Login values for the host.
#include "host/LoginOptions.h"

#include <QDate>
#include <cstdio>
#include <iostream>
#include <stdexcept>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace vgn::host {
namespace {

// Settles the login values in layers: the struct's defaults, then the environment, then the
// command-line options, and last a fallback for a user or company still empty. Bad input ends
// parse with a runtime_error whose text can be shown as it is. askPassword has to run after parse,
// because the protocol decides whether it prompts and the prompt names the user.
QString env(const char* name) { return qEnvironmentVariable(name); }

} // namespace

QString LoginOptions::usage()
{
    return QStringLiteral(
        "usage: vgnpplad-host [--protocol SQLITE|PGSQL] [--alias DATABASE] [--server HOST[:PORT]] [--user USER]\n"
        "                     [--company N] [--filter TEXT] [--version 'VERSION;DATE'] [--library PATH]\n"
        "                     [--screenshot FILE] [--dump-widgets FILE] [--cycles N] [--quit-after MS]\n"
        "The password comes from VGNPPLAD_PASSWORD or a prompt, never from the command line.\n"
        "Defaults come from VGNPPLAD_PROTOCOL, VGNPPLAD_ALIAS, VGNPPLAD_SERVER, VGNPPLAD_USER, VGNPPLAD_COMPANY.");
}

LoginOptions LoginOptions::parse(const QStringList& arguments)
{
    LoginOptions o;
    o.library = env("VGNPPLAD_LIBRARY");
    // Assigned only when not empty, so that the struct's SQLITE survives; the other values start
    // out empty and lose nothing.
    if (!env("VGNPPLAD_PROTOCOL").isEmpty())
        o.protocolo = env("VGNPPLAD_PROTOCOL");
    o.alias = env("VGNPPLAD_ALIAS");
    o.servidor = env("VGNPPLAD_SERVER");
    o.usuario = env("VGNPPLAD_USER");
    o.empresa = env("VGNPPLAD_COMPANY");
    o.versionFecha = QStringLiteral("26.0;") + QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
    QStringList args = arguments.mid(1);
    while (!args.isEmpty()) {
        const QString a = args.takeFirst();
        if (a == QLatin1String("--help") || a == QLatin1String("-h"))
            throw std::runtime_error(usage().toStdString());
        // Matched by prefix and before a value is required, so --password, --password=x and
        // --clave x all end here; the message does not repeat what was typed.
        if (a.startsWith(QLatin1String("--password")) || a.startsWith(QLatin1String("--clave")))
            throw std::runtime_error("the password is not taken from the command line: set VGNPPLAD_PASSWORD or "
                                     "answer the prompt");
        if (args.isEmpty())
            throw std::runtime_error(("option " + a + " needs a value\n" + usage()).toStdString());
        const QString v = args.takeFirst();
        // Upper-cased because askPassword compares with PGSQL exactly: --protocol pgsql must still
        // lead to the prompt.
        if (a == QLatin1String("--protocol")) o.protocolo = v.toUpper();
        else if (a == QLatin1String("--alias")) o.alias = v;
        else if (a == QLatin1String("--server")) o.servidor = v;
        else if (a == QLatin1String("--user")) o.usuario = v;
        else if (a == QLatin1String("--company")) o.empresa = v;
        else if (a == QLatin1String("--filter")) o.filtro = v;
        else if (a == QLatin1String("--version")) o.versionFecha = v;
        else if (a == QLatin1String("--library")) o.library = v;
        else if (a == QLatin1String("--screenshot")) o.screenshot = v;
        else if (a == QLatin1String("--dump-widgets")) o.dumpWidgets = v;
        else if (a == QLatin1String("--cycles")) o.cycles = v.toInt();
        else if (a == QLatin1String("--quit-after")) o.quitAfterMs = v.toInt();
        else throw std::runtime_error(("unknown option " + a + "\n" + usage()).toStdString());
    }
    if (o.alias.isEmpty())
        throw std::runtime_error(("no database: give --alias or VGNPPLAD_ALIAS\n" + usage()).toStdString());
    // Cut to eight characters, then upper-cased: administrator becomes ADMINIST. ADMIN stands in
    // when USER is not set.
    if (o.usuario.isEmpty())
        o.usuario = qEnvironmentVariable("USER", QStringLiteral("ADMIN")).left(8).toUpper();
    if (o.empresa.isEmpty())
        o.empresa = QStringLiteral("1");
    return o;
}

void LoginOptions::askPassword()
{
    if (!clave.isEmpty())
        return;
    // Being set is what counts: an empty variable gives an empty password without a prompt.
    if (qEnvironmentVariableIsSet("VGNPPLAD_PASSWORD")) {
        clave = env("VGNPPLAD_PASSWORD");
        return;
    }
    if (protocolo != QLatin1String("PGSQL"))
        return; // an SQLite file has no password
    std::fprintf(stderr, "Clave de %s: ", usuario.toLocal8Bit().constData());
    std::fflush(stderr);
    termios saved{};
    // Piped input has no echo to switch off, so its line is read without touching terminal
    // settings.
    const bool tty = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &saved) == 0;
    if (tty) {
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        // TCSAFLUSH also discards input not yet read, so keys pressed before this point stay out
        // of the password.
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    std::string line;
    std::getline(std::cin, line);
    if (tty) {
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        // The user's Enter was not echoed, so the line is ended here.
        std::fprintf(stderr, "\n");
    }
    clave = QString::fromLocal8Bit(line.c_str());
}

} // namespace vgn::host
