// The page canvas keeps the drawn page and redraws only what an edit touched, and decodes
// embedded pictures off the main thread: what it shows after any edit and its undo must equal
// the page drawn afresh, and every picture must appear once decoded.
#include "designer_fixtures.h"
#include "quiet_dialogs.h"

#include "report/designer/DataTree.h"
#include "report/designer/DesignerWindow.h"
#include "report/designer/ObjectInspector.h"
#include "report/designer/PageCanvas.h"
#include "report/designer/ScrollBarStyle.h"
#include "report/model/BarcodeView.h"
#include "report/model/Band.h"
#include "report/model/MemoView.h"
#include "report/model/PictureView.h"

#include <QApplication>
#include <QBuffer>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QStyleOptionViewItem>
#include <QTest>

using namespace vgn::report;
using vgn::testing::LetterLayout;
using vgn::testing::quietDialogs;
using vgn::testing::mmToPx;

namespace {

QByteArray png(const QColor& color)
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The page as a canvas that never drew it before shows it.
QImage drawnAfresh(DesignDocument& doc, ReportPage* page, double zoom)
{
    PageCanvas fresh(doc);
    fresh.setZoom(zoom);
    fresh.setPage(page);
    fresh.finishPictures();
    return fresh.grab().toImage();
}

QColor colorAtCentre(PageCanvas& canvas, const ReportComponent& c)
{
    const QRectF r = canvas.objectRect(c);
    return canvas.grab().toImage().pixelColor(canvas.toWidget(r.center()).toPoint());
}

// The handles' fill and the selection's outline.
const QColor selectionBlue(0, 90, 200);

// Pixels of the selection's colour that stand outside the frame of a selected object (its
// outline and handles, a few pixels either side of its edges), and handles with no such pixel:
// both empty when the marks sit on the selection alone. `shown` is the canvas (or part of it,
// from `origin`) in widget pixels.
QStringList misplacedMarks(PageCanvas& canvas, DesignDocument& doc, const QImage& shown, QPoint origin = QPoint())
{
    constexpr int reach = 5; // half a handle and its border, and a pixel of rounding
    QRegion allowed;
    QList<QPointF> handles;
    for (ReportComponent* c : doc.selection()) {
        if (doc.pageOf(c) != canvas.page())
            continue;
        const QRectF lr = canvas.objectRect(*c);
        const QRectF wr(canvas.toWidget(lr.topLeft()), canvas.toWidget(lr.bottomRight()));
        const QRect outer = wr.adjusted(-reach, -reach, reach, reach).toAlignedRect();
        const QRect inner = wr.adjusted(reach, reach, -reach, -reach).toRect();
        allowed += QRegion(outer).subtracted(inner.isValid() ? QRegion(inner) : QRegion());
        if (dynamic_cast<Band*>(c)) {
            handles << QPointF(wr.center().x(), wr.bottom());
        } else {
            handles << wr.topLeft() << wr.topRight() << wr.bottomLeft() << wr.bottomRight()
                    << QPointF(wr.center().x(), wr.top()) << QPointF(wr.center().x(), wr.bottom())
                    << QPointF(wr.left(), wr.center().y()) << QPointF(wr.right(), wr.center().y());
        }
    }
    QStringList found;
    int stray = 0;
    QPoint firstStray;
    QRegion blue;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            if (shown.pixelColor(x, y) == selectionBlue) {
                const QPoint at = origin + QPoint(x, y);
                blue += QRect(at, QSize(1, 1));
                if (!allowed.contains(at) && stray++ == 0)
                    firstStray = at;
            }
    if (stray)
        found << QStringLiteral("%1 stray pixels, the first at %2,%3").arg(stray).arg(firstStray.x()).arg(firstStray.y());
    const QRect visible(origin, shown.size());
    for (const QPointF& h : handles) {
        const QRect around = QRectF(h - QPointF(2, 2), QSizeF(4, 4)).toAlignedRect();
        if (visible.contains(around) && !blue.intersects(around))
            found << QStringLiteral("no handle at %1,%2").arg(h.x()).arg(h.y());
    }
    return found;
}

} // namespace

