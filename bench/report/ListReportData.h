// The templates list report with made-up data, as the report benchmarks print it: the
// starting list layout and its two datasets (templates and company) filled in memory.
#pragma once

#include "module/core/BuiltinLayouts.h"
#include "report/model/Report.h"
#include "report/model/ReportDataSet.h"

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
