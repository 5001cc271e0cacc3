// The spreadsheet grid against a plain reference: edges found by sorting and a scan over every
// edge, the way a reader checks them by hand. Ties half-way between two edges, sides inside an
// edge's tolerance and sides beyond the outer edges must land where the reference puts them.
#include "report/export/CellGrid.h"
#include "report/export/ExportError.h"
#include "report/export/GridEdges.h"

#include <QRandomGenerator>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace vgn::report;

namespace {

constexpr double tolerance = 2.0; // the grid's, pixels at 96 dpi

std::vector<double> referenceEdges(std::vector<double> coordinates)
{
    std::sort(coordinates.begin(), coordinates.end());
    std::vector<double> edges;
    for (double c : coordinates)
        if (edges.empty() || c - edges.back() > tolerance)
            edges.push_back(c);
    return edges;
}

// The first of the nearest edges.
int referenceNearest(const std::vector<double>& edges, double value)
{
    int best = 0;
    for (int i = 1; i < int(edges.size()); ++i)
        if (std::abs(edges[size_t(i)] - value) < std::abs(edges[size_t(best)] - value))
            best = i;
    return best;
}

PreparedObject memo(const QString& name, const QRectF& rect)
{
    PreparedObject o;
    o.name = name;
    o.text = name;
    o.lines = {name};
    o.rect = rect;
    return o;
}

} // namespace

class ExportCellGridTest : public QObject
{
    Q_OBJECT

private slots:
    void edgesMatchTheReference_data()
    {
        QTest::addColumn<QList<double>>("coordinates");
        QTest::addColumn<QList<double>>("probes");
        const double nan = std::numeric_limits<double>::quiet_NaN();
        // 1.5 joins the edge at 0 and lies as far from 0 as from 3: the lower edge wins.
        QTest::newRow("tie half-way") << QList<double>{0, 1.5, 3, 10} << QList<double>{1.5, 6.5, 3, 0};
        QTest::newRow("cluster within tolerance")
            << QList<double>{5, 5.5, 6.9, 7.1, 20} << QList<double>{5.5, 6.9, 7.1, 13.55};
        QTest::newRow("chain keeps its lowest")
            << QList<double>{0, 1.9, 3.8, 5.7} << QList<double>{1.9, 3.8, 5.7};
        QTest::newRow("outside the edges") << QList<double>{10, 20, 30} << QList<double>{-100, 9, 31, 1e9};
        QTest::newRow("one edge") << QList<double>{0} << QList<double>{-1, 0, 1};
        QTest::newRow("undefined probe") << QList<double>{0, 10} << QList<double>{nan};
        QTest::newRow("negative and far apart") << QList<double>{-50, -47.5, 0, 1e6, 1e6 + 2.5}
                                                << QList<double>{-48.75, -47.5, 500000, 1e6 + 1.25};
        // Many coordinates of a long sheet, probed at every coordinate and between them.
        QRandomGenerator random(20260104);
        QList<double> many, probes;
        for (int i = 0; i < 3000; ++i)
            many << std::round(random.bounded(200000.0) * 4) / 4; // quarter pixels, as layouts in mm give
        for (int i = 0; i < 3000; ++i)
            probes << many[i] << many[i] + 1.0 << many[i] - 2.25 << random.bounded(200000.0);
        QTest::newRow("long sheet") << many << probes;
    }
    void edgesMatchTheReference()
    {
        QFETCH(QList<double>, coordinates);
        QFETCH(QList<double>, probes);
        const std::vector<double> expected = referenceEdges({coordinates.begin(), coordinates.end()});
        const GridEdges edges({coordinates.begin(), coordinates.end()}, tolerance);
        QCOMPARE(edges.positions(), expected);
        for (double probe : probes)
            if (edges.nearest(probe) != referenceNearest(expected, probe))
                QFAIL(qPrintable(QStringLiteral("%1 placed on edge %2, the reference says %3")
                                     .arg(probe, 0, 'g', 17)
                                     .arg(edges.nearest(probe))
                                     .arg(referenceNearest(expected, probe))));
    }

