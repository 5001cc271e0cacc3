// UMontoEscrito: the loader of the company's currency words and the writers of whole
// numbers, amounts and numbers with decimals. Number words come from a table of the
// thousand three-digit groups, chosen by integer arithmetic on the value (no text
// parsing), and the result is one string of the exact length: about 50 ns an amount.
#include "module/core/UMontoEscrito.h"

#include "data/Field.h"
#include "data/SClientDataSet.h"
#include "module/core/MontoError.h"
#include "module/core/MontoSettings.h"

#include <QFileInfo>
#include <QSettings>
#include <QStringList>

#include <charconv>
#include <cmath>
#include <cstring>
#include <iterator>
#include <memory>
#include <string_view>
#include <vector>

namespace vgn::module {
namespace {

// The unit's currency words, kept between calls: a failed load with no fallback file
// leaves what the previous load (or this one, before it failed) assigned.
AmountWords gTextos;

constexpr qint64 kLimite = 1'000'000'000'000'000; // 10^15: the integer parts written in words

// A group's words are copied as one fixed block of this many characters, longer than the
// longest group ("CUATROCIENTOS CINCUENTA Y CUATRO " has 33).
constexpr int kGroupCopy = 40;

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

// The words of one group of three digits (0 to 999) in ASCII, each word followed by
// its blank; returns the length. Used once per group to fill GroupWordTable.
constexpr int groupWords(int g, char* out)
{
    int n = 0;
    const auto add = [&](std::string_view s) {
        for (char ch : s)
            out[n++] = ch;
    };
    const int h = g / 100;
    const int tu = g % 100;
    const int t = tu / 10;
    const int u = tu % 10;
    if (h == 1) {
        add(tu == 0 ? "CIEN " : "CIENTO  ");
    } else if (h > 1) {
        add(kCentena[h]);
        add(" ");
    }
    if (tu == 0)
        return n;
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
    add(" ");
    return n;
}

// The characters of the words of all groups together.
constexpr int groupWordsLength()
{
    int total = 0;
    for (int g = 0; g < 1000; ++g) {
        char tmp[64] = {};
        total += groupWords(g, tmp);
    }
    return total;
}

// The words of every group 0 to 999, computed when compiling: converting an amount then
// copies at most five of them instead of choosing words digit by digit. They are packed
// (46 KB), so that the table stays in the processor's first-level cache while amounts of
// any size come.
class GroupWordTable
{
public:
    constexpr GroupWordTable()
    {
        int used = 0;
        for (int g = 0; g < 1000; ++g) {
            char tmp[64] = {};
            const int n = groupWords(g, tmp);
            if (n > kGroupCopy)
                throw "UMontoEscrito: the words of a group do not fit the group copy";
            entry_[g] = static_cast<quint32>(used) << 8 | static_cast<quint32>(n);
            for (int i = 0; i < n; ++i)
                pool_[used++] = static_cast<char16_t>(tmp[i]);
        }
    }
    const char16_t* text(quint32 entry) const { return pool_ + (entry >> 8); }
    static int length(quint32 entry) { return static_cast<int>(entry & 0xFF); }
    quint32 entry(int g) const { return entry_[g]; }

private:
    // Room to copy kGroupCopy characters from any entry, the last one included.
    char16_t pool_[groupWordsLength() + kGroupCopy] = {};
    // Where each group's words start in the pool, and their length in the low byte.
    quint32 entry_[1000] = {};
};

constexpr GroupWordTable kGroupWords;

// The scale words, each in a block copied whole; index 0 is no word.
struct ScaleWord
{
    char16_t text[12];
    int length;
};
constexpr ScaleWord kScales[] = {{u"", 0},         {u"BILLON ", 7},   {u"BILLONES ", 9}, {u"MILLON ", 7},
                                 {u"MILLONES ", 9}, {u"MIL ", 4},      {u"DE ", 3},       {u"MENOS ", 6}};
constexpr int kMillones = 4, kMil = 5, kDe = 6, kMenos = 7;

// Pieces of prepared text are copied in blocks of this many characters.
constexpr int kPieceCopy = 32;

// A piece of prepared text, its characters padded to whole blocks.
struct Piece
{
    std::vector<char16_t> chars;
    int length = 0;
    int blocks = 0;

