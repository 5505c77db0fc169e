/*
 * Records watched register reads and shows the recent ones as a live trend chart beside a list
 * that ticks lines on and off. Plot turns a row into one or more lines. Add and AddFailure append
 * each read to the CSV record (samples_, failures_) and to each line's Shown points, where a NaN
 * value marks a read without an answer. A frame timer calls Refresh, which trims Shown to the
 * longest span and, unless paused, cuts it into pieces and gaps by pixel column; Draw then fits
 * both value axes and hands everything to the TrendPlot. SaveAsCsv writes the record and keeps
 * appending through a log.
 */
#include "watch/trendwindow.h"

#include "documents/error.h"
#include "documents/savefile.h"
#include "gui/messages.h"
#include "probe/watchrecord.h"
#include "watch/trendstyle.h"

#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QTimer>
#include <QValueAxis>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>

namespace trellim {

namespace {

// The span choices in seconds, in increasing order; the last one also bounds how far back Refresh
// keeps points.
constexpr std::array<int, 4> kSpans = {60, 120, 300, 600};
// A NaN y in a line's Shown marks a read without an answer; CutPieces tests for it with isnan.
constexpr double kNoAnswer = std::numeric_limits<double>::quiet_NaN();

QString TimeText(qint64 ms)
{
    // Local wall-clock time of a millisecond epoch stamp, for the status line.
    return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("HH:mm:ss"));
}

// lower_bound needs the points sorted by x; this gives the first point whose x is not below x.
auto FirstFrom(const QList<QPointF>& points, double x)
{
    return std::lower_bound(points.cbegin(), points.cend(), x,
                            [](const QPointF& point, double at) { return point.x() < at; });
}

// The gaps of every line as one list in time order, those that touch or
// lie within a pixel column of each other joined.
QList<TrendGap> JoinGaps(QList<TrendGap> gaps, double columnSeconds)
{
    // Sorted by start, so one pass can merge each gap into the one before it.
    std::sort(gaps.begin(), gaps.end(), [](const TrendGap& a, const TrendGap& b) { return a.From < b.From; });
    QList<TrendGap> joined;
    for (const TrendGap& gap : std::as_const(gaps)) {
        // Example: -10..-8 and -7.99..-5 with 0.05 s columns join into -10..-5; max keeps the
        // longer end when a joined gap lies inside the last.
        if (!joined.isEmpty() && gap.From <= joined.last().To + columnSeconds)
            joined.last().To = std::max(joined.last().To, gap.To);
        else
            joined << gap;
    }
    return joined;
}

} // namespace

