// The engine's own classes; other layers add theirs at start-up.
#include "report/model/ClassRegistry.h"

#include "report/model/Band.h"
#include "report/model/BarcodeView.h"
#include "report/model/DataSetComponent.h"
#include "report/model/MemoView.h"
#include "report/model/PictureView.h"
#include "report/model/Report.h"
#include "report/model/ReportPage.h"
#include "report/model/RichView.h"

namespace vgn::report {

// Turns class names into component objects through a hash of factories. The single registry is
// built on the first call of instance(), and its constructor enters the engine's classes, so a
// later registerClass from another layer adds to them or replaces one. create() hands the name on
// to the factory it finds, which lets one C++ class serve several names. The hash has no lock, so
// registration has to be finished before other threads create components.
ClassRegistry& ClassRegistry::instance()
{
    static ClassRegistry registry;
    return registry;
}

ClassRegistry::ClassRegistry()
{
    registerClass<Report>(QStringLiteral("TfrxReport"));
    registerClass<ReportPage>(QStringLiteral("TfrxReportPage"));
    registerClass<DataPage>(QStringLiteral("TfrxDataPage"));
    // These names match the table in Band.cpp. A name added only here would make a Band of kind
    // Other; one added only there would be created as a plain ReportComponent.
    for (const char* band : {"TfrxReportTitle", "TfrxReportSummary", "TfrxPageHeader", "TfrxPageFooter",
                             "TfrxColumnHeader", "TfrxColumnFooter", "TfrxHeader", "TfrxFooter", "TfrxMasterData",
                             "TfrxDetailData", "TfrxSubdetailData", "TfrxDataBand4", "TfrxGroupHeader",
                             "TfrxGroupFooter", "TfrxChild", "TfrxOverlay"})
        registerClass<Band>(QString::fromLatin1(band));
    registerClass<MemoView>(QStringLiteral("TfrxMemoView"));
    registerClass<SysMemoView>(QStringLiteral("TfrxSysMemoView"));
    registerClass<PictureView>(QStringLiteral("TfrxPictureView"));
    registerClass<CheckBoxView>(QStringLiteral("TfrxCheckBoxView"));
    registerClass<LineView>(QStringLiteral("TfrxLineView"));
    registerClass<ShapeView>(QStringLiteral("TfrxShapeView"));
    registerClass<BarcodeView>(QStringLiteral("TfrxBarCodeView"));
    // BarcodeView compares the name it receives with this one to tell matrix codes from linear
    // ones, so both names can share the class.
    registerClass<BarcodeView>(QStringLiteral("TfrxBarcode2DView"));
    registerClass<RichView>(QStringLiteral("TfrxRichView"));
    for (const char* view : {"TfrxGradientView",
                             "TfrxSubreport", "TfrxChartView", "TfrxCrossView", "TfrxDBCrossView", "TfrxOLEView"})
        registerClass<View>(QString::fromLatin1(view));
    for (const char* ds : {"TfrxADOQuery", "TfrxADOTable", "TfrxDBXQuery", "TfrxIBXQuery", "TfrxFDQuery",
                           "TfrxUserDataSet"})
        registerClass<DataSetComponent>(QString::fromLatin1(ds));
}

void ClassRegistry::registerClass(const QString& className, Factory factory)
{
    factories_.insert(className, std::move(factory));
}

std::unique_ptr<ReportComponent> ClassRegistry::create(const QString& className) const
{
    const auto it = factories_.constFind(className);
    if (it != factories_.constEnd())
        return (*it)(className);
    // An unregistered name is not an error: the plain component still receives the name it was
    // asked for.
    return std::make_unique<ReportComponent>(className);
}

} // namespace vgn::report