    explicit Piece(const QString& text = QString())
        : length(static_cast<int>(text.size())), blocks((length + kPieceCopy - 1) / kPieceCopy)
    {
        chars.assign(static_cast<std::size_t>(blocks) * kPieceCopy, u' ');
        std::copy_n(reinterpret_cast<const char16_t*>(text.utf16()), length, chars.begin());
    }
};

// What every amount ends with, by the company's words, put together once: the end of an
// amount without cents, and the text before and after the cents of one with them.
struct CurrencyPieces
{
    // The words these pieces were made of (the unit in the singular is not written), held so
    // that their characters stay where they are: words whose characters are at the same place
    // and of the same size are the same words.
    QString words[4];
    bool made = false; // false: no words prepared yet
    bool relleno = false;
    bool centsInWords = true; // "$U": the cents in words, else in digits
    bool badFormat = false;   // a cents format with a percent sign: an error once cents come
    Piece noCents;            // "PESOS  MCTE"
    Piece beforeCents;        // "PESOS CON " and the format's text before its U
    Piece afterCents;         // the format's text after its U, "CENTAVOS  MCTE"

    static const QString& wordOf(const AmountWords& t, int i)
    {
        return i == 0 ? t.unidades : i == 1 ? t.centavos : i == 2 ? t.terminal : t.formatoCentavo;
    }
    static bool same(const QString& a, const QString& b)
    {
        return a.data_ptr().data() == b.data_ptr().data() && a.size() == b.size();
    }
    bool madeOf(const AmountWords& t, bool filler) const
    {
        return made && filler == relleno && same(t.unidades, words[0]) && same(t.centavos, words[1])
               && same(t.terminal, words[2]) && same(t.formatoCentavo, words[3]);
    }
    CurrencyPieces() = default;
    CurrencyPieces(const AmountWords& t, bool filler) : made(true), relleno(filler)
    {
        for (int i = 0; i < 4; ++i)
            words[i] = wordOf(t, i);
        const QString end = QStringLiteral("  ") + t.terminal + (filler ? QStringLiteral(" *****") : QString());
        noCents = Piece(t.unidades + end);
        const QString& formato = t.formatoCentavo;
        centsInWords = formato == u"$U";
        if (centsInWords) {
            beforeCents = Piece(t.unidades + QStringLiteral(" CON "));
            afterCents = Piece(t.centavos + end);
            return;
        }
        const qsizetype u = formato.indexOf(QLatin1Char('U'));
        // The format is a template whose only directive is the U: a percent sign would be a
        // directive without a value.
        badFormat = u >= 0 && formato.contains(QLatin1Char('%'));
        beforeCents = Piece(t.unidades + QStringLiteral(" CON ") + (u >= 0 ? formato.left(u) : QString()));
        afterCents = Piece((u >= 0 ? formato.mid(u + 1) : QString()) + QLatin1Char(' ') + t.centavos + end);
    }
    // Room the pieces may take in a text, whole blocks included.
    qsizetype room() const { return (noCents.blocks + beforeCents.blocks + afterCents.blocks) * kPieceCopy; }
};

// The pieces of the words last used on this thread (two sets, for callers that take turns).
const CurrencyPieces& currencyPieces(const AmountWords& textos, bool relleno)
{
    thread_local CurrencyPieces kept[2];
    thread_local int next = 0;
    for (const CurrencyPieces& p : kept)
        if (p.madeOf(textos, relleno))
            return p;
    CurrencyPieces& p = kept[next];
    next ^= 1;
    p = CurrencyPieces(textos, relleno);
    return p;
}

// The writers of an amount's pieces. Each writes at `d` and returns where it ended; the
// position is a local value, not a member that every copy could alias and the compiler would
// read again after it. Blocks are copied whole (the buffer and the tables have the room):
// cheaper than copying a length known only when running.

char16_t* putGroup(char16_t* d, int g)
{
    const quint32 entry = kGroupWords.entry(g);
    std::memcpy(d, kGroupWords.text(entry), kGroupCopy * sizeof(char16_t));
    return d + GroupWordTable::length(entry);
}

char16_t* putScale(char16_t* d, int i)
{
    std::memcpy(d, kScales[i].text, sizeof kScales[i].text);
    return d + kScales[i].length;
}

// A prepared piece; an absent one (`present` false) leaves nothing that stays.
char16_t* putPiece(char16_t* d, const Piece& p, bool present)
{
    for (int i = 0; i < p.blocks; ++i)
        std::memcpy(d + i * kPieceCopy, p.chars.data() + i * kPieceCopy, kPieceCopy * sizeof(char16_t));
    return d + (present ? p.length : 0);
}

// The cents 0 to 99 in digits, none for 0.
char16_t* putCentDigits(char16_t* d, int c)
{
    const bool two = c >= 10;
    d[0] = static_cast<char16_t>(u'0' + (two ? c / 10 : c));
    d[1] = static_cast<char16_t>(u'0' + c % 10);
    return d + (c > 0) * (1 + two);
}

// A whole number 0 <= n < 10^15, by groups of three digits from the right. Amounts come in
// any size, so which words stand is chosen by arithmetic, not by branches the processor
// would mispredict: every group and scale word is copied, an absent one with length 0.
char16_t* putWhole(char16_t* d, qint64 n)
{
    // One division of the 64-bit value; the rest in 32 bits.
    const auto millions = static_cast<quint32>(n / 1'000'000);
    const auto below = static_cast<quint32>(n % 1'000'000);
    const int b = static_cast<int>(millions / 1'000'000);
    const int k = static_cast<int>(millions / 1000 % 1000);
    const int m = static_cast<int>(millions % 1000);
    const int t = static_cast<int>(below / 1000);
    const int u = static_cast<int>(below % 1000);
    // Billions are rare in amounts: a branch the processor predicts.
    if (b > 0) [[unlikely]] {
        d = putGroup(d, b);
        d = putScale(d, 1 + (b > 1)); // "BILLON ", "BILLONES "
    }
    d = putGroup(d, k);
    d = putScale(d, (k > 0) * kMil);
    d = putGroup(d, m);
    // "MILLON " alone, "MILLONES " also after thousands of millions.
    d = putScale(d, ((m > 0) | (k > 0)) * (kMillones - (m == 1 && k == 0)));
    d = putGroup(d, t);
    d = putScale(d, (t > 0) * kMil);
    d = putGroup(d, u);
    // "UN MILLON DE PESOS": the scale word then stands right before the currency word.
    return putScale(d, (n >= 1'000'000 && t == 0 && u == 0) * kDe);
}

// The text of an amount, UTF-16, written piece by piece into one buffer. The number's
// words take well under 256 characters; the company's words, of any length, are added to
// the room asked for at construction.
//
// The buffer is the characters of one string kept per thread, the room. When the caller
// has let go of the previous text (as a report does once it has printed it), the room is
// written again and returned: a text then costs neither an allocation nor a copy. While
// the caller still holds the room's last text, it is never touched: the text is written
// on the stack and returned as a string of its own exact length, so that texts a caller
// keeps do not carry the room's slack. One buffer at a time per thread uses the room.
class WordBuffer
{
public:
    explicit WordBuffer(qsizetype extra = 0) : room_(threadRoom())
    {
        const qsizetype room = kNumberRoom + extra;
        // The room is null until the first text of the thread.
        if (room_.isNull() || room_.isDetached()) {
            // Characters are written within the string's capacity; its size is set once,
            // in text().
            if (room_.capacity() < room)
                room_ = QString(room, Qt::Uninitialized);
            buf_ = reinterpret_cast<char16_t*>(room_.data());
            inRoom_ = true;
        } else if (room > qsizetype(std::size(small_))) {
            big_.reset(new char16_t[static_cast<std::size_t>(room)]);
            buf_ = big_.get();
        }
    }
    // Fixed pieces are copied with their length known when compiling.
    template <std::size_t N> void add(const char16_t (&s)[N])
    {
        std::memcpy(buf_ + len_, s, (N - 1) * sizeof(char16_t));
        len_ += static_cast<int>(N - 1);
    }
    void add(char16_t c) { buf_[len_++] = c; }
    // A company word or part of a format: counted in the room given at construction.
    void add(QStringView s)
    {
        const qsizetype n = s.size();
        if (n > 0)
            std::memcpy(buf_ + len_, s.utf16(), static_cast<std::size_t>(n) * sizeof(char16_t));
        len_ += static_cast<int>(n);
    }
    // The text written; the buffer is not written after this.
    QString text()
    {
        if (!inRoom_)
            return QStringView(buf_, len_).toString();
        // The room holds len_ + 1 characters: the text ends with the terminating null every
        // QString keeps.
        buf_[len_] = u'\0';
        // The room is detached and kept by this thread alone, so nothing else can read its
        // count: it goes from one to two for the text handed out with a plain store, not the
        // locked increment of a copy (which waits for every character written to land).
        QArrayDataPointer<char16_t>& room = room_.data_ptr();
        room.d_ptr()->ref_.storeRelaxed(2);
        return QString(QArrayDataPointer<char16_t>(room.d_ptr(), room.data(), len_));
    }

