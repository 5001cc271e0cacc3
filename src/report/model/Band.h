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
    // A row whose filter expression is false does not print (data bands).
    QString filter() const { return properties_.value(u"Filter"); }
    // A band taller than the room left is split over pages instead of moved to the next one.
    bool allowSplit() const { return properties_.boolean(u"AllowSplit", false); }
    bool keepTogether() const { return properties_.boolean(u"KeepTogether", false); }
    bool resetPageNumbers() const { return properties_.boolean(u"ResetPageNumbers", false); }
    // A master row whose detail bands print no rows is left out unless this is set.
    bool printIfDetailEmpty() const { return properties_.boolean(u"PrintIfDetailEmpty", false); }
    bool printOnFirstPage() const { return properties_.boolean(u"PrintOnFirstPage", true); }
    bool printOnLastPage() const { return properties_.boolean(u"PrintOnLastPage", true); }
    // An overlay above the page's content rather than under it.
    bool printOnTop() const { return properties_.boolean(u"PrintOnTop", false); }
    // Data bands printing their rows across: the count, each column's width and the gap (pixels).
    int columns() const { return int(properties_.integer(u"Columns", 1)); }
    double columnWidth() const { return properties_.number(u"ColumnWidth", 0); }
    double columnGap() const { return properties_.number(u"ColumnGap", 0); }
    // Child bands that fill a data band's list up to a row count: rmCount, rmAddToCount, rmTillPageEnds.
    int toNRows() const { return int(properties_.integer(u"ToNRows", 0)); }
    QString toNRowsMode() const { return properties_.value(u"ToNRowsMode", QStringLiteral("rmCount")); }

private:
    BandKind kind_;
};

} // namespace vgn::report
