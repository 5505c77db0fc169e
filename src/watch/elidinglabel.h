#pragma once

#include <QLabel>

namespace trellim {

// A one-line label that asks for no width of its own: a text longer than
// the room it gets ends in "..." instead of widening its window. text()
// stays whole.
class ElidingLabel : public QLabel {
    Q_OBJECT

public:
    explicit ElidingLabel(QWidget* parent = nullptr);

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace trellim
