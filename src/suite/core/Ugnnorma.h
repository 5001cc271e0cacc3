// Login globals of the master-form package. The module's start writes them; the master
// form and the components read them. The password lives only in gStParPas and travels
// from there to the database driver alone.
#pragma once

#include <QString>
#include <QStringList>
#include <memory>

namespace vgn::suite {

extern QString gStProtocolo;
extern QString gStAliasCnx;
extern QString gStParSrv;
extern QString gStParUsu;
extern QString gStParPas;
extern QString gStParEmp;
extern QString gStParHpv;
extern std::unique_ptr<QStringList> gSlParams; // null until a start parses a launch filter
extern QString gStVersionCliente;
extern QString gStFechaCliente;
extern QString gStServerGUID;
extern QString gStServerName;
extern QString gStServerGUIDNet;
extern QString gStServerNameNet;
extern QString gStPublicKeyToken;
extern QString gStCodiUsua; // login user code
extern QString gStNombProg; // program name, set by the screen
extern bool gBoUsuaAudi;

} // namespace vgn::suite
