// Fixtures of the page-preparation, rendering and export tests: the templates list report
// (a layout file under fixtures/) fed from memory datasets (templates and the company
// header), and a small failing dataset.
#pragma once

#include "report/model/Report.h"
#include "report/model/ReportDataSet.h"
#include "report/xml/LayoutReader.h"

#include <QBuffer>
#include <QImage>
#include <memory>
#include <stdexcept>

namespace vgn::testing {

// Encodes a one-colour picture in memory: the buffer writes straight into bytes, so no file is
// needed.
inline QByteArray pngBytes(const QSize& size, const QColor& color)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    image.save(&b, "PNG");
    return bytes;
}

// Owns the report and its two datasets. The report is given only raw pointers to them, so the
// fixture has to stay alive while a report is prepared from it.
struct ListReport
{
    report::Report report;
    std::unique_ptr<report::MemoryDataSet> templates;
    std::unique_ptr<report::MemoryDataSet> company;

    // `rows` templates; every third one has a layout (PLA_PPLA not null).
    explicit ListReport(int rows, const QByteArray& logo = pngBytes({80, 50}, Qt::darkBlue))
    {
        report::LayoutReader().readFile(QStringLiteral(VGN_TEST_FIXTURES "/list_report.fr3"), report);
        // A dataset is offered under two names. One that takes its place has to carry the same
        // pair, as in the failing dataset test.
        templates = std::make_unique<report::MemoryDataSet>(
            QStringLiteral("frxDBDtsGnPplad"), QStringLiteral("QryGnPplad"),
            QStringList{QStringLiteral("COD_EMPR"), QStringLiteral("COD_PPLA"), QStringLiteral("NOM_PPLA"),
                        QStringLiteral("PLA_PPLA")});
        // Codes run from 1 without gaps, which lets tests check the printed order. With 7 rows,
        // rows 3 and 6 have a layout; with 0 rows the dataset stays empty.
        for (int i = 1; i <= rows; ++i)
            templates->addRow({1, i, QStringLiteral("Plantilla número %1").arg(i),
                               i % 3 == 0 ? QVariant(QByteArray("<TfrxReport/>")) : QVariant()});
        company = std::make_unique<report::MemoryDataSet>(
            QStringLiteral("frxDBDtsGnEmpre"), QStringLiteral("QryGnEmpre"),
            QStringList{QStringLiteral("COD_EMPR"), QStringLiteral("NOM_EMPR"), QStringLiteral("NIT_EMPR"),
                        QStringLiteral("PAI_EMPR"), QStringLiteral("BMP_REPO")});
        // A null logo becomes a null field. Other bytes are stored as they are, so a test can pass
        // something that is not a picture.
        company->addRow({1, QStringLiteral("Compañía Andina de Servicios S.A."), QStringLiteral("900.123.456-7"),
                         QStringLiteral("CO"), logo.isNull() ? QVariant() : QVariant(logo)});
        report.dataSets().offer(templates.get());
        report.dataSets().offer(company.get());
        // Names are matched without regard to case, and for other names value is left as it came.
        report.onGetValue = [](const QString& name, QVariant& value) {
            if (name.compare(QLatin1String("gStCodUsua"), Qt::CaseInsensitive) == 0)
                value = QStringLiteral("ADMIN");
            else if (name.compare(QLatin1String("gStDateFormat"), Qt::CaseInsensitive) == 0)
                value = QStringLiteral("dd/mm/yyyy");
        };
    }
};

// Rows in memory that fail when the reader moves past row `failAt`.
class FailingDataSet : public report::MemoryDataSet
{
public:
    // The parameter failAt is the last row that can be read, counted from 1.
    FailingDataSet(const QString& name, const QString& user, const QStringList& fields, int failAt)
        : MemoryDataSet(name, user, fields), failAt_(failAt)
    {
    }
    void first() override
    {
        // Starting over resets the count, so a second pass over the rows fails at the same row as
        // the first.
        read_ = 1;
        MemoryDataSet::first();
    }
    void next() override
    {
        // Counts before moving. With failAt 5, four calls take read_ from 1 to 5; the fifth makes
        // it 6 and throws while the base class is still on row 5.
        if (++read_ > failAt_)
            throw std::runtime_error("connection lost while reading rows");
        MemoryDataSet::next();
    }

private:
    int failAt_;
    // Number of the current row, counted from 1; 0 until first() is called.
    int read_ = 0;
};

} // namespace vgn::testing