TrendWindow::TrendWindow(QWidget* parent)
    : QWidget(parent, Qt::Window),
      chart_(new QChart),
      view_(new QChartView(chart_, this)),
      timeAxis_(new QValueAxis(chart_)),
      valueAxis_(new QValueAxis(chart_)),
      rightAxis_(new QValueAxis(chart_)),
      plot_(nullptr),
      splitter_(new QSplitter(Qt::Horizontal, this)),
      list_(new QListWidget(this)),
      pause_(new QPushButton(QStringLiteral("Pause"), this)),
      save_(new QPushButton(QStringLiteral("Save as CSV..."), this)),
      span_(new QComboBox(this)),
      status_(new QLabel(this)),
      frames_(new QTimer(this))
{
    setObjectName(QStringLiteral("TrendWindow"));
    setWindowTitle(QStringLiteral("Trend"));
    resize(900, 480);

    // The list beside the plot names the lines: the chart's legend would cut
    // the names of many lines short.
    chart_->legend()->hide();
    chart_->setMargins(QMargins(4, 4, 4, 4));
    // Animations would redraw between frames for nothing.
    chart_->setAnimationOptions(QChart::NoAnimation);
    // %d shows whole seconds on the time axis.
    timeAxis_->setLabelFormat(QStringLiteral("%d"));
    timeAxis_->setTitleText(QStringLiteral("Seconds before now"));
    // Seven ticks split the 120 s span into 20 s steps, or the 60 s span into 10 s steps.
    timeAxis_->setTickCount(7);
    valueAxis_->setLabelFormat(QStringLiteral("%d"));
    valueAxis_->setTitleText(QStringLiteral("Value"));
    chart_->addAxis(timeAxis_, Qt::AlignBottom);
    chart_->addAxis(valueAxis_, Qt::AlignLeft);
    // The time axis runs from minus the span to 0, in seconds before now, the units CutPieces
    // gives the pieces.
    timeAxis_->setRange(-static_cast<double>(spanSeconds_), 0.0);
    valueAxis_->setRange(0, 10);
    valueAxis_->setTickCount(6);
    rightAxis_->setLabelFormat(QStringLiteral("%d"));
    rightAxis_->setRange(0, 10);
    rightAxis_->setTickCount(6);
    rightAxis_->setGridLineVisible(false);
    chart_->addAxis(rightAxis_, Qt::AlignRight);
    // The right axis is on the chart but hidden; Draw shows it only when a visible line has a unit
    // other than the first visible line's.
    rightAxis_->hide();
    // The plot is made once every axis is on the chart, and its constructor takes the chart as
    // parent and reads its plot area.
    plot_ = new TrendPlot(chart_, timeAxis_, valueAxis_);
    plot_->SetRightAxis(rightAxis_);
    // Without this the plot would keep its first area and draw in the wrong place after a resize.
    connect(chart_, &QChart::plotAreaChanged, this, [this] { plot_->FollowPlotArea(); });
    view_->setObjectName(QStringLiteral("TrendChart"));
    view_->setRenderHint(QPainter::Antialiasing, false);

    list_->setObjectName(QStringLiteral("TrendSeries"));
    list_->setToolTip(QStringLiteral("Tick a line to show it, untick it to hide it."));
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setTextElideMode(Qt::ElideRight);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setResizeMode(QListView::Adjust);
    list_->setUniformItemSizes(true);
    list_->setIconSize(QSize(24, 12));
    // Room for about ten characters plus the 24-pixel swatch and margins.
    list_->setMinimumWidth(fontMetrics().averageCharWidth() * 10 + 48);

    pause_->setObjectName(QStringLiteral("TrendPause"));
    pause_->setCheckable(true);
    pause_->setToolTip(QStringLiteral("Holds the plot still; values are still recorded."));
    save_->setObjectName(QStringLiteral("TrendSaveCsv"));
    save_->setToolTip(QStringLiteral("Writes every recorded value and every read without an answer: time, row, "
                                     "word, value, state, error; what comes later is added to the file as it comes."));
    span_->setObjectName(QStringLiteral("TrendSpan"));
    for (int seconds : kSpans)
        span_->addItem(QStringLiteral("Last %1 min").arg(seconds / 60), seconds);
    // Index 1 is "Last 2 min"; this is set before currentIndexChanged is connected, so it does not
    // reach SetSpanSeconds.
    span_->setCurrentIndex(1);
    status_->setObjectName(QStringLiteral("TrendStatus"));

    connect(pause_, &QPushButton::toggled, this, &TrendWindow::SetPaused);
    connect(save_, &QPushButton::clicked, this, &TrendWindow::SaveAsCsv);
    connect(span_, &QComboBox::currentIndexChanged, this,
            [this](int index) { SetSpanSeconds(span_->itemData(index).toInt()); });
    connect(frames_, &QTimer::timeout, this, &TrendWindow::Refresh);
    // List rows and lines_ indexes match, since Plot appends an item and its Line together;
    // comparing with Visible keeps other item changes from redrawing.
    connect(list_, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        const int index = list_->row(item);
        if (index < 0 || index >= lines_.size())
            return;
        const bool visible = item->checkState() == Qt::Checked;
        if (lines_.at(index).Visible == visible)
            return;
        lines_[index].Visible = visible;
        Draw();
    });

    // The list can be widened for long names, or narrowed for the plot.
    auto* plotRow = splitter_;
    plotRow->setObjectName(QStringLiteral("TrendSplitter"));
    plotRow->addWidget(view_);
    plotRow->addWidget(list_);
    plotRow->setStretchFactor(0, 1);
    plotRow->setStretchFactor(1, 0);
    plotRow->setCollapsible(0, false);
    // width() is still the 900 from resize above, so the view gets 660 and the list 220.
    plotRow->setSizes({width() - 240, 220});
    auto* controls = new QHBoxLayout;
    controls->addWidget(span_);
    controls->addWidget(pause_);
    controls->addWidget(status_, 1);
    controls->addWidget(save_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(plotRow, 1);
    layout->addLayout(controls);

    // SaveAsCsv asks for the path through this; an empty answer cancels the save.
    askPath_ = [this] {
        return QFileDialog::getSaveFileName(this, QStringLiteral("Save the trend as CSV"), QStringLiteral("trend.csv"),
                                            QStringLiteral("CSV files (*.csv)"));
    };
    // Refresh runs every FrameMs from now on, whether anything is plotted or not.
    frames_->start(FrameMs);
}

