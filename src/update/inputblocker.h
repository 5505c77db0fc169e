#pragma once

#include <QObject>

namespace trellim {

// While it lives, no mouse, key, wheel, touch, drop or close-box input
// reaches any window of the application, and the cursor shows that the tool
// is busy. Windows keep painting and timers keep running. Input that is
// still queued when it goes away is swallowed too, so nothing done during
// the busy time acts afterwards.
class InputBlocker : public QObject {
public:
    InputBlocker();
    ~InputBlocker() override;
    InputBlocker(const InputBlocker&) = delete;
    InputBlocker& operator=(const InputBlocker&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool cursorSet_ = false;
};

} // namespace trellim
