// The templates list report with made-up data, as the report benchmarks print it: the
// starting list layout and its two datasets (templates and company) filled in memory.
#pragma once

#include "module/core/BuiltinLayouts.h"
#include "report/model/Band.h"
#include "report/model/Report.h"
#include "report/model/ReportDataSet.h"
#include "report/model/ReportPage.h"
#include "report/model/Units.h"

#include <cmath>
#include <stdexcept>

struct ListReportData
{
    explicit ListReportData(int rows)
    {
        using vgn::report::MemoryDataSet;
        for (int i = 1; i <= rows; ++i)
            templates.addRow({i, templateName(i), i % 3 == 0 ? QVariant(QByteArray("x")) : QVariant()});
        company.addRow({QStringLiteral("VELMOR DEMO S.A.S."), QStringLiteral("900123456"), QVariant()});
    }

    static QString templateName(int i) { return QStringLiteral("PLANTILLA DINÁMICA DE PRUEBA NÚMERO %1").arg(i); }

    // The rows a page of the list layout holds: the printable height less the page header, the
    // column header and the page footer, in rows of the master band's height.
    static int rowsPerPage()
    {
        using namespace vgn::report;
        ListReportData data(0);
        Report report;
        data.buildInto(report);
        const ReportPage* page = report.pages().front();
        double free = units::mmToPx(page->paperHeight() - page->topMargin() - page->bottomMargin());
        double row = 0;
        for (const auto& child : page->children())
            if (const auto* band = dynamic_cast<const Band*>(child.get())) {
                if (band->kind() == BandKind::MasterData)
                    row = band->height();
                else if (band->kind() == BandKind::PageHeader || band->kind() == BandKind::ColumnHeader ||
                         band->kind() == BandKind::PageFooter)
                    free -= band->height();
            }
        if (row <= 0)
            throw std::runtime_error("the list layout has no master band");
        return int(std::floor(free / row + 1e-6));
    }
    // The pages the layout makes of `rows` templates.
    static int pagesFor(int rows) { return (rows + rowsPerPage() - 1) / rowsPerPage(); }

    // Builds the list layout into `report` and offers it the datasets (which must outlive it).
    void buildInto(vgn::report::Report& report)
    {
        vgn::module::BuiltinLayouts::buildGnPplad(report);
        report.dataSets().offer(&templates);
        report.dataSets().offer(&company);
    }

    vgn::report::MemoryDataSet templates{QStringLiteral("frxDBDtsGnPplad"), QStringLiteral("QryGnPplad"),
                                         {QStringLiteral("COD_PPLA"), QStringLiteral("NOM_PPLA"),
                                          QStringLiteral("PLA_PPLA")}};
    vgn::report::MemoryDataSet company{QStringLiteral("frxDBDtsGnEmpre"), QStringLiteral("QryGnEmpre"),
                                       {QStringLiteral("NOM_EMPR"), QStringLiteral("NIT_EMPR"),
                                        QStringLiteral("BMP_REPO")}};
};
