// UMontoEscrito: money amounts and numbers written in Spanish words, in capitals, with
// the company's currency words ("UN MIL DOSCIENTOS TREINTA Y CUATRO PESOS CON CINCUENTA
// Y SEIS CENTAVOS  MCTE"). The routines share the unit's currency words and are not
// reentrant: they run on the user-interface thread only.
#pragma once

#include "module/core/AmountWords.h"

#include <QString>

namespace vgn::data {
class SClientDataSet;
}

namespace vgn::module {

// Loads the five currency words of company `codEmpr` through `dataSet` (closed, given
// the company statement as its command text and opened; it is left open). A missing
// dataset, a refused statement, a lost connection or a missing column is not passed on:
// the words are then read from the fallback file (MontoSettings) when it exists, and
// otherwise keep the values they had. A dataset without a remote server throws MontoError.
void CargarTextosMonto(int codEmpr, data::SClientDataSet* dataSet);

// The currency words as the last load left them (empty before the first load).
const AmountWords& loadedAmountWords();
// Forgets the loaded words, as when the module is unloaded.
void releaseAmountWords();

// The words of a whole number 0 <= n < 10^15, each followed by its blank ("CIENTO  UN
// MIL "); empty for 0. Throws MontoError outside that range.
QString LetrasEntero(qint64 n);

// The amount in words with sign, currency, cents and terminal word, and " *****" when
// `relleno` is on. Reloads the company's words first (one query). Throws MontoError for
// a NaN, an infinity, an integer part of 10^15 or more, or a cents format with a
// percent sign.
QString MontoEnLetras(int codEmpr, data::SClientDataSet* dataSet, bool relleno, long double valor);
// The same conversion with words already loaded: no query.
QString MontoEnLetras(const AmountWords& textos, bool relleno, long double valor);

// The value in words with its decimals ("DOS PUNTO VEINTICINCO"), the decimal separator
// being MontoSettings::decimalSeparator(). The decimals are those of the value written
// with 15 significant digits and no trailing zeros; the zeros that lead them are spoken
// ("DIEZ PUNTO CERO CINCO"), a value between -1 and 0 keeps its "MENOS", and a round
// million has no "DE" ("UN MILLON PUNTO CINCO"). Queries the company row up to three times.
QString NumeroConDecimales(int codEmpr, data::SClientDataSet* dataSet, long double valor);

// The spelling of `valor` digit by digit ("1.50", "-" gives "UNO-PUNTO-CINCO-CERO").
// Throws MontoError "Caractér no permitido" on anything but a digit, "," or ".".
QString DeletrearDigitos(const QString& valor, const QString& separador);

// The suite's amount writer: MontoEnLetras without the filler.
QString ValorEscrito(long double valor, int codEmpr, data::SClientDataSet* dataSet);

} // namespace vgn::module
