// UMontoEscrito: the loader of the company's currency words and the writers of whole
// numbers, amounts and numbers with decimals. Number words are ASCII and built in a
// fixed character buffer from the value's digits (integer arithmetic, no text parsing),
// so converting costs a few hundred nanoseconds; only the currency words are QStrings.
#include "module/UMontoEscrito.h"

#include "data/Field.h"
#include "data/SClientDataSet.h"
#include "module/MontoError.h"
#include "module/MontoSettings.h"

#include <QFileInfo>
#include <QSettings>
#include <QStringList>

#include <charconv>
#include <cmath>
#include <string_view>

namespace vgn::module {
namespace {

// The unit's currency words, kept between calls: a failed load with no fallback file
// leaves what the previous load (or this one, before it failed) assigned.
MontoTextos gTextos;

constexpr qint64 kLimite = 1'000'000'000'000'000; // 10^15: the integer parts written in words

// The word table, by digit 1 to 9. The hundreds word of 1 is never used: a hundreds
// digit 1 gives "CIEN " or "CIENTO  ".
constexpr std::string_view kUnidad[10] = {"",      "UN",   "DOS",   "TRES", "CUATRO",
                                          "CINCO", "SEIS", "SIETE", "OCHO", "NUEVE"};
constexpr std::string_view kDecena[10] = {"",          "DIEZ",    "VEINTE",  "TREINTA", "CUARENTA",
                                          "CINCUENTA", "SESENTA", "SETENTA", "OCHENTA", "NOVENTA"};
constexpr std::string_view kCentena[10] = {
    "",           "CIEN",        "DOSCIENTOS",  "TRESCIENTOS", "CUATROCIENTOS",
    "QUINIENTOS", "SEISCIENTOS", "SETECIENTOS", "OCHOCIENTOS", "NOVECIENTOS"};
constexpr std::string_view kOnceADiecinueve[9] = {
    "ONCE", "DOCE", "TRECE", "CATORCE", "QUINCE", "DIECISEIS", "DIECISIETE", "DIECIOCHO", "DIECINUEVE"};

// Words of a number, ASCII. The longest 15-digit number takes well under 256 characters.
class Palabras
{
public:
    void add(std::string_view s)
    {
        std::char_traits<char>::copy(buf_ + len_, s.data(), s.size());
        len_ += static_cast<int>(s.size());
    }
    void add(char c) { buf_[len_++] = c; }
    QLatin1String text() const { return QLatin1String(buf_, len_); }
    int size() const { return len_; }

    // One group of three digits, 0 to 999.
    void grupo(int g)
    {
        const int h = g / 100;
        const int tu = g % 100;
        const int t = tu / 10;
        const int u = tu % 10;
        if (h == 1) {
            add(tu == 0 ? std::string_view("CIEN ") : std::string_view("CIENTO  "));
        } else if (h > 1) {
            add(kCentena[h]);
            add(' ');
        }
        if (tu == 0)
            return;
        if (tu < 10) {
            add(kUnidad[u]);
        } else if (tu == 10) {
            add("DIEZ");
        } else if (tu < 20) {
            add(kOnceADiecinueve[tu - 11]);
        } else if (u == 0) {
            add(kDecena[t]);
        } else if (t == 2) {
            add("VEINTI");
            add(kUnidad[u]);
        } else {
            add(kDecena[t]);
            add(" Y ");
            add(kUnidad[u]);
        }
        add(' ');
    }

