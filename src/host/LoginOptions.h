// The host's login values: from options, the environment (VGNPPLAD_*) or a prompt. The
// password is never taken from the command line: VGNPPLAD_PASSWORD, or a prompt without
// echo when the protocol needs one.
#pragma once

#include <QString>
#include <QStringList>

namespace vgn::host {

struct LoginOptions
{
    QString library;
    QString protocolo = QStringLiteral("SQLITE");
    QString alias;
    QString servidor;
    QString usuario;
    QString clave;
    QString empresa;
    QString filtro;
    QString versionFecha;
    QString screenshot; // grab the window into this file and quit
    QString dumpWidgets; // write the window's widget tree as JSON into this file once shown
    int cycles = 0;     // start and unload this many times, then quit
    int quitAfterMs = -1;

    // Reads the options and the environment; throws std::runtime_error with the message.
    static LoginOptions parse(const QStringList& arguments);
    // Fills the password from the environment or a prompt when still missing.
    void askPassword();
    static QString usage();
};

} // namespace vgn::host
