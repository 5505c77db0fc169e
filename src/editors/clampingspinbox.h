#pragma once

#include <QSpinBox>

namespace trellim {

// A spin box that lets the user type any integer and replaces a value outside its range by
// the nearest bound when it loses the focus (or interpretText() runs); a text that is not an
// integer then reads as the minimum. A plain QSpinBox refuses the keystroke instead, so
// typing 300 into 0..255 would silently leave 30.
class ClampingSpinBox : public QSpinBox {
    Q_OBJECT

public:
    explicit ClampingSpinBox(QWidget* parent = nullptr);

    QValidator::State validate(QString& text, int& pos) const override;
    void fixup(QString& text) const override;
};

} // namespace trellim