    // Where the next character goes, for the writers below; they return where they ended.
    char16_t* end() { return buf_ + len_; }
    void setEnd(const char16_t* e) { len_ = static_cast<int>(e - buf_); }

private:
    // The sign, five groups with their scale words, the cents in words or digits and the
    // fixed pieces, with the slack of a group copy.
    static constexpr qsizetype kNumberRoom = 320;
    static QString& threadRoom()
    {
        thread_local QString room;
        return room;
    }
    QString& room_;
    bool inRoom_ = false;
    char16_t small_[512];
    std::unique_ptr<char16_t[]> big_;
    char16_t* buf_ = small_;
    int len_ = 0;
};

QString valueText(long double valor)
{
    return QString::number(static_cast<double>(valor), 'g', 17);
}

// NaN and infinities have no words; callers check before splitting the value.
[[noreturn]] void notFinite(long double valor)
{
    if (std::isnan(valor))
        throw MontoError(QStringLiteral("El valor no es un número: no se puede escribir en letras"));
    if (std::isinf(valor))
        throw MontoError(QStringLiteral("El valor %1 es infinito: no se puede escribir en letras")
                             .arg(valor < 0 ? QStringLiteral("-INF") : QStringLiteral("INF")));
    throw MontoError(QStringLiteral("El valor no se puede escribir en letras"));
}

// A finite long double becomes a finite double or an infinity (beyond the double range),
// never a NaN: the double test answers for every amount a report holds and the extended
// test runs only for the rest.
inline void requireFinite(long double valor)
{
    if (!std::isfinite(static_cast<double>(valor)) && !std::isfinite(valor))
        notFinite(valor);
}

[[noreturn]] void fueraDeRango(long double valor)
{
    throw MontoError(
        QStringLiteral("El valor %1 no se puede escribir en letras: la parte entera debe ser menor "
                       "que 1000000000000000 (15 cifras)")
            .arg(valueText(valor)));
}

// One currency word from the company row: the default first, then the column's text
// unless it is null (also when the company has no row). An empty text is a word.
void readWord(const data::SClientDataSet& ds, const char* columna, const QString& porDefecto,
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
QString keyIgnoringCase(const QStringList& claves, const QString& clave)
{
    for (const QString& c : claves)
        if (c.compare(clave, Qt::CaseInsensitive) == 0)
            return c;
    return QString();
}

QString readKey(const QSettings& ini, const QStringList& claves, const char* clave,
                  const QString& porDefecto)
{
    const QString real = keyIgnoringCase(claves, QLatin1String(clave));
    if (real.isEmpty())
        return porDefecto;
    const QVariant v = ini.value(real);
    // An unquoted value with commas comes back as a list; give the text back.
    if (v.userType() == QMetaType::QStringList)
        return v.toStringList().join(QStringLiteral(", "));
    return v.toString();
}

void readWordsFile()
{
    const QString path = MontoSettings::wordsFilePath();
    if (!QFileInfo::exists(path))
        return;
    QSettings ini(path, QSettings::IniFormat);
    const AmountWords d = AmountWords::porDefecto();
    const QString seccion = keyIgnoringCase(ini.childGroups(), MontoSettings::seccionName());
    QStringList claves;
    if (!seccion.isEmpty()) {
        ini.beginGroup(seccion);
        claves = ini.childKeys();
    }
    gTextos.unidad = readKey(ini, claves, "unidad", d.unidad);
    gTextos.unidades = readKey(ini, claves, "unidades", d.unidades);
    gTextos.centavos = readKey(ini, claves, "Centavos", d.centavos);
    gTextos.terminal = readKey(ini, claves, "terminal", d.terminal);
    gTextos.formatoCentavo = readKey(ini, claves, "formato_centavo", d.formatoCentavo);
}

// The whole part and the cents (0 to 100) of a finite non-negative double below 10^15: the
// cents are (x - whole) x 100 rounded to the nearest, ties to even, as if computed exactly.
// x - whole is exact; the product's rounding error comes from an fma, and only decides a
// product that lands on a half.
void splitDouble(double x, qint64& whole, int& cents)
{
    // Below 10^15 the whole part fits an integer exactly, and adding and taking away 2^52
    // rounds 0 <= p < 2^52 to the nearest, ties to even: neither needs a library call.
    const double w = static_cast<double>(static_cast<qint64>(x));
    const double f = x - w;
    const double p = f * 100.0;
    constexpr double kTwo52 = 4503599627370496.0;
    double r = (p + kTwo52) - kTwo52;
    // Only a product on a half needs its rounding error (a library call where the processor
    // is not known to have the instruction).
    if (p - r == 0.5 || r - p == 0.5) {
        const double e = std::fma(f, 100.0, -p); // f x 100 == p + e exactly
        if (p - r == 0.5 && e > 0)
            r += 1;
        else if (r - p == 0.5 && e < 0)
            r -= 1;
    }
    whole = static_cast<qint64>(w);
    cents = static_cast<int>(r);
}

// MontoEnLetras's text with the currency words, the filler and blanks taken out.
QString withoutCurrency(QString s)
{
    for (const QString* w : {&gTextos.unidades, &gTextos.unidad, &gTextos.centavos, &gTextos.terminal})
        if (!w->isEmpty())
            s.remove(*w, Qt::CaseSensitive);
    s.remove(QLatin1Char('*'));
    return s.trimmed();
}

// The value with at most 15 significant digits, without trailing zeros, split at the
// decimal point: the integer part, and the fraction digits as the zeros that lead them and
// the rest read as one whole number (".05" is one zero and 5).
struct AmountParts
{
    qint64 entera = 0;
    qint64 fraccion = 0;
    int cifrasFraccion = 0; // 0: the written value has no decimal separator
    int cerosFraccion = 0;  // the fraction's leading zeros, not in `fraccion`
};

AmountParts splitAmount(long double valor)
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
    AmountParts r;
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
        r.cerosFraccion = exp < -1 ? -exp - 1 : 0;
        for (int i = desde; i < n && digitos[i] == '0'; ++i)
            ++r.cerosFraccion;
        for (int i = desde; i < n; ++i)
            r.fraccion = r.fraccion * 10 + (digitos[i] - '0');
    }
    return r;
}

} // namespace

