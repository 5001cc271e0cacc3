// A password in the settings file would be a secret stored in clear: such a value is refused
// rather than used, with the way to give the password instead.
#include "module/core/MailSettings.h"

#include "base/Error.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

namespace vgn::module {

// Only composes the path; the file need not exist.
QString MailSettings::settingsFilePath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("Velmor/VGnPplad.ini"));
}

// A missing file reads as empty settings, so the environment alone can be enough.
report::SmtpSettings MailSettings::smtp()
{
    const QSettings settings(settingsFilePath(), QSettings::IniFormat);
    return smtp(settings);
}

report::SmtpSettings MailSettings::smtp(const QSettings& settings)
{
    // Trimmed, so a blank variable counts as unset and the stored address is used.
    const QString fromEnvironment = qEnvironmentVariable("VGN_SMTP_URL").trimmed();
    const QString stored = settings.value(QLatin1String(serverKey)).toString().trimmed();
    const QString url = fromEnvironment.isEmpty() ? stored : fromEnvironment;
    if (url.isEmpty())
        throw Error(QStringLiteral("No mail server is set: give it in VGN_SMTP_URL or as \"server\" in the [mail] "
                                   "group of %1")
                        .arg(QDir::toNativeSeparators(settings.fileName())));
    report::SmtpSettings smtp = report::SmtpSettings::fromUrl(url);
    // Applies only to an address from the file; one from the environment may carry its password.
    // It comes before VGN_SMTP_PASSWORD is read, so setting that variable does not lift the
    // refusal.
    if (!smtp.password.isEmpty() && fromEnvironment.isEmpty())
        throw Error(QStringLiteral("The mail server setting of %1 holds a password; remove it and give the "
                                   "password in VGN_SMTP_PASSWORD")
                        .arg(QDir::toNativeSeparators(settings.fileName())));
    // A user name inside the address wins over the separate setting.
    const QString user = settings.value(QLatin1String(userKey)).toString().trimmed();
    if (!user.isEmpty() && smtp.user.isEmpty())
        smtp.user = user;
    smtp.from = qEnvironmentVariable("VGN_SMTP_FROM").trimmed();
    if (smtp.from.isEmpty())
        smtp.from = settings.value(QLatin1String(fromKey)).toString().trimmed();
    // Tests for set, not for non-empty: an empty variable clears a password from the address. The
    // value is not trimmed, as blanks may belong to it.
    if (qEnvironmentVariableIsSet("VGN_SMTP_PASSWORD"))
        smtp.password = qEnvironmentVariable("VGN_SMTP_PASSWORD");
    return smtp;
}

} // namespace vgn::module
