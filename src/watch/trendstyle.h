#pragma once

#include <QIcon>
#include <QPen>

namespace trellim {

// The pen of the trend's line number index (0-based): twelve colours that
// stay apart on white and from each other, then the same colours dashed, then
// dotted, so that 36 lines differ before one repeats.
QPen TrendPen(int index);
inline constexpr int TrendColourCount = 12;
// A short stretch of the line drawn with pen, for lists that name the lines.
QIcon TrendSwatch(const QPen& pen);

// A value axis on round numbers: Min and Max are multiples of Step, which is
// 1, 2 or 5 times a power of ten, and Min..Max holds low..high in about
// wanted steps.
struct TrendTicks {
    double Min = 0;
    double Max = 1;
    double Step = 1;
    int Count() const { return static_cast<int>((Max - Min) / Step + 0.5) + 1; }
};
TrendTicks RoundTicks(double low, double high, int wanted = 5);

} // namespace trellim
