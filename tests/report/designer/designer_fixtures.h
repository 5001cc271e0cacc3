// A small letter layout built in code for the designer and check tests: a page header with a
// picture and memos, a master band on a memory dataset, a page footer, variables in two
// categories and a registered function.
#pragma once

#include "report/model/Band.h"
#include "report/model/MemoView.h"
#include "report/model/PictureView.h"
#include "report/model/Report.h"
#include "report/model/ReportDataSet.h"
#include "report/model/ReportPage.h"
#include "report/model/Units.h"

#include <memory>

namespace vgn::testing {

using report::units::mmToPx;

// The report is handed the address of the employees member, so a layout is meant to be built and
// used in place, not copied. Tests rely on its exact names, sizes and order of objects.
struct LetterLayout
{
    report::Report report;
    // The second name, Empleados, is the one expressions use; the first is the component name
    // stored beside it in bindings. Rows must give their values in the order of these three
    // fields.
    report::MemoryDataSet employees{QStringLiteral("frxDBDtsEmple"), QStringLiteral("Empleados"),
                                    {QStringLiteral("COD_EMPL"), QStringLiteral("NOM_EMPL"), QStringLiteral("SAL_EMPL")}};

    LetterLayout()
    {
        employees.addRow({1, QStringLiteral("Ana"), 1200.5});
        employees.addRow({2, QStringLiteral("Luis"), 980.0});
        report.dataSets().add(&employees);
        // A variable joins the category added last, so the order of these calls places gStCodUsua
        // under Globales and gSmCodEmpr under Reporte.
        report.variables().addCategory(QStringLiteral("Globales"));
        report.variables().add(QStringLiteral("gStCodUsua"));
        report.variables().addCategory(QStringLiteral("Reporte"));
        report.variables().add(QStringLiteral("gSmCodEmpr"));
        report.addFunction(QStringLiteral("function ValorEscrito(pExValor: Extended): string;"),
                           QStringLiteral("Velmor"), QStringLiteral("The amount in words"));
        // The procedure must exist because Memo1 names it as its OnBeforePrint handler below;
        // without it the design check reports the binding.
        report.setScriptText(QStringLiteral("procedure Memo1OnBeforePrint(Sender: TfrxComponent);\r\nbegin\r\nend;\r\n\r\nbegin\r\n\r\nend."));
        auto* page = report.add(std::make_unique<report::ReportPage>());
        page->setName(QStringLiteral("Page1"));
        page->setPaper(215.9, 279.4, 1);
        page->setMargins(10, 10, 10, 10);
        // 215.9 less the two side margins leaves 195.9 mm, in pixels. The bands take this full
        // width.
        const double width = page->printableWidthPx();

        auto* header = page->add(std::make_unique<report::Band>(QStringLiteral("TfrxPageHeader")));
        header->setName(QStringLiteral("PageHeader1"));
        // On the page the bands occupy 5 to 30, 46 to 52 and 66 to 70 mm. The gaps matter: the
        // designer tests start a rubber band on the empty paper between header and master.
        header->setGeometry(0, mmToPx(5), width, mmToPx(25));
        auto* title = memo(*header, QStringLiteral("Memo1"), 40, 3, 120, 5, QStringLiteral("Certificado laboral"));
        title->setEventHandler(QStringLiteral("OnBeforePrint"), QStringLiteral("Memo1OnBeforePrint"));
        memo(*header, QStringLiteral("Memo2"), 40, 12, 70, 4, QStringLiteral("Usuario: [gStCodUsua]"));
        auto* logo = header->add(std::make_unique<report::PictureView>());
        logo->setName(QStringLiteral("Picture1"));
        logo->setGeometry(0, 0, mmToPx(40), mmToPx(25));

        auto* master = page->add(std::make_unique<report::Band>(QStringLiteral("TfrxMasterData")));
        master->setName(QStringLiteral("MasterData1"));
        master->setGeometry(0, mmToPx(46), width, mmToPx(6));
        master->setDataSet(QStringLiteral("frxDBDtsEmple"), QStringLiteral("Empleados"));
        memo(*master, QStringLiteral("Memo3"), 0, 0, 60, 5, QStringLiteral("[Empleados.\"NOM_EMPL\"]"));
        memo(*master, QStringLiteral("Memo4"), 70, 0, 60, 5, QStringLiteral("[ValorEscrito(<Empleados.\"SAL_EMPL\">)]"));

        auto* footer = page->add(std::make_unique<report::Band>(QStringLiteral("TfrxPageFooter")));
        footer->setName(QStringLiteral("PageFooter1"));
        footer->setGeometry(0, mmToPx(66), width, mmToPx(4));
        memo(*footer, QStringLiteral("Memo5"), 0, 0, 40, 4, QStringLiteral("Página [PAGE#]"));
    }

    // Position and size are in millimetres relative to the band and are stored in pixels. The band
    // owns the new memo; the returned pointer is borrowed.
    static report::MemoView* memo(report::Band& band, const QString& name, double l, double t, double w, double h,
                                  const QString& text)
    {
        auto* m = band.add(std::make_unique<report::MemoView>());
        m->setName(name);
        m->setGeometry(mmToPx(l), mmToPx(t), mmToPx(w), mmToPx(h));
        m->setText(text);
        m->setFont(report::FontSpec::fromPoints(QStringLiteral("Arial"), 8));
        return m;
    }
};

} // namespace vgn::testing
