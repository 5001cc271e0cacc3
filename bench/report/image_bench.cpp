// The templates list report over 10,000 templates (223 pages) to PNG files, drawn and encoded on
// one thread against the same export on 4 threads and on every core, in the same run. Prints
// the times and the speed-up of 4 threads over one; the aim is at least 4x on a 4-core machine.
#include "module/core/BuiltinLayouts.h"
#include "report/export/ImageExporter.h"
#include "report/layout/ReportPreparer.h"
#include "report/model/Report.h"
#include "report/model/ReportDataSet.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>

using namespace vgn::report;

namespace {

PreparedReport listReport(int rows)
{
    Report report;
    vgn::module::BuiltinLayouts::buildGnPplad(report);
    MemoryDataSet templates(QStringLiteral("frxDBDtsGnPplad"), QStringLiteral("QryGnPplad"),
                            {QStringLiteral("COD_PPLA"), QStringLiteral("NOM_PPLA"), QStringLiteral("PLA_PPLA")});
    for (int i = 1; i <= rows; ++i)
        templates.addRow({i, QStringLiteral("PLANTILLA DINÁMICA DE PRUEBA NÚMERO %1").arg(i),
                          i % 3 == 0 ? QVariant(QByteArray("x")) : QVariant()});
    MemoryDataSet company(QStringLiteral("frxDBDtsGnEmpre"), QStringLiteral("QryGnEmpre"),
                          {QStringLiteral("NOM_EMPR"), QStringLiteral("NIT_EMPR"), QStringLiteral("BMP_REPO")});
    company.addRow({QStringLiteral("VELMOR DEMO S.A.S."), QStringLiteral("900123456"), QVariant()});
    report.dataSets().offer(&templates);
    report.dataSets().offer(&company);
    return ReportPreparer(report).prepare();
}

double exportSeconds(const PreparedReport& prepared, int threads)
{
    QTemporaryDir dir;
    ImageExporter png(QStringLiteral("png"));
    png.setThreads(threads);
    QElapsedTimer t;
    t.start();
    png.exportToFile(prepared, dir.filePath(QStringLiteral("list.png")));
    return t.nsecsElapsed() / 1e9;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    const PreparedReport prepared = listReport(10000);
    const int cores = QThread::idealThreadCount();
    const double one = exportSeconds(prepared, 1);
    const double four = exportSeconds(prepared, 4);
    const double all = exportSeconds(prepared, cores);
    std::printf("list report, %d pages to PNG files\n", prepared.pageCount());
    std::printf("  1 thread   : %7.3f s\n", one);
    std::printf("  4 threads  : %7.3f s  %.2fx\n", four, one / four);
    std::printf("  %2d threads : %7.3f s  %.2fx\n", cores, all, one / all);
    std::printf("  speed-up of 4 threads over one: %.2fx (target >= 4x on a 4-core machine)\n", one / four);
    return 0;
}
