// Settings of the amount writer. Plain process-wide values: the unit runs on the
// user-interface thread only.
#include "module/core/MontoSettings.h"

namespace vgn::module {
namespace {

QString gIniPath;
qint16 gSeccion = 0;
QChar gDecimalSeparator = QLatin1Char('.');

} // namespace

QString MontoSettings::defaultTextosIniPath()
{
    return QStringLiteral("/opt/Velmor/Version/textos.ini");
}

QString MontoSettings::wordsFilePath()
{
    if (!gIniPath.isEmpty())
        return gIniPath;
    // Read anew whenever no path is set; a variable that is set but empty counts as unset.
    const QString env = qEnvironmentVariable("VGN_TEXTOS_INI");
    if (!env.isEmpty())
        return env;
    return defaultTextosIniPath();
}

void MontoSettings::setTextosIniPath(const QString& path)
{
    // Stored unchecked: when no file exists there, readWordsFile returns early and the words
    // already held stay.
    gIniPath = path;
}

qint16 MontoSettings::seccion()
{
    return gSeccion;
}

void MontoSettings::setSeccion(qint16 seccion)
{
    gSeccion = seccion;
}

QString MontoSettings::seccionName()
{
    if (gSeccion == 1)
        return QStringLiteral("MONTO");
    // The number is not range-checked: 2 gives MONTO2, -1 gives MONTO-1.
    return QStringLiteral("MONTO") + QString::number(gSeccion);
}

QChar MontoSettings::decimalSeparator()
{
    return gDecimalSeparator;
}

// NumeroConDecimales writes PUNTO for a point and COMA for a comma; other separators leave just a
// blank between the two parts.
void MontoSettings::setDecimalSeparator(QChar separator)
{
    gDecimalSeparator = separator;
}

} // namespace vgn::module
