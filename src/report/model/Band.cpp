// Band kinds by class name.
#include "report/model/Band.h"

#include <array>
#include <utility>

namespace vgn::report {

namespace {
// Maps the layout's band class names to kinds and back, and writes a band's geometry and dataset
// names as component properties. One table serves both directions: kindOf, which the constructor
// runs to fix kind_, scans it by name, and classNameOf scans it by kind. Both take the first
// match, so row order matters where two names share a kind.
constexpr std::array<std::pair<const char*, BandKind>, 16> bandClasses{{
    {"TfrxReportTitle", BandKind::ReportTitle},   {"TfrxReportSummary", BandKind::ReportSummary},
    {"TfrxPageHeader", BandKind::PageHeader},     {"TfrxPageFooter", BandKind::PageFooter},
    {"TfrxColumnHeader", BandKind::ColumnHeader}, {"TfrxColumnFooter", BandKind::ColumnFooter},
    {"TfrxHeader", BandKind::Header},             {"TfrxFooter", BandKind::Footer},
    {"TfrxMasterData", BandKind::MasterData},     {"TfrxDetailData", BandKind::DetailData},
    {"TfrxSubdetailData", BandKind::SubdetailData}, {"TfrxDataBand4", BandKind::SubdetailData},
    {"TfrxGroupHeader", BandKind::GroupHeader},   {"TfrxGroupFooter", BandKind::GroupFooter},
    {"TfrxChild", BandKind::Child},               {"TfrxOverlay", BandKind::Overlay},
}};
} // namespace

Band::Band(const QString& className) : ReportComponent(className), kind_(kindOf(className)) {}

// The match is exact and case-sensitive. isBandClass relies on Other for a name outside the table,
// so a new band class needs a row there.
BandKind Band::kindOf(QStringView className)
{
    for (const auto& [name, kind] : bandClasses)
        if (className == QLatin1String(name))
            return kind;
    return BandKind::Other;
}

// TfrxSubdetailData stands before TfrxDataBand4 in the table, so a kind read from either name
// comes back as TfrxSubdetailData. Other has no row and gives a null string.
QString Band::classNameOf(BandKind kind)
{
    for (const auto& [name, k] : bandClasses)
        if (k == kind)
            return QString::fromLatin1(name);
    return QString();
}

bool Band::isDataBand() const
{
    return kind_ == BandKind::MasterData || kind_ == BandKind::DetailData || kind_ == BandKind::SubdetailData;
}

void Band::setGeometry(double left, double top, double width, double height)
{
    properties_.setNumber(QStringLiteral("Height"), height);
    properties_.setNumber(QStringLiteral("Left"), left);
    properties_.setNumber(QStringLiteral("Top"), top);
    properties_.setNumber(QStringLiteral("Width"), width);
}

void Band::setDataSet(const QString& componentName, const QString& userName)
{
    properties_.setString(QStringLiteral("DataSet"), componentName, QString());
    properties_.setString(QStringLiteral("DataSetName"), userName, QString());
}

} // namespace vgn::report
