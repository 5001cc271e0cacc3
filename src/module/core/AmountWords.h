// The five currency words of a company, as the amount writer (UMontoEscrito) writes
// them: read from the company row of GN_EMPRE, or from the fallback file.
#pragma once

#include <QString>

namespace vgn::module {

struct AmountWords
{
    QString unidad;         // UNI_DADE: one unit ("PESO"); only stripped in NumeroConDecimales
    QString unidades;       // UNI_DADS: written after every amount ("PESOS")
    QString centavos;       // CEN_TAVO: written after the cents ("CENTAVOS")
    QString terminal;       // TER_MINA: closes every amount ("MCTE")
    QString formatoCentavo; // FOR_CTVO: "$U" cents in words; a capital U elsewhere takes the digits

    // The words a company gets when its row leaves them null.
    static AmountWords porDefecto()
    {
        return {QStringLiteral("PESO"), QStringLiteral("PESOS"), QStringLiteral("CENTAVOS"),
                QStringLiteral("MCTE"), QStringLiteral("$U")};
    }
    bool operator==(const AmountWords&) const = default;
};

} // namespace vgn::module
