// Settings of the amount writer (UMontoEscrito): where the fallback file of currency
// words lives, which of its sections is read, and the decimal separator of the general
// number format. They are process-wide, like the rest of the unit's state.
#pragma once

#include <QChar>
#include <QString>

namespace vgn::module {

class MontoSettings
{
public:
    // The fallback file of currency words. In order: the path given to
    // setTextosIniPath, the environment variable VGN_TEXTOS_INI, then
    // /opt/Velmor/Version/textos.ini (the suite's installation folder on this platform).
    static QString wordsFilePath();
    // An empty path returns to the environment or the default.
    static void setTextosIniPath(const QString& path);
    static QString defaultTextosIniPath();

    // The section number of the fallback file: 1 reads section "MONTO", any other value
    // "MONTO" followed by the number ("MONTO0" while nothing changes it).
    static qint16 seccion();
    static void setSeccion(qint16 seccion);
    static QString seccionName();

    // The decimal separator the general number format writes ("." unless changed).
    static QChar decimalSeparator();
    static void setDecimalSeparator(QChar separator);
};

} // namespace vgn::module
