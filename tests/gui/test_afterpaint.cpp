// Work deferred until a widget is drawn: it runs after the painting, at the
// latest after its time-out when nothing paints, and never for a widget that
// is gone.

#include "gui/afterpaint.h"

#include <QTest>
#include <QWidget>

#include <memory>

using namespace trellim;

// Checks RunAfterNextPaint, which takes a widget, a time-out in milliseconds and a callable. The
// tests expect the callable to run once after the widget's first paint, once after the time-out if
// nothing paints, and never when the widget is destroyed first; later paints do not run it again.
class AfterPaintTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void RunsAfterThePainting_NotBefore()
    {
        QWidget widget;
        bool painted = false;
        int runs = 0;
        bool paintedFirst = false;
        struct PaintSpy : QObject {
            bool* painted;
            bool eventFilter(QObject*, QEvent* event) override
            {
                if (event->type() == QEvent::Paint)
                    *painted = true;
                return false;
            }
        } spy;
        spy.painted = &painted;
        widget.installEventFilter(&spy);
        // A one-minute time-out keeps the fallback out of the way, so only the paint can trigger
        // the run.
        RunAfterNextPaint(widget, 60000, [&] {
            ++runs;
            paintedFirst = painted;
        });

        QTest::qWait(50);
        QCOMPARE(runs, 0);
        widget.show();
        QTRY_COMPARE(runs, 1);
        QVERIFY(paintedFirst);
        // A further repaint must not run the callable a second time.
        widget.update();
        QTest::qWait(50);
        QCOMPARE(runs, 1);
    }

    void RunsAfterItsTimeOut_WhenNothingPaints()
    {
        QWidget hidden;
        int runs = 0;
        RunAfterNextPaint(hidden, 20, [&] { ++runs; });
        QTRY_COMPARE(runs, 1);
        QTest::qWait(50);
        QCOMPARE(runs, 1);
    }

    void NeverRuns_ForAWidgetThatIsGone()
    {
        auto widget = std::make_unique<QWidget>();
        int runs = 0;
        RunAfterNextPaint(*widget, 20, [&] { ++runs; });
        widget.reset();
        QTest::qWait(60);
        QCOMPARE(runs, 0);
    }
};

QTEST_MAIN(AfterPaintTest)
#include "test_afterpaint.moc"