TrendWindow::~TrendWindow() = default;

void TrendWindow::Plot(const QString& row, int words, const QString& mnemonic, const std::optional<ValueFormat>& format)
{
    // A row is plotted once; a second call for it, or one with no words, changes nothing.
    if (rows_.contains(row) || words < 1)
        return;
    // FirstLine is the index its first Line takes in lines_; a row's lines sit together from
    // there, which LineOf, Add and AddFailure rely on.
    PlottedRow plotted{static_cast<int>(lines_.size()), words, format};
    // A format that gives no value (a 32-bit type on one register) plots the words.
    const int perValue = format ? RegistersPerValue(format->Type) : 1;
    // Example: a two-register type on one word gives 1 / 2 = 0 values, so the words are plotted as
    // read.
    if (format && words / perValue == 0)
        plotted.Format.reset();
    const int count = plotted.Format ? words / perValue : words;
    const QString unit = plotted.Format ? plotted.Format->Unit : QString();
    rows_.insert(row, plotted);
    const QString name = mnemonic.isEmpty() ? row : mnemonic;
    const QString part = plotted.Format && perValue > 1 ? QStringLiteral("value") : QStringLiteral("word");
    for (int value = 1; value <= count; ++value) {
        // Word is the first register of each value: with two registers a value, values 1, 2 and 3
        // start at words 1, 3 and 5.
        const int word = plotted.Format ? 1 + (value - 1) * perValue : value;
        // The pen follows the line's index, the same index Draw passes to TrendPen, so swatch and
        // trace match.
        const QPen pen = TrendPen(static_cast<int>(lines_.size()));
        QString text = count > 1 ? QStringLiteral("%1 %2 %3").arg(name, part).arg(value) : name;
        if (!unit.isEmpty())
            text += QStringLiteral(" (%1)").arg(unit);
        auto* item = new QListWidgetItem(TrendSwatch(pen), text);
        QString where = count > 1 ? QStringLiteral("%1, %2 %3 of %4").arg(row, part).arg(value).arg(count) : row;
        if (!mnemonic.isEmpty())
            where += QStringLiteral("\nMnemonic: ") + mnemonic;
        if (plotted.Format)
            where += QStringLiteral("\nDecoded as %1%2")
                         .arg(ValueTypeName(plotted.Format->Type),
                              unit.isEmpty() ? QString() : QStringLiteral(", in ") + unit);
        item->setToolTip(where);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        // Blocked so that ticking the new item does not reach the itemChanged handler.
        const QSignalBlocker quiet(list_);
        item->setCheckState(Qt::Checked);
        list_->addItem(item);
        lines_.append(Line{row, word, unit, item, true, {}, {}, {}});
    }
    // The new names may need a wider list; Refresh draws the new lines at once.
    FitList();
    Refresh();
}

void TrendWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    FitList();
}

void TrendWindow::FitList()
{
    // Wide enough for every name, as long as the plot keeps most of the room.
    const int names =
        list_->sizeHintForColumn(0) + list_->verticalScrollBar()->sizeHint().width() + 2 * list_->frameWidth() + 8;
    const QList<int> sizes = splitter_->sizes();
    const int total = sizes.value(0) + sizes.value(1);
    // Example: names needing 260 px of a 900 px row stay under 2/5 (360), so the list gets 260.
    const int wanted = std::min(names, total * 2 / 5);
    // The list is only widened; a list the user made wider stays so.
    if (sizes.value(1) < wanted)
        splitter_->setSizes({total - wanted, wanted});
}

