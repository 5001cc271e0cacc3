/*
 * Defines the storage behind the login globals; the strings start empty, the parameter list starts
 * as a null pointer and the audit flag starts false.
 */
#include "suite/core/Ugnnorma.h"

namespace vgn::suite {

QString gStProtocolo;
QString gStAliasCnx;
QString gStParSrv;
QString gStParUsu;
QString gStParPas;
QString gStParEmp;
QString gStParHpv;
std::unique_ptr<QStringList> gSlParams;
QString gStVersionCliente;
QString gStFechaCliente;
QString gStServerGUID;
QString gStServerName;
QString gStServerGUIDNet;
QString gStServerNameNet;
QString gStPublicKeyToken;
QString gStCodiUsua;
QString gStNombProg;
bool gBoUsuaAudi = false;

} // namespace vgn::suite
