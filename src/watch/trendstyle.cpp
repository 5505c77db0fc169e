#include "watch/trendstyle.h"

#include <QColor>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <array>
#include <cmath>

namespace trellim {

namespace {

// Distinct hues of about the same weight; no grey, which marks the gaps.
constexpr std::array<QRgb, TrendColourCount> kColours = {
    0xe6194b, // red
    0x3cb44b, // green
    0x4363d8, // blue
    0xf58231, // orange
    0x911eb4, // purple
    0x1fa8c9, // cyan
    0xf032e6, // magenta
    0x469990, // teal
    0x9a6324, // brown
    0x800000, // maroon
    0x808000, // olive
    0x000075, // navy
};

} // namespace

QPen TrendPen(int index)
{
    const int colour = index % TrendColourCount;
    const int round = (index / TrendColourCount) % 3;
    QPen pen(QColor::fromRgb(kColours[static_cast<std::size_t>(colour)]));
    // One pixel: a wider pen takes three to four times as long to draw.
    pen.setWidthF(1.0);
    pen.setCosmetic(true);
    pen.setCapStyle(Qt::FlatCap);
    pen.setStyle(round == 0 ? Qt::SolidLine : round == 1 ? Qt::DashLine : Qt::DotLine);
    return pen;
}

QIcon TrendSwatch(const QPen& pen)
{
    QPixmap pixmap(24, 12);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    QPen wide = pen;
    wide.setWidthF(2.5);
    painter.setPen(wide);
    painter.drawLine(QPointF(1, 6), QPointF(23, 6));
    painter.end();
    return QIcon(pixmap);
}

TrendTicks RoundTicks(double low, double high, int wanted)
{
    if (!(low <= high))
        return {};
    wanted = std::max(wanted, 1);
    const double span = std::max(high - low, 1.0);
    const double rough = span / wanted;
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    double step = power;
    for (const double factor : {1.0, 2.0, 5.0, 10.0}) {
        step = factor * power;
        if (step >= rough)
            break;
    }
    // Values are whole numbers: no step below one.
    step = std::max(step, 1.0);
    TrendTicks ticks;
    ticks.Step = step;
    ticks.Min = std::floor(low / step) * step;
    ticks.Max = std::ceil(high / step) * step;
    if (ticks.Max <= ticks.Min)
        ticks.Max = ticks.Min + step;
    return ticks;
}

} // namespace trellim
