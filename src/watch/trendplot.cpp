/*
 * Draws the trend's traces and shaded no-answer gaps as one graphics item laid over the chart's
 * plot area. SetTraces swaps in new data and schedules a repaint. FollowPlotArea has to run
 * whenever the chart's plot area changes, since boundingRect is the cached area and paint maps
 * every point through it. Times map through the time axis' range. Values map through the left
 * axis, or through the right axis for traces that ask for it once one is set.
 */
#include "watch/trendplot.h"

#include <QChart>
#include <QFontMetrics>
#include <QPainter>
#include <QValueAxis>

#include <algorithm>

namespace trellim {

namespace {

const QColor kGapFill(128, 128, 128, 45);
const QColor kGapHatch(110, 110, 110, 110);
const QColor kGapText(70, 70, 70);

} // namespace

TrendPlot::TrendPlot(QChart* chart, QValueAxis* timeAxis, QValueAxis* valueAxis)
    : QGraphicsItem(chart),
      chart_(chart),
      timeAxis_(timeAxis),
      valueAxis_(valueAxis)
{
    // Mouse presses pass through to the chart view below.
    setAcceptedMouseButtons(Qt::NoButton);
    // Over the grid lines and shades of the axes.
    setZValue(100);
    FollowPlotArea();
}

void TrendPlot::SetTraces(QList<TrendTrace> traces, QList<TrendGap> gaps)
{
    traces_ = std::move(traces);
    gaps_ = std::move(gaps);
    update();
}

void TrendPlot::FollowPlotArea()
{
    const QRectF area = chart_->plotArea();
    if (area == area_)
        return;
    // Qt requires this before boundingRect changes, so the scene drops what it held for the old
    // area.
    prepareGeometryChange();
    area_ = area;
}

QRectF TrendPlot::boundingRect() const
{
    return area_;
}

void TrendPlot::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const double timeFrom = timeAxis_->min();
    const double timeSpan = timeAxis_->max() - timeFrom;
    // An empty area, or a time axis of zero or negative span, would divide by zero or flip the
    // plot, so nothing is drawn.
    if (area_.isEmpty() || timeSpan <= 0)
        return;
    const double xScale = area_.width() / timeSpan;
    const auto x = [&](double time) { return area_.left() + (time - timeFrom) * xScale; };
    painter->save();
    painter->setClipRect(area_);

    const QFontMetrics metrics(painter->font());
    const QString noAnswer = QStringLiteral("no answer");
    for (const TrendGap& gap : gaps_) {
        const double left = std::max(x(gap.From), area_.left());
        const double right = std::min(x(gap.To), area_.right());
        // Even a gap shorter than a pixel shows.
        const QRectF band(left, area_.top(), std::max(right - left, 2.0), area_.height());
        painter->fillRect(band, kGapFill);
        painter->fillRect(band, QBrush(kGapHatch, Qt::BDiagPattern));
        // The label is drawn only when it fits with 3 pixels of margin on each side.
        if (band.width() > metrics.horizontalAdvance(noAnswer) + 6) {
            painter->setPen(kGapText);
            painter->drawText(band.adjusted(3, 2, -3, 0), Qt::AlignHCenter | Qt::AlignTop, noAnswer);
        }
    }

    for (const TrendTrace& trace : std::as_const(traces_)) {
        const QValueAxis* axis = trace.RightAxis && rightAxis_ ? rightAxis_ : valueAxis_;
        const double from = axis->min();
        const double span = axis->max() - from;
        if (span <= 0)
            continue;
        const double scale = area_.height() / span;
        painter->setPen(trace.Pen);
        for (const QList<QPointF>& piece : trace.Pieces) {
            polyline_.resize(piece.size());
            for (qsizetype i = 0; i < piece.size(); ++i)
                polyline_[i] = QPointF(x(piece.at(i).x()), area_.bottom() - (piece.at(i).y() - from) * scale);
            if (polyline_.size() == 1) {
                // An answer alone between reads without one: a dot.
                painter->save();
                painter->setBrush(trace.Pen.color());
                painter->setPen(Qt::NoPen);
                painter->drawEllipse(polyline_.first(), 2.0, 2.0);
                painter->restore();
            } else {
                painter->drawPolyline(polyline_);
            }
        }
    }
    painter->restore();
}

} // namespace trellim
