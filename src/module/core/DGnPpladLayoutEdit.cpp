// Editing a template's layout: the starting layout for a template without one, the offer to
// migrate old ADO queries of a stored layout to the suite's report query (with a backup file
// first), the designer, and the result put back into PLA_PPLA. The stored layout is text
// (.fr3); the migration reads it byte for byte as Latin-1 so that no byte changes except those
// the three rewrites touch.
#include "module/core/DGnPplad.h"

#include "base/Error.h"
#include "data/DataError.h"
#include "data/Field.h"
#include "data/SClientDataSet.h"
#include "module/core/ScreenControls.h"
#include "report/model/Report.h"
#include "report/xml/LayoutReader.h"
#include "report/xml/LayoutWriter.h"
#include "suite/core/ApplicationObject.h"
#include "suite/core/ClientDataSetReportAdapter.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

namespace vgn::module {

namespace {

const QString kNotPrepared =
    QStringLiteral("La consulta debe ser preparada antes de crear y/o modificar el diseño del reporte.");

// The lines of a layout text, as a string list reads them (CR LF, LF or CR ends a line).
QStringList toLines(const QString& text)
{
    static const QRegularExpression breaks(QStringLiteral("\r\n|\n|\r"));
    QStringList lines = text.split(breaks);
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// A string list's whole text: every line followed by CR LF.
QString joinLines(const QStringList& lines)
{
    QString text;
    for (const QString& line : lines)
        text += line + QStringLiteral("\r\n");
    return text;
}

// Why `name` cannot be one file or folder name inside another folder; empty when it can.
QString fileNameProblem(const QString& name)
{
    if (name.isEmpty())
        return QStringLiteral("está vacío");
    if (name == QLatin1String(".") || name == QLatin1String("..") || name.contains(QLatin1String("..")))
        return QStringLiteral("contiene una referencia a la carpeta superior (..)");
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\'))
            return QStringLiteral("contiene un separador de carpetas (%1)").arg(c);
        if (c.unicode() < 0x20 || QStringLiteral("<>:\"|?*").contains(c))
            return QStringLiteral("contiene un carácter no permitido en nombres de archivo (%1)")
                .arg(c.unicode() < 0x20 ? QStringLiteral("código %1").arg(c.unicode()) : QString(c));
    }
    return {};
}

} // namespace

QString TDtmGnPplad::backupFolder() const
{
    const QString user = loginUser();
    if (const QString problem = fileNameProblem(user); !problem.isEmpty())
        throw Error(QStringLiteral("El código de usuario \"%1\" no sirve como nombre de carpeta: %2.").arg(user, problem));
    QString profile = qEnvironmentVariable("USERPROFILE");
    if (profile.isEmpty())
        profile = QDir::homePath();
    profile = QDir::toNativeSeparators(profile);
    const QChar sep = QDir::separator();
    if (!profile.endsWith(sep))
        profile += sep;
    return profile + QStringLiteral("Desktop") + sep + user + sep + QStringLiteral("Plantillas Reporteador") + sep;
}

QString TDtmGnPplad::backupFileName(const QString& folder, const QString& nomPpla)
{
    if (const QString problem = fileNameProblem(nomPpla); !problem.isEmpty())
        throw Error(QStringLiteral("El nombre de la plantilla \"%1\" no sirve como nombre del archivo de copia de "
                                   "seguridad: %2.")
                        .arg(nomPpla, problem));
    return folder + nomPpla + QStringLiteral(".fr3");
}

void TDtmGnPplad::attachDesignQuery(bool attach)
{
    frxDBDtsDQBE->setEnabled(attach);
    if (attach)
        frxRptDesign->dataSets().add(frxDBDtsDQBE);
    else if (frxRptDesign->dataSets().contains(frxDBDtsDQBE))
        frxRptDesign->dataSets().remove(QStringLiteral("frxDBDtsDQBE"));
}

void TDtmGnPplad::EditarPlantilla()
{
    data::SClientDataSet& t = *QryGnPplad;
    data::Field& layoutField = t.fieldByName(QStringLiteral("PLA_PPLA"));
    const bool usesDesignedQuery = t.fieldByName(QStringLiteral("USA_DQBE")).asString() == QLatin1String("S");
    const auto requirePreparedQuery = [&] {
        if (QryDQBE->isActive())
            return;
        if (screen_) {
            screen_->activateQueryDesignTab();
            screen_->activateFieldsPage();
        }
        throw data::DataError(kNotPrepared);
    };
    suite::ApplicationObject& app = suite::ApplicationObject::instance();
    const report::LayoutWriter writer;
    const report::LayoutReader reader;

    QByteArray result;
    if (layoutField.isNull()) {
        reader.read(writer.write(*frxRptInicial), *frxRptDesign);
        if (usesDesignedQuery) {
            requirePreparedQuery();
            attachDesignQuery(true);
        } else {
            attachDesignQuery(false);
        }
        // A failure in the designer leaves the row as it was.
        app.dialogs().designReport(*frxRptDesign, frxDesigner);
        result = writer.write(*frxRptDesign);
    } else {
        QByteArray source = layoutField.asBytes();
        QStringList lines = toLines(QString::fromLatin1(source));
        QString text = joinLines(lines);
        static const QRegularExpression adoQuery(QStringLiteral("TfrxADOQuery"),
                                                 QRegularExpression::CaseInsensitiveOption);
        if (adoQuery.match(text).hasMatch()) {
            const QString folder = backupFolder();
            suite::ShownMessage question;
            question.caption = app.title();
            question.text = QStringLiteral("Desea migrar las consultas ADO actuales al nuevo componente de consultas "
                                           "BrenloWorks?.\r\nSe realizará una copia de seguridad de la plantilla "
                                           "actual en: \r\n") +
                            folder;
            question.icon = suite::MessageIcon::Question;
            question.buttons = suite::MessageButtons::YesNo;
            if (app.dialogs().message(question) == suite::Answer::Yes) {
                // The name is checked before the folder is made, so a refused name writes nothing.
                const QString backup = backupFileName(folder, t.fieldByName(QStringLiteral("NOM_PPLA")).asString());
                if (!QDir().mkpath(folder))
                    throw Error(QStringLiteral("No se pudo crear la carpeta %1").arg(folder));
                QSaveFile file(backup);
                // Flushed first: QSaveFile's commit does not see a buffer that fails to reach the disk.
                if (!file.open(QIODevice::WriteOnly) || file.write(text.toLatin1()) != text.size() || !file.flush()
                    || !file.commit())
                    throw Error(QStringLiteral("No se pudo escribir la copia de seguridad %1").arg(backup),
                                file.errorString());
                lines = toLines(migrateLayoutText(text));
                source = joinLines(lines).toLatin1();
            }
        }
        if (usesDesignedQuery) {
            requirePreparedQuery();
            attachDesignQuery(true);
        } else {
            // The stored layout's own dataset list decides; another template's query result
            // is not offered to this one.
            attachDesignQuery(false);
        }
        reader.read(source, *frxRptDesign);
        // Loading replaces the dataset list; the query result is offered to this layout again.
        if (usesDesignedQuery)
            attachDesignQuery(true);
        try {
            app.dialogs().designReport(*frxRptDesign, frxDesigner);
        } catch (const std::exception&) {
            // The layout is kept as the designer left it.
        }
        result = writer.write(*frxRptDesign);
    }

    if (!t.isEditing())
        t.edit();
    layoutField.setValue(result);
}

QString TDtmGnPplad::migrateLayoutText(const QString& layout)
{
    static const QRegularExpression commandTimeout(QStringLiteral("\\bCommandTimeout\\b\\s*?=\\s*?\"\\d+\""),
                                                   QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression lockType(QStringLiteral("\\bLockType\\b\\s*?=\\s*?\"\\w+\""),
                                             QRegularExpression::CaseInsensitiveOption);
    QString text = layout;
    text.replace(QLatin1String("TfrxADOQuery"), QLatin1String("TBwFrxDataSet"), Qt::CaseSensitive);
    text.remove(commandTimeout);
    text.remove(lockType);
    return text;
}

} // namespace vgn::module