void CargarTextosMonto(int codEmpr, data::SClientDataSet* dataSet)
{
    // A dataset that was never given a server is a fault of the program that lent it, not a
    // failure of the company query: the fallback would write amounts with another source's words
    // (or none) and hide it.
    if (dataSet && !dataSet->remoteServer())
        throw MontoError(QStringLiteral("No se pueden leer los textos de moneda de la empresa %1: %2 no tiene "
                                        "conexión con la base de datos")
                             .arg(codEmpr)
                             .arg(dataSet->objectName()));
    try {
        if (!dataSet)
            throw MontoError(QStringLiteral("DataSet No Asignado"));
        dataSet->close();
        dataSet->setCommandText(
            QStringLiteral(
                "SELECT UNI_DADE, UNI_DADS, CEN_TAVO, TER_MINA, FOR_CTVO  FROM GN_EMPRE WHERE COD_EMPR = ") +
            QString::number(codEmpr));
        dataSet->open();
        const AmountWords d = AmountWords::porDefecto();
        readWord(*dataSet, "UNI_DADE", d.unidad, gTextos.unidad);
        readWord(*dataSet, "UNI_DADS", d.unidades, gTextos.unidades);
        readWord(*dataSet, "CEN_TAVO", d.centavos, gTextos.centavos);
        readWord(*dataSet, "TER_MINA", d.terminal, gTextos.terminal);
        readWord(*dataSet, "FOR_CTVO", d.formatoCentavo, gTextos.formatoCentavo);
    } catch (const std::exception&) {
        // A report must still print: whatever went wrong, the fallback file (or the words
        // already held) answers instead.
        readWordsFile();
    }
}

