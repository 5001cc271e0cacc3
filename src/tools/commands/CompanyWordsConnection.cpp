// The words' own connection: the same read-only opening as every command that only reads, and
// the same refusal of a database file that is not there.
#include "tools/commands/CompanyWordsConnection.h"

#include "data/SClientDataSet.h"
#include "module/core/DGnPplad.h"
#include "report/model/Report.h"
#include "server/ConnectionParams.h"
#include "tools/commands/CommandLine.h"

#include <QFileInfo>

namespace vgn::tools {

CompanyWordsConnection::CompanyWordsConnection(const QString& database, int company)
    : database_(database), company_(company)
{
}

data::SDCOMConnection& CompanyWordsConnection::connection()
{
    if (connection_.isConnected())
        return connection_;
    server::ConnectionParams params = server::ConnectionParams::fromArgument(database_);
    params.readOnly = true;
    // A missing file would be created empty and every amount would get the fallback words:
    // say so instead.
    if (params.dialect == server::Dialect::SQLite && !QFileInfo::exists(params.database)) {
        const bool defaulted = qEnvironmentVariableIsEmpty("VGNPPLAD_DATABASE") &&
                               qEnvironmentVariableIsEmpty("VGN_DEMO_DB") && database_ == defaultDemoDatabase();
        if (defaulted)
            throw CommandError(missingDefaultDatabase());
        throw CommandError("no database at " + params.database.toStdString() +
                           " (create it with: vgnpplad db init DATABASE --demo)");
    }
    connection_.open(params);
    const int company = company_;
    connection_.currentCompany = [company] { return company; };
    return connection_;
}

void CompanyWordsConnection::serve(module::TDtmGnPplad& handlers, report::Report& report)
{
    report.onUserFunction = [this, &handlers, inner = report.onUserFunction](const QString& name,
                                                                            const QVariantList& params,
                                                                            QVariant& result) {
        if (module::TDtmGnPplad::readsCompanyWords(name) && !handlers.QryTemporal->remoteServer())
            handlers.bindConnection(&connection());
        if (inner)
            inner(name, params, result);
    };
}

} // namespace vgn::tools
