#include "watch/trendwindow.h"

#include "documents/error.h"
#include "documents/savefile.h"
#include "gui/messages.h"
#include "probe/watchrecord.h"

#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineSeries>
#include <QPushButton>
#include <QTimer>
#include <QValueAxis>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

namespace trellim {

namespace {

constexpr std::array<int, 4> kSpans = {60, 120, 300, 600};

} // namespace

TrendWindow::TrendWindow(QWidget* parent)
    : QWidget(parent, Qt::Window),
      chart_(new QChart),
      view_(new QChartView(chart_, this)),
      timeAxis_(new QValueAxis(chart_)),
      valueAxis_(new QValueAxis(chart_)),
      pause_(new QPushButton(QStringLiteral("Pause"), this)),
      save_(new QPushButton(QStringLiteral("Save as CSV..."), this)),
      span_(new QComboBox(this)),
      status_(new QLabel(this)),
      frames_(new QTimer(this))
{
    setObjectName(QStringLiteral("TrendWindow"));
    setWindowTitle(QStringLiteral("Trend"));
    resize(760, 460);

    chart_->legend()->setAlignment(Qt::AlignBottom);
    chart_->setMargins(QMargins(4, 4, 4, 4));
    // Animations would redraw between frames for nothing.
    chart_->setAnimationOptions(QChart::NoAnimation);
    timeAxis_->setLabelFormat(QStringLiteral("%d"));
    timeAxis_->setTitleText(QStringLiteral("Seconds before now"));
    timeAxis_->setTickCount(7);
    valueAxis_->setLabelFormat(QStringLiteral("%d"));
    valueAxis_->setTitleText(QStringLiteral("Value"));
    chart_->addAxis(timeAxis_, Qt::AlignBottom);
    chart_->addAxis(valueAxis_, Qt::AlignLeft);
    valueAxis_->setRange(0, 1);
    view_->setObjectName(QStringLiteral("TrendChart"));
    view_->setRenderHint(QPainter::Antialiasing, false);

    pause_->setObjectName(QStringLiteral("TrendPause"));
    pause_->setCheckable(true);
    pause_->setToolTip(QStringLiteral("Holds the plot still; values are still recorded."));
    save_->setObjectName(QStringLiteral("TrendSaveCsv"));
    save_->setToolTip(QStringLiteral("Writes every recorded value: time, row, word, value."));
    span_->setObjectName(QStringLiteral("TrendSpan"));
    for (int seconds : kSpans)
        span_->addItem(QStringLiteral("Last %1 min").arg(seconds / 60), seconds);
    span_->setCurrentIndex(1);
    status_->setObjectName(QStringLiteral("TrendStatus"));

    connect(pause_, &QPushButton::toggled, this, &TrendWindow::SetPaused);
    connect(save_, &QPushButton::clicked, this, &TrendWindow::SaveAsCsv);
    connect(span_, &QComboBox::currentIndexChanged, this,
            [this](int index) { SetSpanSeconds(span_->itemData(index).toInt()); });
    connect(frames_, &QTimer::timeout, this, &TrendWindow::Refresh);

    auto* controls = new QHBoxLayout;
    controls->addWidget(span_);
    controls->addWidget(pause_);
    controls->addWidget(status_, 1);
    controls->addWidget(save_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(view_, 1);
    layout->addLayout(controls);

    askPath_ = [this] {
        return QFileDialog::getSaveFileName(this, QStringLiteral("Save the trend as CSV"),
                                            QStringLiteral("trend.csv"), QStringLiteral("CSV files (*.csv)"));
    };
    frames_->start(FrameMs);
}

TrendWindow::~TrendWindow() = default;

void TrendWindow::Plot(const QString& row, int words, const QString& mnemonic)
{
    if (rows_.contains(row) || words < 1)
        return;
    rows_.insert(row, static_cast<int>(lines_.size()));
    for (int word = 1; word <= words; ++word) {
        auto* series = new QLineSeries(chart_);
        const QString name = mnemonic.isEmpty() ? row : row + u' ' + mnemonic;
        series->setName(words > 1 ? QStringLiteral("%1 word %2").arg(name).arg(word) : name);
        chart_->addSeries(series);
        QPen pen = series->pen();
        pen.setWidth(1);
        series->setPen(pen);
        series->attachAxis(timeAxis_);
        series->attachAxis(valueAxis_);
        lines_.append(Line{row, word, series, {}});
    }
    Refresh();
}

void TrendWindow::Add(const QString& row, const QDateTime& at, const QList<std::uint16_t>& values)
{
    const auto first = rows_.constFind(row);
    if (first == rows_.cend())
        return;
    const qint64 ms = at.toMSecsSinceEpoch();
    for (qsizetype i = 0; i < values.size(); ++i) {
        const int index = *first + static_cast<int>(i);
        if (index >= lines_.size() || lines_.at(index).Row != row)
            break;
        samples_.append(Sample{ms, index, values.at(i)});
        Line& line = lines_[index];
        line.Shown.append(QPointF(static_cast<double>(ms), values.at(i)));
    }
    if (samples_.size() > MaxSamples) {
        const qsizetype drop = samples_.size() - MaxSamples;
        samples_.remove(0, drop);
        dropped_ += drop;
    }
}

void TrendWindow::SetPaused(bool paused)
{
    paused_ = paused;
    if (pause_->isChecked() != paused)
        pause_->setChecked(paused);
    pause_->setText(paused ? QStringLiteral("Resume") : QStringLiteral("Pause"));
    if (!paused)
        Refresh();
}

void TrendWindow::SetSpanSeconds(int seconds)
{
    spanSeconds_ = std::max(seconds, 1);
    const int at = span_->findData(spanSeconds_);
    if (at >= 0 && at != span_->currentIndex())
        span_->setCurrentIndex(at);
    Refresh();
}

void TrendWindow::Refresh()
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const qint64 from = now - 1000LL * spanSeconds_;
    // Points older than the longest span are no longer needed to draw.
    const qint64 keepFrom = now - 1000LL * kSpans.back();
    // Lines are drawn against seconds before now on a fixed axis: moving the
    // axis instead would lay out every line twice a frame. More points than
    // two a pixel column would not show: each column keeps its lowest and
    // highest.
    const double columnMs = 1000.0 * spanSeconds_ / std::max(chart_->plotArea().width(), 100.0);
    double low = std::numeric_limits<double>::max();
    double high = std::numeric_limits<double>::lowest();
    for (Line& line : lines_) {
        const auto keep = std::lower_bound(line.Shown.cbegin(), line.Shown.cend(), static_cast<double>(keepFrom),
                                           [](const QPointF& point, double x) { return point.x() < x; });
        if (keep != line.Shown.cbegin())
            line.Shown.remove(0, keep - line.Shown.cbegin());
        if (paused_)
            continue;
        const auto visible = std::lower_bound(line.Shown.cbegin(), line.Shown.cend(), static_cast<double>(from),
                                              [](const QPointF& point, double x) { return point.x() < x; });
        QList<QPointF> points;
        points.reserve(line.Shown.cend() - visible);
        for (auto it = visible; it != line.Shown.cend();) {
            const auto column = static_cast<qint64>((it->x() - static_cast<double>(from)) / columnMs);
            auto lowest = it;
            auto highest = it;
            auto end = it;
            for (; end != line.Shown.cend() && static_cast<qint64>((end->x() - static_cast<double>(from)) / columnMs) == column; ++end) {
                if (end->y() < lowest->y())
                    lowest = end;
                if (end->y() > highest->y())
                    highest = end;
            }
            const auto first = std::min(lowest, highest);
            const auto second = std::max(lowest, highest);
            points.append(QPointF((first->x() - static_cast<double>(now)) / 1000.0, first->y()));
            if (second != first)
                points.append(QPointF((second->x() - static_cast<double>(now)) / 1000.0, second->y()));
            low = std::min(low, lowest->y());
            high = std::max(high, highest->y());
            it = end;
        }
        line.Series->replace(points);
    }
    if (paused_)
        return;
    timeAxis_->setRange(-static_cast<double>(spanSeconds_), 0.0);
    if (low <= high) {
        // The range follows the values, with a margin so that small moves do
        // not change it every frame.
        const double pad = std::max((high - low) * 0.1, 1.0);
        if (low < valueAxis_->min() || high > valueAxis_->max() || high - low < 0.5 * (valueAxis_->max() - valueAxis_->min()))
            valueAxis_->setRange(std::max(low - pad, 0.0), high + pad);
    }
    status_->setText(QStringLiteral("%1 values recorded, the last at %2%3")
                         .arg(samples_.size())
                         .arg(samples_.isEmpty() ? QStringLiteral("-")
                                                 : QDateTime::fromMSecsSinceEpoch(samples_.last().AtMs).toString(QStringLiteral("HH:mm:ss")))
                         .arg(dropped_ > 0 ? QStringLiteral(" (the oldest %1 dropped)").arg(dropped_) : QString()));
}

QByteArray TrendWindow::RecordCsv() const
{
    QByteArray csv = WatchRecordHeader();
    csv.reserve(csv.size() + samples_.size() * 48);
    for (const Sample& sample : samples_) {
        const Line& line = lines_.at(sample.Line);
        csv += WatchRecordLine(QDateTime::fromMSecsSinceEpoch(sample.AtMs), line.Row, line.Word, sample.Value);
    }
    return csv;
}

qsizetype TrendWindow::PointsShown(const QString& row, int word) const
{
    for (const Line& line : lines_) {
        if (line.Row == row && line.Word == word)
            return line.Series->count();
    }
    return 0;
}

void TrendWindow::SaveAsCsv()
{
    const QString path = askPath_ ? askPath_() : QString();
    if (path.isEmpty())
        return;
    try {
        SaveFileWhole(path, RecordCsv());
    } catch (const Error& error) {
        Messages::Error(error.message());
    }
}

} // namespace trellim