void TrendWindow::Add(const QString& row, const QDateTime& at, const QList<std::uint16_t>& values)
{
    const auto found = rows_.constFind(row);
    // Reads of rows not plotted are dropped, and not recorded either.
    if (found == rows_.cend())
        return;
    const PlottedRow& plotted = *found;
    const qint64 ms = at.toMSecsSinceEpoch();
    // Values beyond the row's words are ignored.
    const qsizetype words = std::min<qsizetype>(values.size(), plotted.Words);
    for (qsizetype i = 0; i < words; ++i) {
        samples_.append(Sample{ms, plotted.FirstLine, static_cast<int>(i) + 1, values.at(i)});
        if (log_)
            log_->Append(WatchRecordLine(at, row, static_cast<int>(i) + 1, values.at(i)));
    }
    // show returns false once the index runs past this row's lines, which ends the loops below.
    const auto show = [&](qsizetype i, double value) {
        const int index = plotted.FirstLine + static_cast<int>(i);
        if (index >= lines_.size() || lines_.at(index).Row != row)
            return false;
        // A float32 NaN or infinity has no place on the axis: the line goes
        // on from its last value.
        if (std::isfinite(value))
            lines_[index].Shown.append(QPointF(static_cast<double>(ms), value));
        return true;
    };
    if (plotted.Format) {
        // decoded_ is a member reused across calls; its entries go to the row's lines in order
        // from FirstLine.
        DecodeValuesInto(values.constData(), words, *plotted.Format, decoded_);
        for (qsizetype i = 0; i < decoded_.size() && show(i, decoded_.at(i).Number); ++i) {
        }
    } else {
        for (qsizetype i = 0; i < words && show(i, values.at(i)); ++i) {
        }
    }
    // Only the record is capped here, and Shown is trimmed by time in Refresh; dropped_ counts
    // what the CSV no longer holds.
    if (samples_.size() > MaxSamples) {
        const qsizetype drop = samples_.size() - MaxSamples;
        samples_.remove(0, drop);
        dropped_ += drop;
    }
}

void TrendWindow::AddFailure(const QString& row, const QDateTime& at, const ProbeResult& result)
{
    const auto found = rows_.constFind(row);
    if (found == rows_.cend())
        return;
    const int* first = &found->FirstLine;
    const qint64 ms = at.toMSecsSinceEpoch();
    ProbeResult failure = result;
    // The values of a failed read are not kept in the record.
    failure.Values.clear();
    if (log_)
        log_->Append(WatchRecordFailureLine(at, row, failure));
    // Failure keeps FirstLine, which RecordCsv turns back into the row name.
    failures_.append(Failure{ms, *first, std::move(failure)});
    // Every line of the row gets the NaN marker, so each one breaks and shades from here.
    for (int index = *first; index < lines_.size() && lines_.at(index).Row == row; ++index) {
        QList<QPointF>& shown = lines_[index].Shown;
        // Only news: a failure told again with an older time changes nothing drawn.
        if (shown.isEmpty() || shown.last().x() <= static_cast<double>(ms))
            shown.append(QPointF(static_cast<double>(ms), kNoAnswer));
    }
    // Failures share the MaxSamples cap and the dropped_ count with samples.
    if (failures_.size() > MaxSamples) {
        const qsizetype drop = failures_.size() - MaxSamples;
        failures_.remove(0, drop);
        dropped_ += drop;
    }
}

void TrendWindow::SetPaused(bool paused)
{
    paused_ = paused;
    // Checks the button only when the call comes from outside; from its own toggle this is skipped
    // and does not signal again.
    if (pause_->isChecked() != paused)
        pause_->setChecked(paused);
    pause_->setText(paused ? QStringLiteral("Resume") : QStringLiteral("Pause"));
    // Resuming catches the plot up at once instead of at the next frame.
    if (!paused)
        Refresh();
}

void TrendWindow::SetSpanSeconds(int seconds)
{
    // At least one second; a span not in the list is kept even though the box shows no match for
    // it.
    spanSeconds_ = std::max(seconds, 1);
    const int at = span_->findData(spanSeconds_);
    // Selecting the matching item calls this again through currentIndexChanged with the same span,
    // which only refreshes again.
    if (at >= 0 && at != span_->currentIndex())
        span_->setCurrentIndex(at);
    Refresh();
}

void TrendWindow::SetLineVisible(const QString& row, int word, bool visible)
{
    const int index = LineOf(row, word);
    // Goes through the check box, so the itemChanged handler sets Visible and redraws as a click
    // would.
    if (index >= 0)
        lines_.at(index).Item->setCheckState(visible ? Qt::Checked : Qt::Unchecked);
}

