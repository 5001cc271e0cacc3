// Benchmark: load and save a layout (LayoutReader + LayoutWriter) against parsing the same bytes
// with QXmlStreamReader alone (every token, every element's attributes), measured in the same
// run. The two take turns in batches and the best batch of each counts, so a busy machine slows
// both alike. Before the ratio, the load and save must have kept the layout: the saved bytes
// hold the same elements as the file, and read again give the same objects. Prints the ratio;
// the aim is at most 1.3.
// Usage: report_layout_bench [FILE.fr3] [ROUNDS]
#include "report/model/Report.h"
#include "report/xml/LayoutReader.h"
#include "report/xml/LayoutWriter.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QXmlStreamReader>
#include <algorithm>
#include <cstdio>
#include <limits>

namespace {

QString largestSample()
{
    const QDir dir(QStringLiteral(VGN_FR3_SAMPLES));
    QString best;
    qint64 size = -1;
    for (const QFileInfo& f : dir.entryInfoList({QStringLiteral("*.fr3")}, QDir::Files))
        if (f.size() > size) {
            size = f.size();
            best = f.filePath();
        }
    return best;
}

int elements(const QByteArray& bytes)
{
    QXmlStreamReader xml(bytes);
    int n = 0;
    while (!xml.atEnd())
        n += xml.readNext() == QXmlStreamReader::StartElement ? 1 : 0;
    return xml.hasError() ? -1 : n;
}

int objects(const vgn::report::ReportComponent& c)
{
    int n = 1;
    for (const auto& child : c.children())
        n += objects(*child);
    return n;
}

qint64 parseOnly(const QByteArray& bytes)
{
    QXmlStreamReader xml(bytes);
    qint64 n = 0;
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement)
            for (const QXmlStreamAttribute& a : xml.attributes())
                n += a.value().size();
    }
    return n;
}

} // namespace

int main(int argc, char** argv)
{
    const QString path = argc > 1 ? QString::fromLocal8Bit(argv[1]) : largestSample();
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 500;
    QFile f(path);
    if (path.isEmpty() || !f.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "report_layout_bench: no layout to read (%s)\n", qPrintable(path));
        return 1;
    }
    const QByteArray bytes = f.readAll();
    vgn::report::LayoutReader reader;
    vgn::report::LayoutWriter writer;
    qint64 sink = 0;
    // Warm up both paths once.
    sink += parseOnly(bytes);
    vgn::report::Report warm;
    reader.read(bytes, warm);
    const QByteArray saved = writer.write(warm);
    sink += saved.size();
    vgn::report::Report again;
    reader.read(saved, again);
    if (elements(saved) != elements(bytes) || objects(again) != objects(warm)) {
        std::fprintf(
            stderr,
            "report_layout_bench: not the same work, no ratio: the file has %d elements, its save %d; "
            "%d objects loaded, %d from the save\n",
            elements(bytes), elements(saved), objects(warm), objects(again));
        return 1;
    }

    // Twenty batches each; a batch is at least one round.
    const int batches = 20;
    const int perBatch = std::max(1, rounds / batches);
    qint64 baseline = std::numeric_limits<qint64>::max(), ours = baseline, readOnly = baseline;
    QElapsedTimer t;
    for (int b = 0; b < batches; ++b) {
        t.start();
        for (int i = 0; i < perBatch; ++i)
            sink += parseOnly(bytes);
        baseline = std::min(baseline, t.nsecsElapsed());
        t.restart();
        for (int i = 0; i < perBatch; ++i) {
            vgn::report::Report r;
            reader.read(bytes, r);
            sink += writer.write(r).size();
        }
        ours = std::min(ours, t.nsecsElapsed());
        t.restart();
        for (int i = 0; i < perBatch; ++i) {
            vgn::report::Report r;
            reader.read(bytes, r);
            sink += r.children().size();
        }
        readOnly = std::min(readOnly, t.nsecsElapsed());
    }
    std::printf("layout: %s (%lld bytes), %d rounds\n", qPrintable(QDir(path).dirName()), qlonglong(bytes.size()),
                perBatch * batches);
    std::printf("QXmlStreamReader parse: %.3f ms per round (best batch of %d)\n", baseline / 1e6 / perBatch, batches);
    std::printf("load + save:            %.3f ms per round (load alone %.3f)\n", ours / 1e6 / perBatch,
                readOnly / 1e6 / perBatch);
    std::printf("ratio (load + save / parse): %.2f   (target <= 1.30)   [%lld]\n", double(ours) / double(baseline),
                qlonglong(sink % 10));
    return 0;
}
