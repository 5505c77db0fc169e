#include "clampingspinbox.h"

#include <QRegularExpression>

#include <algorithm>

namespace trellim {

namespace {

// An optional sign and decimal digits, blanks around allowed.
bool IsIntegerShape(const QString& text)
{
    static const QRegularExpression shape(QStringLiteral("^\\s*[+-]?\\d+\\s*$"));
    return shape.match(text).hasMatch();
}

} // namespace

ClampingSpinBox::ClampingSpinBox(QWidget* parent) : QSpinBox(parent)
{
    setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
}

QValidator::State ClampingSpinBox::validate(QString& text, int& pos) const
{
    const QValidator::State state = QSpinBox::validate(text, pos);
    if (state != QValidator::Invalid)
        return state;
    // Out of range, or on the way to an integer: let it stand until the box is left.
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || trimmed == u'-' || trimmed == u'+' || IsIntegerShape(text))
        return QValidator::Intermediate;
    return QValidator::Invalid;
}

void ClampingSpinBox::fixup(QString& text) const
{
    if (!IsIntegerShape(text)) {
        text = QString::number(minimum());
        return;
    }
    bool ok = false;
    const qlonglong value = text.trimmed().toLongLong(&ok);
    // Digits beyond 64 bits are still a number far outside the range.
    const bool negative = text.trimmed().startsWith(u'-');
    const qlonglong clamped =
        ok ? std::clamp<qlonglong>(value, minimum(), maximum()) : (negative ? minimum() : maximum());
    text = QString::number(clamped);
}

} // namespace trellim