class PageCanvasTest : public QObject
{
    Q_OBJECT
private slots:
    void keptPageEqualsAFreshDrawingAfterEditsAndUndo()
    {
        LetterLayout l;
        auto* logo = dynamic_cast<PictureView*>(l.report.findObject(u"Picture1"));
        logo->setPicture(QStringLiteral("TPNGObject"), png(Qt::red));
        DesignerWindow w(l.report, DesignerSettings(), quietDialogs());
        w.show();
        QApplication::processEvents();
        PageCanvas* canvas = w.canvas();
        canvas->finishPictures();
        DesignDocument& doc = w.document();
        ReportPage* page = canvas->page();
        ReportComponent* memo = l.report.findObject(u"Memo3");
        Band* master = dynamic_cast<Band*>(l.report.findObject(u"MasterData1"));

        const std::vector<std::pair<const char*, std::function<void()>>> edits = {
            {"move", [&] { doc.moveBy({memo}, mmToPx(20), mmToPx(1)); }},
            {"resize", [&] { doc.resizeBy({memo}, mmToPx(15), 0); }},
            {"text", [&] { doc.editObjects(QStringLiteral("text"), {memo}, [](ReportComponent& c) {
                 static_cast<MemoView&>(c).setText(QStringLiteral("Otro texto más largo"));
             }); }},
            {"picture", [&] { doc.editObjects(QStringLiteral("picture"), {logo}, [](ReportComponent& c) {
                 static_cast<PictureView&>(c).setPicture(QStringLiteral("TPNGObject"), png(Qt::blue));
             }); }},
            {"band height", [&] { doc.resizeBy({master}, 0, mmToPx(8)); }},
            {"delete", [&] { doc.deleteObjects({l.report.findObject(u"Memo4")}); }},
            {"zoom", [&] { canvas->setZoom(1.5); }},
            {"undo all", [&] { while (doc.undoStack().canUndo()) doc.undo(); }},
            {"redo two", [&] { doc.redo(); doc.redo(); }},
        };
        doc.select({memo});
        for (const auto& [name, edit] : edits) {
            edit();
            QApplication::processEvents(); // the repaint the edit asked for, into the kept page
            canvas->finishPictures();
            doc.clearSelection(); // marks are drawn over the page, not kept in it
            QVERIFY2(canvas->grab().toImage() == drawnAfresh(doc, page, canvas->zoom()), name);
            doc.select({memo});
        }
    }

    // A canvas that takes over the drawing memory of one that went shows its own page, nothing of
    // the page drawn there before.
    void aCanvasAfterAnotherDrawsOnlyItsOwnPage()
    {
        LetterLayout before, after;
        static_cast<MemoView*>(after.report.findObject(u"Memo3"))->setGeometry(mmToPx(100), 0, mmToPx(60), mmToPx(12));
        static_cast<MemoView*>(after.report.findObject(u"Memo5"))->setText(QStringLiteral("Otro"));
        {
            DesignerWindow w(before.report, DesignerSettings(), quietDialogs());
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            w.canvas()->grab();
        }
        DesignerWindow w(after.report, DesignerSettings(), quietDialogs());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        PageCanvas* canvas = w.canvas();
        const QImage shown = canvas->grab().toImage();
        QCOMPARE(shown, drawnAfresh(w.document(), canvas->page(), canvas->zoom()));
    }

    // The first paint goes straight to the screen, the later ones through the kept drawing: where
    // the canvas sits in the window must not change a pixel (the workspace's shades, dotted lines).
    void thePageOnScreenLooksAsThePageKept()
    {
        LetterLayout l;
        DesignerWindow w(l.report, DesignerSettings(), quietDialogs());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QApplication::processEvents();
        PageCanvas* canvas = w.canvas();
        const QRect visible = canvas->visibleRegion().boundingRect();
        QVERIFY(visible.width() > 100 && visible.height() > 100);
        const QPoint at = canvas->mapTo(&w, visible.topLeft());
        const auto onScreen = [&] {
            return w.screen()->grabWindow(w.winId(), at.x(), at.y(), visible.width(), visible.height()).toImage().convertToFormat(QImage::Format_RGB32);
        };
        const QImage first = onScreen();
        const QImage kept = canvas->grab(visible).toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(first, kept);
        canvas->update(); // drawn again from what was kept
        QApplication::processEvents();
        QCOMPARE(onScreen(), kept);
    }