int TrendWindow::LineOf(const QString& row, int word) const
{
    const auto found = rows_.constFind(row);
    if (found == rows_.cend() || word < 1)
        return -1;
    // Searches only the row's own run of lines from FirstLine, stopping at the first line of
    // another row.
    for (int index = found->FirstLine; index < lines_.size() && lines_.at(index).Row == row; ++index) {
        if (lines_.at(index).Word == word)
            return index;
    }
    return -1;
}

void TrendWindow::Refresh()
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const qint64 from = now - 1000LL * spanSeconds_;
    // Points older than the longest span are no longer needed to draw.
    const qint64 keepFrom = now - 1000LL * kSpans.back();
    // More points than two a pixel column would not show: each column keeps
    // its lowest and highest.
    const double columnMs = 1000.0 * spanSeconds_ / std::max(chart_->plotArea().width(), 100.0);
    for (Line& line : lines_) {
        // Trimming goes on while paused, so Shown stays bounded; the pieces drawn are copies and
        // stay as they were.
        const auto keep = FirstFrom(line.Shown, static_cast<double>(keepFrom));
        if (keep != line.Shown.cbegin())
            line.Shown.remove(0, keep - line.Shown.cbegin());
        if (!paused_)
            CutPieces(line, from, now, columnMs);
    }
    if (paused_)
        return;
    // Lines are drawn against seconds before now on a fixed axis: moving the
    // axis instead would lay out the chart again each frame.
    timeAxis_->setRange(-static_cast<double>(spanSeconds_), 0.0);
    Draw();
    ShowStatus();
}

void TrendWindow::CutPieces(Line& line, qint64 from, qint64 now, double columnMs)
{
    const double start = static_cast<double>(from);
    // Maps an epoch millisecond time to seconds before now, e.g. 1.5 s ago to -1.5.
    const auto seconds = [now](double ms) { return (ms - static_cast<double>(now)) / 1000.0; };
    line.Pieces.clear();
    line.Gaps.clear();
    // Only points from the span's start are drawn; the one just before decides how the span opens.
    const auto visible = FirstFrom(line.Shown, start);
    // A gap runs from the last answer before reads without one to the next answer.
    double lastAnswer = kNoAnswer;
    double gapFrom = kNoAnswer;
    if (visible != line.Shown.cbegin()) {
        const QPointF& before = *(visible - 1);
        // A span that opens inside a gap shades from its left edge.
        if (std::isnan(before.y()))
            gapFrom = start;
        else
            lastAnswer = before.x();
    }
    QList<QPointF> piece;
    for (auto it = visible; it != line.Shown.cend();) {
        if (std::isnan(it->y())) {
            if (!piece.isEmpty())
                line.Pieces.append(std::exchange(piece, {}));
            if (std::isnan(gapFrom))
                gapFrom = std::isnan(lastAnswer) ? it->x() : std::max(lastAnswer, start);
            ++it;
            continue;
        }
        if (!std::isnan(gapFrom)) {
            line.Gaps.append(TrendGap{seconds(gapFrom), seconds(it->x())});
            gapFrom = kNoAnswer;
        }
        // Column of the point counted from the span start: with 200 ms columns, a point 450 ms in
        // falls in column 2.
        const auto column = static_cast<qint64>((it->x() - start) / columnMs);
        auto lowest = it;
        auto highest = it;
        auto end = it;
        // Gathers the run of answers in the same column, stopping at a no-answer point.
        for (; end != line.Shown.cend() && !std::isnan(end->y())
               && static_cast<qint64>((end->x() - start) / columnMs) == column;
             ++end) {
            if (end->y() < lowest->y())
                lowest = end;
            if (end->y() > highest->y())
                highest = end;
        }
        // The two kept points go in time order, so the line does not step back within a column.
        const auto first = std::min(lowest, highest);
        const auto second = std::max(lowest, highest);
        piece.append(QPointF(seconds(first->x()), first->y()));
        if (second != first)
            piece.append(QPointF(seconds(second->x()), second->y()));
        // The last answer of the column, for a gap that may start next.
        lastAnswer = (end - 1)->x();
        it = end;
    }
    if (!piece.isEmpty())
        line.Pieces.append(std::move(piece));
    // A gap still open at the end runs to now, which is 0 on the time axis.
    if (!std::isnan(gapFrom))
        line.Gaps.append(TrendGap{seconds(gapFrom), 0.0});
}

