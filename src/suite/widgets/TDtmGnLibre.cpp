// The column lookup.
#include "suite/widgets/TDtmGnLibre.h"

#include "suite/widgets/TVelmorDBgrid.h"

namespace vgn::suite {

// Finds a grid column by scanning the table model's shown fields from the first, so a repeated
// field gives its lowest index: "nom" in {"COD", " NOM", "NOM"} gives 1.
int TDtmGnLibre::NumeroColumna(const TVelmorDBgrid* grid, const QString& fieldName)
{
    if (!grid)
        return -1;
    const QStringList shown = grid->tableModel()->shownFields();
    const QString wanted = fieldName.trimmed();
    for (int i = 0; i < shown.size(); ++i)
        if (shown.at(i).trimmed().compare(wanted, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

} // namespace vgn::suite