    // The selection's handles stand on the selected object's corners and edges and nowhere else,
    // on the screen and in a picture of the canvas, after each edit, its undo, a zoom and a scroll.
    void handlesStandOnTheSelectionAlone()
    {
        LetterLayout l;
        DesignerWindow w(l.report, DesignerSettings(), quietDialogs());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        PageCanvas* canvas = w.canvas();
        DesignDocument& doc = w.document();
        ReportPage* page = canvas->page();
        auto* scroll = w.findChild<QScrollArea*>(QStringLiteral("CanvasScroll"));
        Band* added = nullptr;
        ReportComponent* memo = nullptr;
        const std::vector<std::pair<const char*, std::function<void()>>> steps = {
            {"select a memo", [&] { doc.select({l.report.findObject(u"Memo3")}); }},
            {"add a band", [&] { added = doc.addBand(page, BandKind::ReportSummary); doc.select({added}); }},
            {"add a memo", [&] {
                 memo = doc.addMemo(added, QRectF(mmToPx(20), mmToPx(2), mmToPx(40), mmToPx(5)), QStringLiteral("Total"));
                 doc.select({memo});
             }},
            {"move", [&] { doc.moveBy({memo}, mmToPx(10), 0); }},
            {"zoom", [&] { canvas->setZoom(2); }},
            {"scroll", [&] { scroll->ensureVisible(int(canvas->toWidget(canvas->objectRect(*memo).center()).x()),
                                                   int(canvas->toWidget(canvas->objectRect(*memo).center()).y())); }},
            {"zoom past the kept drawing", [&] { canvas->setZoom(4); }}, // drawn straight, nothing kept
            {"scroll again", [&] { scroll->ensureVisible(int(canvas->toWidget(canvas->objectRect(*memo).topLeft()).x()),
                                                         int(canvas->toWidget(canvas->objectRect(*memo).topLeft()).y())); }},
            {"delete", [&] { doc.deleteObjects({memo}); }},
            {"undo", [&] { doc.undo(); doc.select({l.report.findObject(memo->name())}); }},
            {"zoom back", [&] { canvas->setZoom(1); }},
            {"select a band", [&] { doc.select({l.report.findObject(u"MasterData1")}); }},
        };
        for (const auto& [name, step] : steps) {
            step();
            QApplication::processEvents();
            const QRect visible = canvas->visibleRegion().boundingRect();
            const QPoint at = canvas->mapTo(&w, visible.topLeft());
            const QImage onScreen = w.screen()->grabWindow(w.winId(), at.x(), at.y(), visible.width(), visible.height()).toImage();
            const QStringList screen = misplacedMarks(*canvas, doc, onScreen, visible.topLeft());
            QVERIFY2(screen.isEmpty(), qPrintable(QStringLiteral("%1, on the screen: %2").arg(name, screen.join(QStringLiteral("; ")))));
            const QStringList picture = misplacedMarks(*canvas, doc, canvas->grab().toImage());
            QVERIFY2(picture.isEmpty(), qPrintable(QStringLiteral("%1, in a picture: %2").arg(name, picture.join(QStringLiteral("; ")))));
        }
    }

    void picturesAppearOnceDecodedAndFollowTheirData()
    {
        LetterLayout l;
        auto* logo = dynamic_cast<PictureView*>(l.report.findObject(u"Picture1"));
        logo->setPicture(QStringLiteral("TPNGObject"), png(Qt::red));
        DesignDocument doc(l.report, DesignerSettings());
        PageCanvas canvas(doc);
        canvas.setPage(l.report.pages().front());
        canvas.finishPictures();
        QVERIFY(!canvas.hasPendingPictures());
        QCOMPARE(colorAtCentre(canvas, *logo), QColor(Qt::red));

        // New data is decoded anew; a picture that arrives while nobody waits is drawn as well.
        logo->setPicture(QStringLiteral("TPNGObject"), png(Qt::blue));
        canvas.layoutChanged({logo});
        canvas.grab();
        QTRY_VERIFY(!canvas.hasPendingPictures());
        QCOMPARE(colorAtCentre(canvas, *logo), QColor(Qt::blue));

        // Damaged data decodes to nothing: the frame of a missing picture, and nothing pending.
        logo->properties().set(QStringLiteral("Picture.PropData"), QStringLiteral("0A0400FF"));
        canvas.layoutChanged({logo});
        canvas.grab();
        canvas.finishPictures();
        QVERIFY(!canvas.hasPendingPictures());
        QCOMPARE(colorAtCentre(canvas, *logo).blue(), colorAtCentre(canvas, *logo).red());
    }