namespace {

// The value range of lines on one axis, and whether they are all words as read.
struct AxisValues {
    double Low = std::numeric_limits<double>::max();
    double High = std::numeric_limits<double>::lowest();
    bool Words = true;
    QStringList Units;
};

// The range follows the values on round numbers, with room so that small
// moves do not change it every frame. Words as read stay at 0 and above and
// show whole numbers.
void FitAxis(QValueAxis& axis, const AxisValues& values)
{
    // No shown point on this axis: its range and labels stay as they were.
    if (values.Low > values.High)
        return;
    const double min = axis.min();
    const double max = axis.max();
    const double low = values.Low;
    const double high = values.High;
    const QString format = values.Words ? QStringLiteral("%d") : QStringLiteral("%.6g");
    if (axis.labelFormat() != format)
        axis.setLabelFormat(format);
    // Refits only when a value leaves the range or the values fill under 40% of it: a range of
    // 0..100 with values 40..60 refits, since 20 is under 40.
    if (low < min || high > max || high - low < 0.4 * (max - min)) {
        // The smallest pad is 1 for words; otherwise it is 1% of the high value's size, and never
        // below 1e-6.
        const double least = values.Words ? 1.0 : std::max(std::abs(high) * 0.01, 1e-6);
        const double pad = std::max((high - low) * 0.05, least);
        // Example: words 3..47 pad by 2.2 to 0.8..49.2, and RoundTicks gives step 10, range 0..50
        // and 6 ticks.
        const TrendTicks ticks =
            RoundTicks(values.Words || low >= 0 ? std::max(low - pad, 0.0) : low - pad, high + pad);
        axis.setRange(ticks.Min, ticks.Max);
        axis.setTickCount(ticks.Count());
    }
}

// An empty unit is named Value, e.g. units "" and "V" give "Value, V".
QString AxisTitle(const QStringList& units)
{
    QStringList names;
    for (const QString& unit : units)
        names.append(unit.isEmpty() ? QStringLiteral("Value") : unit);
    return names.join(QStringLiteral(", "));
}

} // namespace

void TrendWindow::Draw()
{
    QList<TrendTrace> traces;
    QList<TrendGap> gaps;
    // The unit of the first line shown has the left axis; every other the right.
    std::optional<QString> leftUnit;
    AxisValues left;
    AxisValues right;
    for (qsizetype i = 0; i < lines_.size(); ++i) {
        const Line& line = lines_.at(i);
        if (!line.Visible)
            continue;
        if (!leftUnit)
            leftUnit = line.Unit;
        const bool onRight = line.Unit != *leftUnit;
        AxisValues& axis = onRight ? right : left;
        const auto plotted = rows_.constFind(line.Row);
        // One decoded row on an axis makes its labels decimal and lets it go below zero.
        if (plotted != rows_.cend() && plotted->Format)
            axis.Words = false;
        if (!axis.Units.contains(line.Unit))
            axis.Units.append(line.Unit);
        // The pieces are copied into the trace, so the plot keeps what it got until the next Draw.
        traces.append(TrendTrace{TrendPen(static_cast<int>(i)), line.Pieces, onRight});
        gaps.append(line.Gaps);
        for (const QList<QPointF>& piece : line.Pieces) {
            for (const QPointF& point : piece) {
                axis.Low = std::min(axis.Low, point.y());
                axis.High = std::max(axis.High, point.y());
            }
        }
    }
    FitAxis(*valueAxis_, left);
    FitAxis(*rightAxis_, right);
    const QString leftTitle = left.Units.isEmpty() ? QStringLiteral("Value") : AxisTitle(left.Units);
    if (valueAxis_->titleText() != leftTitle)
        valueAxis_->setTitleText(leftTitle);
    const bool twoAxes = !right.Units.isEmpty();
    if (twoAxes && rightAxis_->titleText() != AxisTitle(right.Units))
        rightAxis_->setTitleText(AxisTitle(right.Units));
    if (rightAxis_->isVisible() != twoAxes)
        rightAxis_->setVisible(twoAxes);
    // The same column width as Refresh's, in seconds, so gaps closer than a pixel merge into one
    // band.
    const double columnSeconds = spanSeconds_ / std::max(chart_->plotArea().width(), 100.0);
    plot_->SetTraces(std::move(traces), JoinGaps(std::move(gaps), columnSeconds));
}