    // Tables of memos whose sides wander within the tolerance, over several stacked pages:
    // every memo covers the cells the reference edges give it.
    void gridMatchesTheReference_data()
    {
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<int>("pages");
        QTest::addColumn<int>("rows");
        QTest::newRow("one page") << quint32(1) << 1 << 12;
        QTest::newRow("three pages") << quint32(2) << 3 << 40;
        QTest::newRow("long") << quint32(3) << 8 << 60;
    }
    void gridMatchesTheReference()
    {
        QFETCH(quint32, seed);
        QFETCH(int, pages);
        QFETCH(int, rows);
        QRandomGenerator random(seed);
        // Left and right of three columns; 41.5 joins the edge that the first column's right
        // sides (40 to 41) make, so the first two columns meet on one edge.
        const double columnStarts[] = {0, 40, 41.5, 160, 200, 330};
        std::vector<PreparedPage> prepared(static_cast<size_t>(pages));
        for (int p = 0; p < pages; ++p)
            for (int r = 0; r < rows; ++r)
                for (int c = 0; c + 1 < int(std::size(columnStarts)); c += 2) {
                    const double jitter = random.bounded(1.0);
                    const double left = columnStarts[c] + (c == 2 ? 0 : jitter);
                    const double right = columnStarts[c + 1] + random.bounded(1.0);
                    prepared[size_t(p)].objects.push_back(
                        memo(QStringLiteral("M%1_%2_%3").arg(p).arg(r).arg(c),
                             QRectF(QPointF(left, 20 + r * 18.0 + jitter), QPointF(right, 36 + r * 18.0))));
                }
        std::vector<const PreparedPage*> stacked;
        for (const PreparedPage& page : prepared)
            stacked.push_back(&page);
        const CellGrid grid = CellGrid::build(stacked, GridOptions{});

        std::vector<double> xs{0}, ys{0};
        std::vector<std::pair<const PreparedObject*, QRectF>> placed;
        double offset = 0;
        for (const PreparedPage& page : prepared) {
            for (const PreparedObject& o : page.objects) {
                const QRectF r = o.rect.translated(0, offset);
                placed.emplace_back(&o, r);
                xs.insert(xs.end(), {r.left(), r.right()});
                ys.insert(ys.end(), {r.top(), r.bottom()});
            }
            offset += page.sizePx().height();
        }
        const std::vector<double> columns = referenceEdges(xs), rowEdges = referenceEdges(ys);
        QCOMPARE(grid.columnWidths.size(), columns.size() - 1);
        QCOMPARE(grid.rowHeights.size(), rowEdges.size() - 1);
        QCOMPARE(grid.objects.size(), placed.size());
        for (const auto& [object, r] : placed) {
            const auto it = std::find_if(grid.objects.begin(), grid.objects.end(),
                                         [object](const PlacedObject& p) { return p.object == object; });
            QVERIFY(it != grid.objects.end());
            const int c0 = referenceNearest(columns, r.left()), c1 = referenceNearest(columns, r.right()) - 1;
            const int r0 = referenceNearest(rowEdges, r.top()),
                      r1 = referenceNearest(rowEdges, r.bottom()) - 1;
            QCOMPARE(it->cells, QRect(QPoint(c0, r0), QPoint(c1, r1)));
            QCOMPARE(it->text, object->text);
        }
    }

    // A damaged file of prepared pages may hold positions no cell has.
    void undefinedPositionIsRefused()
    {
        PreparedPage page;
        page.objects.push_back(memo(QStringLiteral("Total"), QRectF(0, 0, 50, 20)));
        page.objects.push_back(
            memo(QStringLiteral("Roto"), QRectF(std::numeric_limits<double>::quiet_NaN(), 0, 50, 20)));
        try {
            CellGrid::build({&page}, GridOptions{});
            QFAIL("a grid was built around an undefined position");
        } catch (const ExportError& error) {
            QVERIFY2(error.text().contains(QLatin1String("\"Roto\"")), error.what());
        }
    }
};

QTEST_MAIN(ExportCellGridTest)
#include "export_cell_grid_test.moc"