    // A whole number 0 <= n < 10^15, by groups of three digits from the right.
    void entero(qint64 n)
    {
        const int b = static_cast<int>(n / 1'000'000'000'000);
        const int k = static_cast<int>(n / 1'000'000'000 % 1000);
        const int m = static_cast<int>(n / 1'000'000 % 1000);
        const int t = static_cast<int>(n / 1000 % 1000);
        const int u = static_cast<int>(n % 1000);
        if (b > 0) {
            grupo(b);
            add(b == 1 ? std::string_view("BILLON ") : std::string_view("BILLONES "));
        }
        if (k > 0) {
            grupo(k);
            add("MIL ");
        }
        if (m > 0 || k > 0) {
            grupo(m);
            add(m == 1 && k == 0 ? std::string_view("MILLON ") : std::string_view("MILLONES "));
        }
        if (t > 0) {
            grupo(t);
            add("MIL ");
        }
        grupo(u);
        // "UN MILLON DE PESOS": the scale word then stands right before the currency word.
        if (n >= 1'000'000 && t == 0 && u == 0)
            add("DE ");
    }

private:
    char buf_[256];
    int len_ = 0;
};

QString textoValor(long double valor)
{
    return QString::number(static_cast<double>(valor), 'g', 17);
}

// NaN and infinities have no words; callers check before splitting the value.
void exigirFinito(long double valor)
{
    if (std::isnan(valor))
        throw MontoError(QStringLiteral("El valor no es un número: no se puede escribir en letras"));
    if (std::isinf(valor))
        throw MontoError(QStringLiteral("El valor %1 es infinito: no se puede escribir en letras")
                             .arg(valor < 0 ? QStringLiteral("-INF") : QStringLiteral("INF")));
}

[[noreturn]] void fueraDeRango(long double valor)
{
    throw MontoError(
        QStringLiteral("El valor %1 no se puede escribir en letras: la parte entera debe ser menor "
                       "que 1000000000000000 (15 cifras)")
            .arg(textoValor(valor)));
}

// One currency word from the company row: the default first, then the column's text
// unless it is null (also when the company has no row). An empty text is a word.
void leerPalabra(const data::SClientDataSet& ds, const char* columna, const QString& porDefecto,
                 QString& palabra)
{
    palabra = porDefecto;
    const data::Field* f = ds.findField(QLatin1String(columna));
    if (!f)
        throw MontoError(QStringLiteral("Campo No Asignado"));
    if (!f->isNull())
        palabra = f->asString();
}

// Section and keys are looked up ignoring letter case, as the suite's Windows
// initialisation files are read.
QString claveSinCaso(const QStringList& claves, const QString& clave)
{
    for (const QString& c : claves)
        if (c.compare(clave, Qt::CaseInsensitive) == 0)
            return c;
    return QString();
}

QString leerClave(const QSettings& ini, const QStringList& claves, const char* clave,
                  const QString& porDefecto)
{
    const QString real = claveSinCaso(claves, QLatin1String(clave));
    if (real.isEmpty())
        return porDefecto;
    const QVariant v = ini.value(real);
    // An unquoted value with commas comes back as a list; give the text back.
    if (v.userType() == QMetaType::QStringList)
        return v.toStringList().join(QStringLiteral(", "));
    return v.toString();
}

void leerArchivoTextos()
{
    const QString path = MontoSettings::textosIniPath();
    if (!QFileInfo::exists(path))
        return;
    QSettings ini(path, QSettings::IniFormat);
    const MontoTextos d = MontoTextos::porDefecto();
    const QString seccion = claveSinCaso(ini.childGroups(), MontoSettings::seccionName());
    QStringList claves;
    if (!seccion.isEmpty()) {
        ini.beginGroup(seccion);
        claves = ini.childKeys();
    }
    gTextos.unidad = leerClave(ini, claves, "unidad", d.unidad);
    gTextos.unidades = leerClave(ini, claves, "unidades", d.unidades);
    gTextos.centavos = leerClave(ini, claves, "Centavos", d.centavos);
    gTextos.terminal = leerClave(ini, claves, "terminal", d.terminal);
    gTextos.formatoCentavo = leerClave(ini, claves, "formato_centavo", d.formatoCentavo);
}

// The cents after "CON ", by the cents format: in words for exactly "$U", as digits in
// place of the first capital U, or as digits followed by a blank.
void escribirCentavos(QString& r, const MontoTextos& textos, int c)
{
    r += QLatin1String("CON ");
    if (textos.formatoCentavo == QLatin1String("$U")) {
        Palabras p;
        p.grupo(c);
        r += p.text();
        r += textos.centavos;
        r += QLatin1Char(' ');
        return;
    }
    const QString digitos = QString::number(c);
    const qsizetype u = textos.formatoCentavo.indexOf(QLatin1Char('U'));
    if (u >= 0) {
        // The format is a template whose only directive is the U: a percent sign would be
        // a directive without a value.
        if (textos.formatoCentavo.contains(QLatin1Char('%')))
            throw MontoError(
                QStringLiteral("Formato de centavos no válido: \"%1\" (solo admite la U de los centavos, "
                               "sin signos de porcentaje)")
                    .arg(textos.formatoCentavo));
        r += QStringView(textos.formatoCentavo).left(u);
        r += digitos;
        r += QStringView(textos.formatoCentavo).mid(u + 1);
    } else {
        r += digitos;
    }
    r += QLatin1Char(' ');
    r += textos.centavos;
    r += QLatin1Char(' ');
}

// MontoEnLetras's text with the currency words, the filler and blanks taken out.
QString sinMoneda(QString s)
{
    for (const QString* w : {&gTextos.unidades, &gTextos.unidad, &gTextos.centavos, &gTextos.terminal})
        if (!w->isEmpty())
            s.remove(*w, Qt::CaseSensitive);
    s.remove(QLatin1Char('*'));
    return s.trimmed();
}

// The value with at most 15 significant digits, without trailing zeros, split at the
// decimal point: the integer part and the fraction digits read as one whole number.
struct Partes
{
    qint64 entera = 0;
    qint64 fraccion = 0;
    int cifrasFraccion = 0; // 0: the written value has no decimal separator
};

Partes partir(long double valor)
{
    // "d.dddddddddddddde±x", rounded to 15 significant digits in extended precision.
    char buf[64];
    const auto res =
        std::to_chars(buf, buf + sizeof buf, std::fabs(valor), std::chars_format::scientific, 14);
    char digitos[15];
    int n = 0;
    const char* p = buf;
    for (; p < res.ptr && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9')
            digitos[n++] = *p;
    int exp = 0;
    std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), res.ptr, exp);
    while (n > 0 && digitos[n - 1] == '0')
        --n;
    Partes r;
    if (n == 0)
        return r;
    // The first digit stands for 10^exp.
    if (exp >= 15)
        fueraDeRango(valor);
    for (int i = 0; i <= exp; ++i)
        r.entera = r.entera * 10 + (i < n ? digitos[i] - '0' : 0);
    const int desde = exp >= 0 ? exp + 1 : 0;
    if (n > desde) {
        r.cifrasFraccion = n - desde + (exp < -1 ? -exp - 1 : 0);
        for (int i = desde; i < n; ++i)
            r.fraccion = r.fraccion * 10 + (digitos[i] - '0');
    }
    return r;
}

} // namespace

void CargarTextosMonto(int codEmpr, data::SClientDataSet* dataSet)
{
    try {
        if (!dataSet)
            throw MontoError(QStringLiteral("DataSet No Asignado"));
        dataSet->close();
        dataSet->setCommandText(
            QStringLiteral(
                "SELECT UNI_DADE, UNI_DADS, CEN_TAVO, TER_MINA, FOR_CTVO  FROM GN_EMPRE WHERE COD_EMPR = ") +
            QString::number(codEmpr));
        dataSet->open();
        const MontoTextos d = MontoTextos::porDefecto();
        leerPalabra(*dataSet, "UNI_DADE", d.unidad, gTextos.unidad);
        leerPalabra(*dataSet, "UNI_DADS", d.unidades, gTextos.unidades);
        leerPalabra(*dataSet, "CEN_TAVO", d.centavos, gTextos.centavos);
        leerPalabra(*dataSet, "TER_MINA", d.terminal, gTextos.terminal);
        leerPalabra(*dataSet, "FOR_CTVO", d.formatoCentavo, gTextos.formatoCentavo);
    } catch (const std::exception&) {
        // A report must still print: whatever went wrong, the fallback file (or the words
        // already held) answers instead.
        leerArchivoTextos();
    }
}

const MontoTextos& TextosMontoCargados()
{
    return gTextos;
}

void LiberarTextosMonto()
{
    gTextos = MontoTextos();
}

QString LetrasEntero(qint64 n)
{
    if (n < 0 || n >= kLimite)
        throw MontoError(QStringLiteral("El número %1 no se puede escribir en letras: debe estar entre 0 y "
                                        "999999999999999")
                             .arg(n));
    Palabras p;
    p.entero(n);
    return QString(p.text());
}

QString MontoEnLetras(const MontoTextos& textos, bool relleno, long double valor)
{
    exigirFinito(valor);
    if (valor == 0) {
        QString r = QLatin1String("CERO ");
        r += textos.unidades;
        r += QLatin1Char(' ');
        r += textos.terminal;
        return r;
    }
    const bool negativo = valor < 0;
    const long double x = negativo ? -valor : valor;
    long double entera = std::trunc(x);
    // Nearest, ties to even (the default rounding mode).
    long double centavos = std::nearbyint((x - entera) * 100.0L);
    if (centavos >= 100.0L) {
        // 1.999 is two pesos, not one peso with a hundred cents.
        entera += 1.0L;
        centavos = 0.0L;
    }
    if (!(entera < static_cast<long double>(kLimite)))
        fueraDeRango(valor);
    const int c = static_cast<int>(centavos);

    Palabras p;
    if (negativo)
        p.add("MENOS ");
    p.entero(static_cast<qint64>(entera));

    QString r;
    r.reserve(p.size() + textos.unidades.size() + textos.centavos.size() + textos.terminal.size() + 64);
    r += p.text();
    r += textos.unidades;
    r += QLatin1Char(' ');
    if (c > 0)
        escribirCentavos(r, textos, c);
    r += QLatin1Char(' ');
    r += textos.terminal;
    if (relleno)
        r += QLatin1String(" *****");
    return r;
}

QString MontoEnLetras(int codEmpr, data::SClientDataSet* dataSet, bool relleno, long double valor)
{
    CargarTextosMonto(codEmpr, dataSet);
    return MontoEnLetras(gTextos, relleno, valor);
}

QString NumeroConDecimales(int codEmpr, data::SClientDataSet* dataSet, long double valor)
{
    CargarTextosMonto(codEmpr, dataSet);
    exigirFinito(valor);
    // Both parts come from the value as written with 15 significant digits, so the whole
    // part of 2.9999999999999996 is the 3 that the text shows, not 2.
    const Partes partes = partir(valor);
    const long double entera =
        valor < 0 ? -static_cast<long double>(partes.entera) : static_cast<long double>(partes.entera);
    const QString iw = sinMoneda(MontoEnLetras(codEmpr, dataSet, false, entera));
    if (partes.cifrasFraccion == 0)
        return iw + QLatin1Char(' ');
    const QString fw =
        sinMoneda(MontoEnLetras(codEmpr, dataSet, false, static_cast<long double>(partes.fraccion)));
    const QChar sep = MontoSettings::decimalSeparator();
    QLatin1String palabra(" ");
    if (sep == QLatin1Char('.'))
        palabra = QLatin1String(" PUNTO ");
    else if (sep == QLatin1Char(','))
        palabra = QLatin1String(" COMA ");
    return iw + palabra + fw;
}

QString DeletrearDigitos(const QString& valor, const QString& separador)
{
    static const char* const kDigitos[10] = {"CERO",  "UNO",  "DOS",   "TRES", "CUATRO",
                                             "CINCO", "SEIS", "SIETE", "OCHO", "NUEVE"};
    QString r;
    for (qsizetype i = 0; i < valor.size(); ++i) {
        const char16_t ch = valor.at(i).unicode();
        if (ch >= u'0' && ch <= u'9')
            r += QLatin1String(kDigitos[ch - u'0']);
        else if (ch == u',')
            r += QLatin1String("COMA");
        else if (ch == u'.')
            r += QLatin1String("PUNTO");
        else
            throw MontoError(QStringLiteral("Caractér no permitido"));
        if (i + 1 < valor.size())
            r += separador;
    }
    return r;
}

QString ValorEscrito(long double valor, int codEmpr, data::SClientDataSet* dataSet)
{
    return MontoEnLetras(codEmpr, dataSet, false, valor);
}

} // namespace vgn::module
