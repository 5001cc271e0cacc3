// "vgnpplad report mail LAYOUT --to ADDRESS --subject TEXT [--text TEXT] [--format F] [--db ...]":
// prepares the layout, exports it (PDF unless --format says otherwise) and sends it as an
// attachment. The server comes from VGN_SMTP_URL (smtp://[user@]host[:port], smtps://...), the
// password from VGN_SMTP_PASSWORD: a password never travels on a command line, where every
// process of the machine could read it. VGN_SMTP_FROM sets the sender.
#include "tools/commands/ReportRun.h"

#include "report/export/MailExporter.h"
#include "report/export/PdfExporter.h"

#include <QProcessEnvironment>
#include <unistd.h>

namespace vgn::tools {

namespace {
const char* usage = "usage: vgnpplad report mail LAYOUT.fr3 --to ADDRESS --subject TEXT [--text TEXT] "
                    "[--format F] [--db DATABASE] [--company N] [--user CODE]";
} // namespace

std::function<void(int, int)> terminalProgress(QTextStream& err)
{
    if (!::isatty(STDERR_FILENO))
        return {};
    return [&err](int done, int total) {
        if (total <= 0)
            return;
        constexpr int width = 30;
        const int filled = int(qint64(width) * std::min(done, total) / total);
        err << '\r' << '[' << QString(filled, QLatin1Char('#')) << QString(width - filled, QLatin1Char(' ')) << "] "
            << done << '/' << total;
        if (done >= total)
            err << '\n';
        err.flush();
    };
}

int reportMailCommand(QStringList args, CommandContext& c)
{
    report::MailMessage message;
    message.to = takeOption(args, QStringLiteral("--to"));
    message.subject = takeOption(args, QStringLiteral("--subject"));
    message.text = takeOption(args, QStringLiteral("--text"));
    const QString format = takeOption(args, QStringLiteral("--format"), QStringLiteral("pdf"));
    if (message.to.isEmpty())
        throw CommandError("report mail needs --to ADDRESS");
    if (message.subject.isEmpty())
        throw CommandError("report mail needs --subject TEXT");
    const QString url = qEnvironmentVariable("VGN_SMTP_URL");
    if (url.isEmpty())
        throw CommandError("report mail needs the mail server in VGN_SMTP_URL (smtp://host[:port])");
    report::SmtpSettings settings = report::SmtpSettings::fromUrl(url);
    if (qEnvironmentVariableIsSet("VGN_SMTP_PASSWORD"))
        settings.password = qEnvironmentVariable("VGN_SMTP_PASSWORD");
    settings.from = qEnvironmentVariable("VGN_SMTP_FROM");
    // Validate the addresses before the (possibly long) preparation.
    report::MailExporter::recipients(message.to);

    LayoutInfo info;
    report::PreparedReport prepared = prepareReportFromArgs(args, usage, &info);
    if (prepared.title.isEmpty())
        prepared.title = info.name; // names the attachment
    report::MailExporter mail(settings);
    mail.setFormat(format);
    mail.onProgress = terminalProgress(c.err);
    mail.configure = [&info](report::Exporter& exporter) {
        if (auto* pdf = dynamic_cast<report::PdfExporter*>(&exporter)) {
            pdf->settings() = info.pdf;
            pdf->settings().applyEnvironment();
        }
    };
    mail.send(prepared, message);
    c.err << "report sent to " << report::MailExporter::recipients(message.to).join(QStringLiteral(", ")) << " ("
          << prepared.pageCount() << (prepared.pageCount() == 1 ? " page" : " pages") << ", " << mail.format()
          << ")\n";
    return 0;
}

} // namespace vgn::tools