    // A bar code shows as the code it prints: its fixed text, or while its value is known only
    // when the report runs, a sample its kind accepts; a kind the engine does not draw says so.
    void barCodesAreDrawnAsCodes()
    {
        struct Case
        {
            const char* barType;
            const char* text;
            const char* expression;
            bool drawn;
        };
        const Case cases[] = {
            {"bcCode128", "ABC-123", "", true},
            {"bcCode_2_5_interleaved", "[Datos.\"Codigo\"]", "", true}, // digits only: a sample
            {"bcCodeEAN13", "", "<Datos.\"Ean\">", true},
            {"bcCodeQR", "https://example.org/a", "", true},
            {"bcNoSuchCode", "123", "", false},
        };
        for (const Case& c : cases) {
            LetterLayout l;
            Band* master = dynamic_cast<Band*>(l.report.findObject(u"MasterData1"));
            auto* code = master->add(std::make_unique<BarcodeView>(
                QLatin1String(c.barType) == QLatin1String("bcCodeQR") ? QStringLiteral("TfrxBarcode2DView")
                                                                     : QStringLiteral("TfrxBarCodeView")));
            code->setName(QStringLiteral("BarCode1"));
            code->properties().set(QStringLiteral("BarType"), QString::fromLatin1(c.barType));
            code->properties().set(QStringLiteral("Text"), QString::fromUtf8(c.text));
            code->properties().set(QStringLiteral("Expression"), QString::fromUtf8(c.expression));
            code->setGeometry(mmToPx(120), 0, mmToPx(50), master->height());
            DesignDocument doc(l.report, DesignerSettings());
            PageCanvas canvas(doc);
            canvas.setPage(l.report.pages().front());
            const QImage shown = canvas.grab().toImage();
            // Black runs across the code's middle row: several for bars or modules, none for a caption.
            const QRectF r = canvas.objectRect(*code);
            const int y = canvas.toWidget(r.center()).toPoint().y();
            const int x0 = canvas.toWidget(r.topLeft()).toPoint().x() + 2;
            const int x1 = canvas.toWidget(r.topRight()).toPoint().x() - 2;
            int runs = 0, reddish = 0;
            bool dark = false;
            for (int x = x0; x < x1; ++x)
                for (int dy = -4; dy <= 4; ++dy) {
                    const QColor px = shown.pixelColor(x, y + dy);
                    if (dy == 0) {
                        const bool now = px.red() < 60 && px.green() < 60 && px.blue() < 60;
                        runs += now && !dark;
                        dark = now;
                    }
                    reddish += px.red() > 120 && px.green() < 90 && px.blue() < 90;
                }
            QVERIFY2((runs >= 5) == c.drawn, c.barType);
            QVERIFY2((reddish > 0) == !c.drawn, c.barType); // the reason, in its box
        }
    }

    // The page view's scroll bars are drawn a band of rows at a time, and look exactly as the
    // application's style draws them: at rest, hovered and pressed, drawn anew or as kept from
    // an earlier paint, and as widgets on screen.
    void scrollBarsLookAsTheApplicationStyleDrawsThem()
    {
        LetterLayout l;
        DesignerWindow w(l.report, DesignerSettings(), quietDialogs());
        w.show();
        QApplication::processEvents();
        QScrollBar* bar = w.findChild<QScrollArea*>(QStringLiteral("CanvasScroll"))->verticalScrollBar();
        auto* style = qobject_cast<ScrollBarStyle*>(bar->style());
        QVERIFY(style);
        QVERIFY(bar->isVisible() && bar->height() > 200);

        QScrollBar twin(Qt::Vertical, &w); // in the same window, so in the same palette group
        twin.setRange(bar->minimum(), bar->maximum());
        twin.setPageStep(bar->pageStep());
        bar->setValue(bar->maximum() / 3);
        twin.setValue(bar->value());
        twin.resize(bar->size());
        auto drawn = [](QWidget& widget) {
            QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::white);
            widget.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
            return image;
        };
        QCOMPARE(drawn(*bar), drawn(twin));

