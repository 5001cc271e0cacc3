// The designer's menu bar: it draws the same pixels as a plain menu bar with the same titles,
// size and font in every state it passes through (also when drawn from what an earlier bar
// kept), and its titles still open their menus by mouse and keyboard and trigger their entries.
#include "designer_fixtures.h"
#include "quiet_dialogs.h"

#include "report/designer/DesignerWindow.h"
#include "report/designer/MenuBarStyle.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <functional>
#include <memory>
#include <vector>

using namespace vgn::report;
using vgn::testing::LetterLayout;
using vgn::testing::quietDialogs;

namespace {

QMenuBar* designerBar(QWidget& window)
{
    return window.findChild<QMenuBar*>(QStringLiteral("DesignerMenuBar"));
}

// A plain menu bar with the same titles, font and size, in the same window (so that it shares the
// window's activation), laid over the bottom of it.
QMenuBar* plainBarLike(QMenuBar* bar, QWidget& window)
{
    auto* plain = new QMenuBar(&window);
    plain->setFont(bar->font());
    for (QAction* a : bar->actions())
        plain->addMenu(a->text());
    plain->setGeometry(QRect(QPoint(0, window.height() - bar->height() - 40), bar->size()));
    plain->show();
    plain->raise();
    return plain;
}

// The bar as the window shows it (what was drawn onto the window) and as drawn afresh.
QImage onScreen(QWidget* bar)
{
    QWidget* window = bar->window();
    const QPoint at = bar->mapTo(window, QPoint(0, 0));
    return window->screen()
        ->grabWindow(window->winId(), at.x(), at.y(), bar->width(), bar->height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}
QImage grabbed(QWidget* bar)
{
    return bar->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace

class MenuBarTest : public QObject
{
    Q_OBJECT
private slots:
    // Step by step through the states a bar passes through, and back, in a first and a second
    // window (the second draws from what the first kept): the designer's bar equals the plain
    // one on the window and when grabbed.
    void drawsAsThePlainMenuBar()
    {
        const auto open = [](QMenuBar* bar) { bar->setActiveAction(bar->actions().at(1)); };
        const auto close = [](QMenuBar* bar) {
            if (QAction* a = bar->activeAction(); a && a->menu())
                a->menu()->close();
            bar->setActiveAction(nullptr);
        };
        const auto hover = [](QMenuBar* bar) {
            const QPoint at = bar->actionGeometry(bar->actions().at(2)).center();
            QMouseEvent move(QEvent::MouseMove, at, bar->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                             Qt::NoModifier);
            QApplication::sendEvent(bar, &move);
            QCOMPARE(bar->activeAction(), bar->actions().at(2));
        };
        const auto leave = [](QMenuBar* bar) {
            QEvent left(QEvent::Leave);
            QApplication::sendEvent(bar, &left);
        };
        const auto disable = [](QMenuBar* bar) { bar->setEnabled(false); };
        const auto enable = [](QMenuBar* bar) { bar->setEnabled(true); };
        const auto toRightToLeft = [](QMenuBar* bar) { bar->setLayoutDirection(Qt::RightToLeft); };
        const auto toLeftToRight = [](QMenuBar* bar) { bar->setLayoutDirection(Qt::LeftToRight); };
        const auto alone = [](QMenuBar*) {};
        const struct
        {
            const char* state;
            std::function<void(QMenuBar*)> enter;
        } steps[] = {
            {"at rest", alone},
            {"a title under the mouse", hover},
            {"the mouse gone", leave},
            {"a menu open", open},
            {"at rest again", close},
            {"disabled", disable},
            {"enabled again", enable},
            {"right to left", toRightToLeft},
            {"a menu open right to left", open},
            {"at rest right to left", close},
            {"left to right again", toLeftToRight},
        };
        LetterLayout l;
        for (int round = 0; round < 2; ++round) {
            DesignerWindow w(l.report, DesignerSettings(), quietDialogs());
            w.resize(900, 600);
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            QMenuBar* bar = designerBar(w);
            QVERIFY(bar);
            QVERIFY(qobject_cast<MenuBarStyle*>(bar->style()));
            QCOMPARE(bar->actions().size(), 6);
            QMenuBar* plain = plainBarLike(bar, w);
            for (const auto& step : steps) {
                for (QMenuBar* b : {plain, bar}) {
                    step.enter(b);
                    QApplication::processEvents();
                    b->repaint();
                }
                const QString where =
                    QStringLiteral("%1 in window %2").arg(QLatin1String(step.state)).arg(round + 1);
                const QImage expected = onScreen(plain);
                QVERIFY2(!expected.isNull(), qPrintable(where));
                QVERIFY2(onScreen(bar) == expected, qPrintable(where));
                QVERIFY2(grabbed(bar) == grabbed(plain), qPrintable(where));
            }
        }
    }

    // A bar away from its window's corner, with a part of a title once covered, draws its titles
    // where it stands and copies no part of a title it did not draw.
    void drawsAsThePlainMenuBarAnywhereInItsWindow()
    {
        QWidget window;
        window.resize(500, 200);
        auto* styled = new QMenuBar(&window);
        styled->setStyle(MenuBarStyle::forApplicationStyle(styled));
        QVERIFY(qobject_cast<MenuBarStyle*>(styled->style()));
        auto* plain = new QMenuBar(&window);
        std::vector<QWidget*> covers;
        for (QMenuBar* b : {styled, plain}) {
            for (const char* title : {"&Alpha", "&Beta", "&Gamma"}) // titles drawn nowhere else
                b->addMenu(QString::fromLatin1(title));
            b->resize(300, b->sizeHint().height());
            auto* cover = new QWidget(b); // an opaque child: the bar draws around it
            cover->setAutoFillBackground(true);
            cover->setPalette(QPalette(Qt::red));
            cover->setGeometry(b->actionGeometry(b->actions().first()).left() + 6, 0, 10, b->height());
            covers.push_back(cover);
        }
        styled->move(37, 23);
        plain->move(41, 120);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        for (int round = 0; round < 3; ++round) {
            if (round == 1)
                for (QWidget* cover : covers)
                    cover->hide();
            styled->repaint();
            plain->repaint();
            QVERIFY2(onScreen(styled) == onScreen(plain), qPrintable(QStringLiteral("round %1").arg(round)));
            QCOMPARE(grabbed(styled), grabbed(plain));
        }
    }

    // A window that is not the active one shows its bar in the inactive colours.
    void drawsAsThePlainMenuBarInAnInactiveWindow()
    {
        LetterLayout l;
        DesignerWindow w(l.report, DesignerSettings(), quietDialogs());
        w.resize(900, 600);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QMenuBar* bar = designerBar(w);
        QMenuBar* plain = plainBarLike(bar, w);
        QPalette palette = w.palette();
        palette.setColor(QPalette::Inactive, QPalette::Window, QColor(200, 210, 170));
        palette.setColor(QPalette::Inactive, QPalette::ButtonText, QColor(90, 20, 20));
        w.setPalette(palette);
        QWidget other;
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        QVERIFY(!w.isActiveWindow());
        for (QMenuBar* b : {plain, bar})
            b->repaint();
        const QImage inactive = onScreen(bar);
        QCOMPARE(inactive, onScreen(plain));
        QCOMPARE(inactive.pixel(inactive.width() - 2, 2), QColor(200, 210, 170).rgb());
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        for (QMenuBar* b : {plain, bar})
            b->repaint();
        QCOMPARE(onScreen(bar), onScreen(plain));
        QVERIFY(onScreen(bar) != inactive);
    }

    // Alt with a title's letter opens its menu, a letter in the menu triggers its entry; a click
    // on a title opens its menu, and the arrow keys move on to the next titles' menus.
    void titlesOpenTheirMenusAndTrigger()
    {
        LetterLayout l;
        DesignerWindow w(l.report, DesignerSettings(), quietDialogs());
        w.resize(900, 600);
        w.show();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QMenuBar* bar = designerBar(w);
        QAction* edit = bar->actions().at(1);
        QVERIFY(edit->menu());

        QTest::keyClick(&w, Qt::Key_E, Qt::AltModifier);
        QTRY_VERIFY(edit->menu()->isVisible());
        QCOMPARE(bar->activeAction(), edit);
        QAction* selectAll = w.action(QStringLiteral("actSelectAll"));
        QVERIFY(edit->menu()->actions().contains(selectAll));
        QSignalSpy triggered(selectAll, &QAction::triggered);
        QTest::keyClick(edit->menu(), Qt::Key_A);
        QCOMPARE(triggered.count(), 1);
        QTRY_VERIFY(!edit->menu()->isVisible());

        QAction* file = bar->actions().at(0);
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(file).center());
        QTRY_VERIFY(file->menu()->isVisible());
        QCOMPARE(bar->activeAction(), file);
        QTest::keyClick(file->menu(), Qt::Key_Right);
        QTest::keyClick(edit->menu(), Qt::Key_Right);
        QAction* insert = bar->actions().at(2);
        QTRY_VERIFY(insert->menu()->isVisible());
        QVERIFY(!file->menu()->isVisible());
        QCOMPARE(bar->activeAction(), insert);
        QTest::keyClick(insert->menu(), Qt::Key_Escape);
        QTRY_VERIFY(!insert->menu()->isVisible());
    }
};

QTEST_MAIN(MenuBarTest)
#include "menu_bar_test.moc"
