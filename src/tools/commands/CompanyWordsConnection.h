// The database the module's amounts in words read a company's currency words from on the
// command line: its scratch dataset QryTemporal on a read-only connection of its own, opened at
// the first amount a run writes, so a layout that writes none needs no database.
#pragma once

#include "data/SDCOMConnection.h"

#include <QString>

namespace vgn::module {
class TDtmGnPplad;
}
namespace vgn::report {
class Report;
}

namespace vgn::tools {

class CompanyWordsConnection
{
public:
    CompanyWordsConnection(const QString& database, int company);

    // The open connection, opened at the first call. Throws CommandError when the database is
    // missing (a SQLite file that does not exist is not created empty) or does not open.
    data::SDCOMConnection& connection();

    // Has the functions of `report` that write with the company's words bind `handlers` to this
    // connection at the first such call, unless a connection is bound by then. `handlers` and
    // this object must outlive the report's runs.
    void serve(module::TDtmGnPplad& handlers, report::Report& report);

private:
    QString database_;
    int company_;
    data::SDCOMConnection connection_;
};

} // namespace vgn::tools