void TrendWindow::ShowStatus()
{
    QString text = QStringLiteral("%1 values recorded, the last at %2")
                       .arg(samples_.size())
                       .arg(samples_.isEmpty() ? QStringLiteral("-") : TimeText(samples_.last().AtMs));
    if (!failures_.isEmpty())
        text += QStringLiteral("; %1 reads without an answer, the last at %2")
                    .arg(failures_.size())
                    .arg(TimeText(failures_.last().AtMs));
    if (dropped_ > 0)
        text += QStringLiteral(" (the oldest %1 dropped)").arg(dropped_);
    // Names only the file here; the tooltip gives the whole path.
    if (log_)
        text += QStringLiteral("; going on in %1").arg(QFileInfo(log_->Path()).fileName());
    status_->setText(text);
    status_->setToolTip(
        log_ ? QStringLiteral("What comes is added to %1 within a second.").arg(QDir::toNativeSeparators(log_->Path()))
             : QString());
}

QByteArray TrendWindow::RecordCsv() const
{
    QByteArray csv = WatchRecordHeader();
    // Reserves about 48 bytes a sample and 64 a failure, to avoid regrowing.
    csv.reserve(csv.size() + samples_.size() * 48 + failures_.size() * 64);
    // Both lists are in the order things came; merged by time.
    auto failure = failures_.cbegin();
    const auto writeFailuresUntil = [&](qint64 ms) {
        for (; failure != failures_.cend() && failure->AtMs <= ms; ++failure)
            csv += WatchRecordFailureLine(QDateTime::fromMSecsSinceEpoch(failure->AtMs), lines_.at(failure->Line).Row,
                                          failure->Result);
    };
    for (const Sample& sample : samples_) {
        // Failures strictly before a sample go first, so a sample and a failure at the same
        // millisecond write the sample first.
        writeFailuresUntil(sample.AtMs - 1);
        csv += WatchRecordLine(QDateTime::fromMSecsSinceEpoch(sample.AtMs), lines_.at(sample.Line).Row, sample.Word,
                               sample.Value);
    }
    // Failures after the last sample, or all of them when no sample is kept.
    writeFailuresUntil(std::numeric_limits<qint64>::max());
    return csv;
}

qsizetype TrendWindow::PointsShown(const QString& row, int word) const
{
    const int index = LineOf(row, word);
    if (index < 0)
        return 0;
    qsizetype points = 0;
    // Counts the points as drawn after per-column thinning, not the reads.
    for (const QList<QPointF>& piece : lines_.at(index).Pieces)
        points += piece.size();
    return points;
}

qsizetype TrendWindow::PiecesShown(const QString& row, int word) const
{
    const int index = LineOf(row, word);
    return index < 0 ? 0 : lines_.at(index).Pieces.size();
}

void TrendWindow::SaveAsCsv()
{
    const QString path = askPath_ ? askPath_() : QString();
    if (path.isEmpty())
        return;
    try {
        // The whole record is written first; if that fails, no new log starts and any earlier one
        // stays.
        SaveFileWhole(path, RecordCsv());
    } catch (const Error& error) {
        Messages::Error(error.message());
        return;
    }
    // The record goes on in the file, so that a crash or a kill loses at
    // most its last second.
    log_ = std::make_unique<WatchRecordLog>(path);
    // Continue gives back a failure text when it fails, and the log is then dropped.
    if (const auto failure = log_->Continue()) {
        log_.reset();
        Messages::Error(*failure);
        return;
    }
    log_->SetFailureHandler([this](const QString& failure) {
        // Not from inside the log's own flush.
        QTimer::singleShot(0, this, [this, failure] {
            log_.reset();
            ShowStatus();
            Messages::Error(failure
                            + QStringLiteral("\nWhat comes from now on is not added to the file; "
                                             "\"Save as CSV...\" writes the record whole again."));
        });
    });
    // The status now names the file the record goes on in.
    ShowStatus();
}

} // namespace trellim
