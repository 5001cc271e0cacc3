// "vgnpplad qbe-sql --db DATABASE --company N (--template CODE | --opci C1,C2,...)" prints
// the statement that query generation shows in memoSql for those field rows, byte for
// byte (CR LF line breaks, the joining blanks), read through the same providers.
#include "tools/commands/CommandLine.h"

#include "data/SClientDataSet.h"
#include "data/SDCOMConnection.h"
#include "module/core/DGnRelac.h"
#include "module/core/QueryGeneration.h"
#include "server/ConnectionParams.h"

#include <QFileInfo>

namespace vgn::tools {
namespace {

// Holds no program name: the error messages put "vgnpplad " before it, and the registration passes
// it as it stands.
const char* const kUsage = "qbe-sql --db DATABASE --company N (--template CODE | --opci C1,C2,...)";

// Parses into 64 bits so that a value just past the int range, such as 2147483648, still parses
// and is refused by the range check. The final cast loses nothing as long as callers pass bounds
// that fit an int.
int toInteger(const QString& text, const char* what, qint64 min, qint64 max)
{
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    if (!ok || v < min || v > max)
        throw CommandError(std::string(what) + " must be a whole number from " + std::to_string(min) + " to "
                           + std::to_string(max) + ", not '" + text.toStdString() + "'");
    return static_cast<int>(v);
}

// The field rows of a template, in the order the template screen lists them.
QList<qint32> templateFields(data::SDCOMConnection& connection, int company, int code)
{
    data::SClientDataSet tpl(nullptr, QStringLiteral("QryGnPplad"));
    tpl.setProviderName(QStringLiteral("DtsPGnPplad"));
    tpl.setRemoteServer(&connection);
    tpl.open();
    // Checked first because a missing template would otherwise look the same as one without field
    // rows.
    if (!tpl.locate(QStringLiteral("COD_EMPR;COD_PPLA"), QVariantList{company, code}))
        throw CommandError("company " + std::to_string(company) + " has no template " + std::to_string(code));

    data::SClientDataSet rows(nullptr, QStringLiteral("QryGnDplad"));
    rows.setProviderName(QStringLiteral("DtsPGnDplad"));
    rows.setRemoteServer(&connection);
    // Both parameters must be set before open(), which runs the query with them.
    rows.params().add(QStringLiteral("PSM_COD_EMPR"), data::ParamType::SmallInt).setAsSmallInt(company);
    rows.params().add(QStringLiteral("PIN_COD_PPLA"), data::ParamType::Integer).setAsInteger(code);
    rows.open();
    QList<qint32> codes;
    for (rows.first(); !rows.eof(); rows.next())
        codes << rows.fieldByName(QStringLiteral("COD_OPCI")).asInteger();
    return codes;
}

int qbeSqlCommand(CommandContext& c)
{
    QStringList args = c.args;
    const QString db = takeOption(args, QStringLiteral("--db"));
    const QString companyText = takeOption(args, QStringLiteral("--company"));
    const QString templateText = takeOption(args, QStringLiteral("--template"));
    const QString opciText = takeOption(args, QStringLiteral("--opci"));
    if (!args.isEmpty())
        throw CommandError("unexpected argument '" + args.first().toStdString() + "'; usage: vgnpplad " + kUsage);
    // The two isEmpty() results are equal when both options are given or both are missing, so this
    // demands exactly one of --template and --opci.
    if (db.isEmpty() || companyText.isEmpty() || templateText.isEmpty() == opciText.isEmpty())
        throw CommandError(std::string("usage: vgnpplad ") + kUsage);
    // The bounds are those of a 16-bit integer, as templateFields passes the company on as a
    // SmallInt parameter.
    const int company = toInteger(companyText, "--company", -32768, 32767);

    server::ConnectionParams params = server::ConnectionParams::fromArgument(db);
    // Must be set before open() receives the parameters.
    params.readOnly = true;
    if (params.dialect == server::Dialect::SQLite && !QFileInfo::exists(params.database))
        throw CommandError("no database at " + params.database.toStdString());
    // Declared before relac, so it is destroyed after the dataset that keeps a pointer to it.
    data::SDCOMConnection connection;
    connection.open(params);
    connection.currentCompany = [company] { return company; };

    QList<qint32> codes;
    if (!templateText.isEmpty()) {
        codes = templateFields(connection, company,
                               toInteger(templateText, "--template", INT32_MIN, INT32_MAX));
    } else {
        // Empty parts are kept by split, so "3,,5" fails in toInteger instead of losing a code.
        // Order and duplicates pass through unchanged, and blanks around a number are trimmed.
        for (const QString& part : opciText.split(QLatin1Char(',')))
            codes << toInteger(part, "--opci", INT32_MIN, INT32_MAX);
    }

    module::TDtmGnRelac relac;
    relac.QryConsGnRelac->setRemoteServer(&connection);
    const QString text = module::QueryGeneration::sqlText(*relac.QryConsGnRelac, codes);
    if (text.isEmpty())
        throw CommandError(module::QueryGeneration::kSinSentencia.toStdString());
    // No line break is added, since the output must match the statement exactly.
    c.out << text;
    c.out.flush();
    return 0;
}

CommandRegistration registration("qbe-sql", kUsage, qbeSqlCommand);

} // namespace
} // namespace vgn::tools
