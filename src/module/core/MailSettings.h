// The mail server the module's report previews send e-mail through. Server and port come from
// VGN_SMTP_URL, as on the command line, else from the module's settings file; the login user
// and the sender from the settings; the password only from the environment (VGN_SMTP_PASSWORD),
// so it is never stored in a file, logged or shown.
#pragma once

#include "report/export/MailExporter.h"

class QSettings;

namespace vgn::module {

class MailSettings
{
public:
    // Keys of the settings file (group "mail"): server as "smtp://host[:port]", "smtps://..." or
    // "host[:port]"; user, the login (empty: none); from, the sender address.
    static constexpr const char* serverKey = "mail/server";
    static constexpr const char* userKey = "mail/user";
    static constexpr const char* fromKey = "mail/from";

    // The module's settings file: Velmor/VGnPplad.ini in the user's configuration folder.
    static QString settingsFilePath();

    // The server from the environment and the module's settings file. Throws vgn::Error when
    // no server is set, the value is not a mail server, or a stored value holds a password.
    static report::SmtpSettings smtp();
    static report::SmtpSettings smtp(const QSettings& settings);
};

} // namespace vgn::module
