// "vgnpplad words monto|numero|deletrear ...": the amount writer (UMontoEscrito) on the
// command line, with the company's currency words read through the same scratch dataset
// the templates' reports use. The result is printed exactly, trailing blanks included.
#include "tools/commands/CommandLine.h"
#include "tools/commands/CompanyWordsConnection.h"

#include "data/SClientDataSet.h"
#include "module/core/MontoSettings.h"
#include "module/core/UMontoEscrito.h"

#include <QLocale>

namespace vgn::tools {
namespace {

constexpr const char* kUsage = "words monto AMOUNT [--filler] [--company N] [--db DATABASE] | "
                               "words numero VALUE [--decimal-separator C] [--company N] [--db DATABASE] | "
                               "words deletrear TEXT SEPARATOR";

double number(const QString& text, const char* what)
{
    bool ok = false;
    // Always the C locale, "1234.56" whatever the user's locale says, and no thousands
    // separators: "1,234" is refused rather than read as 1234.
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    const double v = c.toDouble(text.trimmed(), &ok);
    if (!ok)
        throw CommandError(std::string(what) + " is not a number: '" + text.toStdString() + "'");
    return v;
}

// Takes the option out of `args`, which lets the caller count what is left. The default goes
// through the same check as a typed value. The range is that of the SmallInt parameter the code
// ends up in, so 40000 is refused here; negative codes pass.
int company(QStringList& args)
{
    const QString text = takeOption(args, QStringLiteral("--company"), QStringLiteral("1"));
    bool ok = false;
    const int n = text.toInt(&ok);
    if (!ok || n < -32768 || n > 32767)
        throw CommandError("--company needs a company code (a 16-bit integer), not '" + text.toStdString() +
                           "'");
    return n;
}

// The scratch dataset QryTemporal on a connection of its own, as the data module sets it.
struct Scratch
{
    Scratch(const QString& database, int empresa) : words(database, empresa)
    {
        qry.setProviderName(QStringLiteral("DtsPTemporal"));
        qry.setRemoteServer(&words.connection());
        qry.params().add(QStringLiteral("PSM_COD_EMPR"), data::ParamType::SmallInt).setAsSmallInt(empresa);
    }
    // Members are built in this order and destroyed in reverse: the connection must exist before
    // the constructor hands `qry` its address, and must outlive the dataset that points to it.
    CompanyWordsConnection words;
    data::SClientDataSet qry{nullptr, QStringLiteral("QryTemporal")};
};

// Each verb that has options removes them before counting the rest, so "monto 12.50 --company 2"
// leaves just "12.50", and a mistyped option is caught as a surplus argument. The numbers are
// parsed before a Scratch is built, so bad input is refused before any database work.
int wordsCommand(CommandContext& c)
{
    QStringList args = c.args;
    if (args.isEmpty())
        throw CommandError(std::string("usage: vgnpplad ") + kUsage);
    const QString verb = args.takeFirst();
    QString result;
    if (verb == QLatin1String("monto")) {
        const bool filler = takeFlag(args, QStringLiteral("--filler"));
        const int empresa = company(args);
        const QString db = takeOption(args, QStringLiteral("--db"), defaultDemoDatabase());
        if (args.size() != 1)
            throw CommandError("words monto needs exactly one AMOUNT");
        const double amount = number(args.first(), "AMOUNT");
        Scratch s(db, empresa);
        result = module::MontoEnLetras(empresa, &s.qry, filler, amount);
    } else if (verb == QLatin1String("numero")) {
        const QString sep = takeOption(args, QStringLiteral("--decimal-separator"), QStringLiteral("."));
        if (sep.size() != 1)
            throw CommandError("--decimal-separator needs one character, not '" + sep.toStdString() + "'");
        const int empresa = company(args);
        const QString db = takeOption(args, QStringLiteral("--db"), defaultDemoDatabase());
        if (args.size() != 1)
            throw CommandError("words numero needs exactly one VALUE");
        const double value = number(args.first(), "VALUE");
        Scratch s(db, empresa);
        // The separator is a shared setting, not an argument of NumeroConDecimales, so it must be
        // set before that call. It plays no part in reading VALUE, which needs a point even with
        // "--decimal-separator ,".
        module::MontoSettings::setDecimalSeparator(sep.at(0));
        result = module::NumeroConDecimales(empresa, &s.qry, value);
    } else if (verb == QLatin1String("deletrear")) {
        // This verb takes no options and builds no Scratch: TEXT stays a string and is never
        // parsed as a number, and anything beyond the two arguments is refused.
        if (args.size() != 2)
            throw CommandError("words deletrear needs TEXT and SEPARATOR");
        result = module::DeletrearDigitos(args.at(0), args.at(1));
    } else {
        throw CommandError("unknown words command '" + verb.toStdString() + "'; usage: vgnpplad " + kUsage);
    }
    c.out << result << '\n';
    return 0;
}

// Constructed during static initialization, which ties the name "words" to the handler without a
// call from elsewhere in this file.
CommandRegistration registration("words", kUsage, wordsCommand);

} // namespace
} // namespace vgn::tools