const AmountWords& loadedAmountWords()
{
    return gTextos;
}

void releaseAmountWords()
{
    gTextos = AmountWords();
}

QString LetrasEntero(qint64 n)
{
    if (n < 0 || n >= kLimite)
        throw MontoError(QStringLiteral("El número %1 no se puede escribir en letras: debe estar entre 0 y "
                                        "999999999999999")
                             .arg(n));
    WordBuffer p;
    p.setEnd(putWhole(p.end(), n));
    return p.text();
}

QString MontoEnLetras(const AmountWords& textos, bool relleno, long double valor)
{
    requireFinite(valor);
    const CurrencyPieces& pieces = currencyPieces(textos, relleno);
    WordBuffer r(pieces.room());
    // Amounts that are doubles, as report values are, take the double arithmetic alone;
    // others split in extended precision, (x - whole) x 100 exact there for their 64-bit
    // mantissa.
    const double d = static_cast<double>(valor);
    const bool isDouble = static_cast<long double>(d) == valor;
    if (isDouble && d == 0) {
        r.add(u"CERO ");
        r.add(textos.unidades);
        r.add(u" ");
        r.add(textos.terminal);
        return r.text();
    }
    const bool negativo = isDouble ? d < 0 : valor < 0;
    qint64 entera = 0;
    int c = 0;
    if (isDouble) {
        const double x = std::fabs(d);
        if (!(x < static_cast<double>(kLimite)))
            fueraDeRango(valor);
        splitDouble(x, entera, c);
    } else {
        const long double x = negativo ? -valor : valor;
        if (!(x < static_cast<long double>(kLimite)))
            fueraDeRango(valor);
        entera = static_cast<qint64>(std::trunc(x));
        c = static_cast<int>(std::llrint((x - static_cast<long double>(entera)) * 100.0L));
    }
    if (c >= 100) {
        // 1.999 is two pesos, not one peso with a hundred cents.
        ++entera;
        c = 0;
        if (entera >= kLimite)
            fueraDeRango(valor);
    }
    const bool cents = c > 0;
    if (pieces.badFormat && cents)
        throw MontoError(
            QStringLiteral("Formato de centavos no válido: \"%1\" (solo admite la U de los centavos, "
                           "sin signos de porcentaje)")
                .arg(textos.formatoCentavo));

    char16_t* e = putScale(r.end(), negativo ? kMenos : 0);
    e = putWhole(e, entera);
    e = putPiece(e, cents ? pieces.beforeCents : pieces.noCents, true);
    e = pieces.centsInWords ? putGroup(e, c) : putCentDigits(e, c);
    e = putPiece(e, pieces.afterCents, cents);
    r.setEnd(e);
    return r.text();
}

