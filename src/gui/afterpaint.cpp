#include "afterpaint.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace trellim {

namespace {

// Waits for one paint event of the widget it watches, or for its time-out,
// then hands action to the event loop and goes.
class PaintWaiter : public QObject {
public:
    PaintWaiter(QWidget& widget, int latestMs, std::function<void()> action)
        : QObject(&widget),
          action_(std::move(action))
    {
        widget.installEventFilter(this);
        QTimer::singleShot(latestMs, this, [this] { Run(); });
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The painting is on screen once this event and the window's flush
        // are done: the action follows from the event loop.
        if (event->type() == QEvent::Paint)
            QTimer::singleShot(0, this, [this] { Run(); });
        return QObject::eventFilter(watched, event);
    }

private:
    void Run()
    {
        if (!action_)
            return;
        const std::function<void()> action = std::move(action_);
        action_ = nullptr;
        deleteLater();
        action();
    }

    std::function<void()> action_;
};

} // namespace

void RunAfterNextPaint(QWidget& widget, int latestMs, std::function<void()> action)
{
    new PaintWaiter(widget, latestMs, std::move(action));
}

} // namespace trellim
