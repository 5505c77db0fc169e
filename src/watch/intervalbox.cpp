#include "watch/intervalbox.h"

#include <QLineEdit>

#include <algorithm>

namespace trellim {

namespace {

// The digits typed, without the suffix and blanks.
QString Digits(const QString& text, const QString& suffix)
{
    QString digits = text.trimmed();
    if (!suffix.isEmpty() && digits.endsWith(suffix.trimmed()))
        digits.chop(suffix.trimmed().size());
    return digits.trimmed();
}

bool AllDigits(const QString& text)
{
    return !text.isEmpty() && std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.isDigit(); });
}

} // namespace

IntervalBox::IntervalBox(QWidget* parent) : QSpinBox(parent)
{
    setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    connect(lineEdit(), &QLineEdit::textEdited, this, [this] { replaced_.reset(); });
}

QValidator::State IntervalBox::validate(QString& text, int& pos) const
{
    const QValidator::State state = QSpinBox::validate(text, pos);
    if (state != QValidator::Invalid)
        return state;
    // Out of range, or on the way to a number: it stands until the box is left.
    const QString digits = Digits(text, suffix());
    return digits.isEmpty() || AllDigits(digits) ? QValidator::Intermediate : QValidator::Invalid;
}

void IntervalBox::fixup(QString& text) const
{
    const QString digits = Digits(text, suffix());
    bool ok = false;
    const qlonglong typed = digits.toLongLong(&ok);
    if (!AllDigits(digits)) {
        text = QString::number(value());
        return;
    }
    // Digits beyond 64 bits are still far above the range.
    const qlonglong bound = ok ? std::clamp<qlonglong>(typed, minimum(), maximum()) : maximum();
    if (!ok || bound != typed)
        replaced_ = ok ? typed : maximum() + 1LL;
    text = QString::number(bound);
}

} // namespace trellim
