// A band of a report page: its kind comes from its class name; geometry in pixels at 96 dpi
// (Top is the design position on the page, Width the printable width); data bands name their
// dataset by user name. Objects inside a band are positioned relative to it.
#pragma once

#include "report/model/ReportComponent.h"

namespace vgn::report {

enum class BandKind {
    ReportTitle, ReportSummary, PageHeader, PageFooter, ColumnHeader, ColumnFooter, Header, Footer,
    MasterData, DetailData, SubdetailData, GroupHeader, GroupFooter, Child, Overlay, Other
};

class Band : public ReportComponent
{
public:
    explicit Band(const QString& className);
    static BandKind kindOf(QStringView className);
    static QString classNameOf(BandKind kind);
    static bool isBandClass(QStringView className) { return kindOf(className) != BandKind::Other; }

    BandKind kind() const { return kind_; }
    bool isDataBand() const;

    double left() const { return properties_.number(u"Left"); }
    double top() const { return properties_.number(u"Top"); }
    double width() const { return properties_.number(u"Width"); }
    double height() const { return properties_.number(u"Height"); }
    void setGeometry(double left, double top, double width, double height);

    bool isStretched() const { return properties_.boolean(u"Stretched", false); }
    void setStretched(bool on) { properties_.setBoolean(QStringLiteral("Stretched"), on, false); }
    bool isVisible() const { return properties_.boolean(u"Visible", true); }
    // The dataset by its user name (DataSetName) and by component name (DataSet).
    QString dataSetName() const { return properties_.value(u"DataSetName"); }
    QString dataSet() const { return properties_.value(u"DataSet"); }
    void setDataSet(const QString& componentName, const QString& userName);
    int rowCount() const { return int(properties_.integer(u"RowCount", 0)); }
    void setRowCount(int n) { properties_.setInteger(QStringLiteral("RowCount"), n); }
    bool reprintOnNewPage() const { return properties_.boolean(u"ReprintOnNewPage", false); }
    void setReprintOnNewPage(bool on) { properties_.setBoolean(QStringLiteral("ReprintOnNewPage"), on, false); }
    bool startNewPage() const { return properties_.boolean(u"StartNewPage", false); }
    QString condition() const { return properties_.value(u"Condition"); } // group headers
    QString childBand() const { return properties_.value(u"Child"); }

private:
    BandKind kind_;
};

} // namespace vgn::report