        QStyleOptionSlider option;
        option.initFrom(&twin);
        option.rect = QRect(0, 0, 16, 700);
        option.orientation = Qt::Vertical;
        option.minimum = 0;
        option.maximum = 1000;
        option.pageStep = 400;
        option.sliderPosition = option.sliderValue = 300;
        option.subControls = QStyle::SC_All;
        const std::pair<QStyle::SubControl, QStyle::State> states[] = {
            {QStyle::SC_None, QStyle::State_None},
            {QStyle::SC_ScrollBarSlider, QStyle::State_MouseOver},
            {QStyle::SC_ScrollBarAddLine, QStyle::State_Sunken},
        };
        // Twice over: the second time the bars come from what was kept of the first.
        for (int pass = 0; pass < 2; ++pass) {
            for (const auto& [active, extra] : states) {
                QStyleOptionSlider o = option;
                o.activeSubControls = active;
                o.state |= extra;
                QImage plain(o.rect.size(), QImage::Format_ARGB32_Premultiplied), banded = plain;
                plain.fill(Qt::white);
                banded.fill(Qt::white);
                {
                    QPainter p(&plain);
                    QApplication::style()->drawComplexControl(QStyle::CC_ScrollBar, &o, &p, &twin);
                }
                {
                    QPainter p(&banded);
                    style->drawComplexControl(QStyle::CC_ScrollBar, &o, &p, &twin);
                }
                QCOMPARE(banded, plain);
            }
        }
    }

    // The inspector's rows look as the style draws an item with the same text: plain and grey
    // rows, cut-off texts, the selected row.
    void inspectorRowsLookAsTheStyleDrawsThem()
    {
        LetterLayout l;
        ReportComponent* memo = l.report.findObject(u"Memo3");
        memo->setProperty(QStringLiteral("TagStr"), QStringLiteral("kept"));
        memo->setProperty(QStringLiteral("Highlight.Font.Color"), QString(120, QLatin1Char('8')));
        DesignerWindow w(l.report, DesignerSettings(), quietDialogs());
        w.show();
        w.document().select({memo});
        QApplication::processEvents();
        ObjectInspector* grid = w.inspector();
        grid->setCurrentRow(grid->rowOf(QStringLiteral("Left")));
        const auto look = [](QAbstractScrollArea* view) { return view->viewport()->grab().toImage(); };
        grid->clearFocus(); // the focus frame is the grid's own, not the item's
        const QImage shown = look(grid).convertToFormat(QImage::Format_RGB32);
        QCOMPARE(look(grid).convertToFormat(QImage::Format_RGB32), shown); // drawn again from kept texts
        const QBrush under = grid->viewport()->palette().brush(grid->viewport()->backgroundRole());
        for (const char* id : {"Left", "Name", "TagStr", "Highlight.Font.Color"}) {
            const int row = grid->rowOf(QString::fromLatin1(id));
            QVERIFY2(row >= 0, id);
            for (int column = 0; column < 2; ++column) {
                const QRect cell = grid->cellRect(row, column);
                QStyleOptionViewItem item;
                item.initFrom(grid);
                item.state &= ~(QStyle::State_HasFocus | QStyle::State_MouseOver);
                if (row == grid->currentRow())
                    item.state |= QStyle::State_Selected;
                item.rect = QRect(QPoint(0, 0), cell.size());
                item.widget = grid;
                item.font = grid->font();
                item.features = QStyleOptionViewItem::HasDisplay;
                item.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
                item.textElideMode = Qt::ElideRight;
                item.showDecorationSelected = true;
                item.text = grid->text(row, column);
                if (grid->isKeptRow(row))
                    item.palette.setBrush(QPalette::Text, QColor(Qt::gray));
                QImage reference(cell.size(), QImage::Format_RGB32);
                reference.fill(under.color());
                {
                    QPainter p(&reference);
                    grid->style()->drawControl(QStyle::CE_ItemViewItem, &item, &p, grid);
                }
                QCOMPARE(shown.copy(cell), reference);
            }
        }
        const int cut = grid->rowOf(QStringLiteral("Highlight.Font.Color"));
        QCOMPARE(grid->cellToolTip(cut, 1), QString(120, QLatin1Char('8')) + QStringLiteral("\n\nKept as read from the file"));
    }

    // The rulers keep their last drawings: one drawn again follows the scrolling and the zoom,
    // and the same state looks the same whether drawn anew or copied.
    void rulersFollowScrollingAndZoomFromTheirKeptDrawings()
    {
        LetterLayout l;
        DesignerWindow w(l.report, DesignerSettings(), quietDialogs());
        w.show();
        QApplication::processEvents();
        auto* ruler = w.findChild<QWidget*>(QStringLiteral("HorizontalRuler"));
        QScrollBar* bar = w.findChild<QScrollArea*>(QStringLiteral("CanvasScroll"))->verticalScrollBar();
        auto* vertical = w.findChild<QWidget*>(QStringLiteral("VerticalRuler"));
        QVERIFY(ruler && vertical && bar->maximum() > 40);
        const QImage atTop = vertical->grab().toImage();
        bar->setValue(40);
        const QImage scrolled = vertical->grab().toImage();
        QVERIFY(scrolled != atTop);
        bar->setValue(0);
        QCOMPARE(vertical->grab().toImage(), atTop);
        const QImage atFull = ruler->grab().toImage();
        w.canvas()->setZoom(1.5);
        QVERIFY(ruler->grab().toImage() != atFull);
        w.canvas()->setZoom(1.0);
        QCOMPARE(ruler->grab().toImage(), atFull);
    }
};

QTEST_MAIN(PageCanvasTest)
#include "page_canvas_test.moc"
