// Benchmark: opening the largest sample layout in the designer (read, window built, first paint,
// every picture drawn) against reading the same layout without widgets, in the same run; and one edit among 1,000
// objects: a move with its undo entry, its undo, and the canvas repaint that follows. Prints
// milliseconds and the open ratio (aim: within 3x the plain load; an edit under one 16 ms frame).
// Usage: report_designer_bench [FILE.fr3] [ROUNDS] [open]   ("open": the open only, for profiling)
#include "report/designer/DesignDocument.h"
#include "report/designer/DesignerWindow.h"
#include "report/designer/PageCanvas.h"
#include "report/model/Band.h"
#include "report/model/MemoView.h"
#include "report/model/Report.h"
#include "report/model/ReportPage.h"
#include "report/model/Units.h"
#include "report/xml/LayoutReader.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPixmap>
#include <QScreen>
#include <cstdio>
#include <memory>

using namespace vgn::report;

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

double ms(qint64 ns) { return double(ns) / 1e6; }

// The open is timed until the window's first paint (and the pictures that arrived after it). That
// paint must have drawn the whole visible page: the canvas as it is on screen is compared, after
// the timing, with the same area drawn afresh from the layout.
bool pageOnScreenIsComplete(DesignerWindow& w)
{
    PageCanvas* canvas = w.canvas();
    const QRect visible = canvas->visibleRegion().boundingRect();
    if (visible.isEmpty())
        return false;
    const QPoint at = canvas->mapTo(&w, visible.topLeft());
    const QImage onScreen =
        w.screen()->grabWindow(w.winId(), at.x(), at.y(), visible.width(), visible.height()).toImage();
    canvas->setPage(canvas->page()); // forget the kept drawing: the reference is drawn anew
    const QImage fresh = canvas->grab(visible).toImage();
    return !onScreen.isNull() && onScreen.convertToFormat(QImage::Format_RGB32) == fresh.convertToFormat(QImage::Format_RGB32);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString path = argc > 1 ? QString::fromLocal8Bit(argv[1]) : largestSample();
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 20;
    QFile f(path);
    if (path.isEmpty() || !f.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "report_designer_bench: no layout to read (%s)\n", qPrintable(path));
        return 1;
    }
    const QByteArray bytes = f.readAll();
    LayoutReader reader;
    DesignerDialogs quiet;
    quiet.showError = [](const QString&) {};
    quiet.showMessage = [](const QString&) {};

    // Warm both paths once (fonts, styles, allocations).
    {
        Report r;
        reader.read(bytes, r);
        DesignerWindow w(r, DesignerSettings(), quiet);
        w.show();
        w.canvas()->finishPictures();
        QApplication::processEvents();
    }
    // Opening ends when the page is on screen, every picture drawn; freeing the window and the
    // report afterwards is left out of both figures alike.
    QElapsedTimer t;
    qint64 plain = 0, constructed = 0, shown = 0, complete = 0;
    int waited = 0, incomplete = 0;
    for (int i = 0; i < rounds; ++i) {
        {
            t.start();
            auto r = std::make_unique<Report>();
            reader.read(bytes, *r);
            plain += t.nsecsElapsed();
        }
        t.start();
        auto r = std::make_unique<Report>();
        reader.read(bytes, *r);
        const qint64 read = t.nsecsElapsed();
        auto w = std::make_unique<DesignerWindow>(*r, DesignerSettings(), quiet);
        const qint64 made = t.nsecsElapsed();
        w->show();
        QApplication::processEvents(); // the window laid out and painted once
        const qint64 onScreen = t.nsecsElapsed();
        // Pictures decode off the main thread; the page is complete once each one is on screen.
        if (w->canvas()->hasPendingPictures()) {
            ++waited;
            w->canvas()->finishPictures();
            QApplication::processEvents(); // the pictures' places painted
        }
        const qint64 whole = t.nsecsElapsed();
        constructed += made - read;
        shown += onScreen - made;
        complete += whole;
        if (!pageOnScreenIsComplete(*w))
            ++incomplete;
        w.reset();
    }
    std::printf("layout %s (%lld bytes), %d rounds\n", qPrintable(QFileInfo(path).fileName()), qint64(bytes.size()), rounds);
    std::printf("plain load      %8.3f ms\n", ms(plain / rounds));
    std::printf("designer open   %8.3f ms (read, window built, shown and painted, every picture drawn)\n",
                ms(complete / rounds));
    std::printf("  window constructed %7.3f ms, shown and painted %7.3f ms (%d of %d rounds waited for a picture)\n",
                ms(constructed / rounds), ms(shown / rounds), waited, rounds);
    if (incomplete > 0) {
        std::printf("the page on screen differed from a full repaint in %d of %d rounds: no ratio\n", incomplete, rounds);
        return 2;
    }
    std::printf("  the page on screen equals a full repaint in every round\n");
    std::printf("open ratio      %8.2f (aim <= 3; until every picture is drawn)\n", double(complete) / double(plain));
    // The window's own share: the same open on a new, empty report (no layout to read).
    qint64 emptyMade = 0, emptyShown = 0;
    for (int i = 0; i < rounds; ++i) {
        t.start();
        auto r = std::make_unique<Report>();
        auto w = std::make_unique<DesignerWindow>(*r, DesignerSettings(), quiet);
        emptyMade += t.nsecsElapsed();
        w->show();
        QApplication::processEvents();
        emptyShown += t.nsecsElapsed();
    }
    std::printf("  an empty report opens in %7.3f ms (constructed %7.3f ms, shown and painted %7.3f ms): the window's fixed cost\n",
                ms(emptyShown / rounds), ms(emptyMade / rounds), ms((emptyShown - emptyMade) / rounds));
    if (argc > 3 && QByteArray(argv[3]) == "open")
        return 0;

    // A thousand memos on one band, edited through the designer window's document.
    Report big;
    DesignerSettings settings;
    settings.applyToNewReport(big);
    ReportPage* page = big.pages().front();
    auto* band = page->add(std::make_unique<Band>(QStringLiteral("TfrxMasterData")));
    band->setName(QStringLiteral("MasterData1"));
    band->setGeometry(0, 0, page->printableWidthPx(), units::mmToPx(250));
    for (int i = 0; i < 1000; ++i) {
        auto* m = band->add(std::make_unique<MemoView>());
        m->setName(QStringLiteral("Memo%1").arg(i + 1));
        m->setGeometry(units::mmToPx((i % 19) * 10), units::mmToPx((i / 19) * 4.5), units::mmToPx(9), units::mmToPx(4));
        m->setText(QStringLiteral("[Data.\"F%1\"]").arg(i));
    }
    DesignerWindow w(big, settings, quiet);
    w.show();
    QApplication::processEvents();
    DesignDocument& doc = w.document();
    ReportComponent* target = big.findObject(u"Memo500");
    doc.select({target});
    QApplication::processEvents();
    const int edits = 200;
    qint64 move = 0, undo = 0, frame = 0, full = 0;
    for (int i = 0; i < edits; ++i) {
        t.start();
        doc.moveBy({target}, 1, 0);
        move += t.nsecsElapsed();
        QApplication::processEvents(); // the repaint the move asked for
        frame += t.nsecsElapsed();
        t.start();
        doc.undo();
        undo += t.nsecsElapsed();
        QApplication::processEvents();
    }
    for (int i = 0; i < 20; ++i) {
        t.start();
        w.canvas()->grab();
        full += t.nsecsElapsed();
    }
    std::printf("1,000 objects: move with its undo entry %7.3f ms, undo %7.3f ms\n", ms(move / edits), ms(undo / edits));
    std::printf("  move and its repaint (one frame) %7.3f ms (aim < 16), whole page repainted %7.3f ms\n",
                ms(frame / edits), ms(full / 20));
    return 0;
}