QString MontoEnLetras(int codEmpr, data::SClientDataSet* dataSet, bool relleno, long double valor)
{
    CargarTextosMonto(codEmpr, dataSet);
    return MontoEnLetras(gTextos, relleno, valor);
}

QString NumeroConDecimales(int codEmpr, data::SClientDataSet* dataSet, long double valor)
{
    CargarTextosMonto(codEmpr, dataSet);
    requireFinite(valor);
    // Both parts come from the value as written with 15 significant digits, so the whole
    // part of 2.9999999999999996 is the 3 that the text shows, not 2.
    const AmountParts partes = splitAmount(valor);
    const bool negativo = valor < 0;
    const long double entera =
        negativo ? -static_cast<long double>(partes.entera) : static_cast<long double>(partes.entera);
    QString enteraEnLetras = MontoEnLetras(codEmpr, dataSet, false, entera);
    // A zero whole part has no sign of its own: -0.5 is still below zero.
    if (negativo && partes.entera == 0)
        enteraEnLetras.prepend(QLatin1String("MENOS "));
    QString iw = withoutCurrency(enteraEnLetras);
    // The "DE" of a round million joins it to the currency word, which is gone.
    if (partes.entera >= 1'000'000 && partes.entera % 1'000'000 == 0 && iw.endsWith(QLatin1String(" DE")))
        iw.chop(3);
    if (partes.cifrasFraccion == 0)
        return iw + QLatin1Char(' ');
    // The zeros that lead the fraction are spoken, or 10.05 would read as 10.5.
    QString fw = QStringLiteral("CERO ").repeated(partes.cerosFraccion);
    fw += withoutCurrency(MontoEnLetras(codEmpr, dataSet, false, static_cast<long double>(partes.fraccion)));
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
