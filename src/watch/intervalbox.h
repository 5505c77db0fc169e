#pragma once

#include <QSpinBox>

#include <optional>

namespace trellim {

// The watch's "Every" box: any whole number may be typed, and one outside
// the range becomes the nearest bound when the box is left, instead of
// falling back to the value before. Raised() tells what was typed then.
class IntervalBox : public QSpinBox {
    Q_OBJECT

public:
    explicit IntervalBox(QWidget* parent = nullptr);

    QValidator::State validate(QString& text, int& pos) const override;
    void fixup(QString& text) const override;

    // The number typed that the last fixup replaced by a bound, if it did;
    // cleared by the next edit.
    std::optional<qlonglong> Replaced() const { return replaced_; }

private:
    mutable std::optional<qlonglong> replaced_;
};

} // namespace trellim
