#pragma once

#include <QGraphicsItem>
#include <QList>
#include <QPen>
#include <QPointF>
#include <QPolygonF>

class QChart;
class QValueAxis;

namespace trellim {

// One line of the trend in the axes' units, in pieces: a line breaks where
// its row had reads without an answer.
struct TrendTrace {
    QPen Pen;
    QList<QList<QPointF>> Pieces;
    bool RightAxis = false; // drawn against the right value axis
};

// A stretch of time (in the time axis' units) in which a row drawn had reads
// without an answer and no answer came.
struct TrendGap {
    double From = 0;
    double To = 0;
    bool operator==(const TrendGap&) const = default;
};

// Draws the trend's lines over the chart's plot area, with the gaps shaded
// and named "no answer". Qt Charts' line series join every point they hold,
// so the lines are drawn here and the chart gives the axes and the grid.
class TrendPlot : public QGraphicsItem {
public:
    TrendPlot(QChart* chart, QValueAxis* timeAxis, QValueAxis* valueAxis);

    void SetTraces(QList<TrendTrace> traces, QList<TrendGap> gaps);
    // The axis of traces with RightAxis set; without one they use the left.
    void SetRightAxis(QValueAxis* axis) { rightAxis_ = axis; }
    const QList<TrendGap>& Gaps() const { return gaps_; }
    // The chart's plot area moved or changed its size.
    void FollowPlotArea();

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    QChart* chart_;
    QValueAxis* timeAxis_;
    QValueAxis* valueAxis_;
    QValueAxis* rightAxis_ = nullptr;
    QRectF area_;
    QList<TrendTrace> traces_;
    QList<TrendGap> gaps_;
    QPolygonF polyline_; // kept between paints to spare allocations
};

} // namespace trellim
