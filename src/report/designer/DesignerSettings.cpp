/*
 * Puts the settings into new layouts: a report is emptied, then given a script and one page
 * through applyToNewPage, and a view gets its font.
 */
#include "report/designer/DesignerSettings.h"

#include "report/model/MemoView.h"
#include "report/model/Report.h"

namespace vgn::report {

void DesignerSettings::applyToNewReport(Report& report) const
{
    report.clearLayout();
    report.setScriptLanguage(scriptLanguage);
    report.setScriptText(QStringLiteral("begin\r\n\r\nend."));
    auto page = std::make_unique<ReportPage>();
    page->setName(QStringLiteral("Page1"));
    applyToNewPage(*page);
    report.addChild(std::move(page));
}

void DesignerSettings::applyToNewPage(ReportPage& page) const
{
    const bool landscape = orientation == Orientation::Landscape;
    // Paper sizes are stored as portrait, so landscape swaps them: 210 × 297 is passed as 297 ×
    // 210.
    page.setPaper(landscape ? paperHeight : paperWidth, landscape ? paperWidth : paperHeight, paperSize);
    page.setOrientation(orientation);
    page.setMargins(leftMargin, topMargin, rightMargin, bottomMargin);
}

void DesignerSettings::applyToNewObject(View& view) const
{
    // Views other than memos get the default font either way.
    if (memoParentFont && dynamic_cast<MemoView*>(&view))
        view.properties().setBoolean(QStringLiteral("ParentFont"), true, true);
    else
        view.setFont(defaultFont);
}

} // namespace vgn::report
