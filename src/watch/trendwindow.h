#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPointF>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>

class QChart;
class QChartView;
class QComboBox;
class QLabel;
class QLineSeries;
class QPushButton;
class QTimer;
class QValueAxis;

namespace trellim {

// "Trend": the values of watched rows over time, one line per register of
// each plotted row, with a legend. The last minutes scroll by; "Pause" holds
// the view while recording goes on; "Save as CSV" writes what was recorded
// (time,row,word,value). New values are drawn in frames (FrameMs), not one by
// one, so many rows read often stay smooth.
class TrendWindow : public QWidget {
    Q_OBJECT

public:
    static constexpr int FrameMs = 100;
    // The oldest samples go once the record holds this many.
    static constexpr qsizetype MaxSamples = 4'000'000;

    explicit TrendWindow(QWidget* parent = nullptr);
    ~TrendWindow() override;

    // Plots row from now on, a line for each of its words; the legend names
    // it with its mnemonic, when it has one.
    void Plot(const QString& row, int words, const QString& mnemonic = QString());
    bool IsPlotted(const QString& row) const { return rows_.contains(row); }
    // Records an answer of a plotted row; others are left out.
    void Add(const QString& row, const QDateTime& at, const QList<std::uint16_t>& values);

    void SetPaused(bool paused);
    bool Paused() const { return paused_; }
    // How far back the plot reaches.
    void SetSpanSeconds(int seconds);
    int SpanSeconds() const { return spanSeconds_; }

    // Draws what came since the last frame; the frame timer calls it.
    void Refresh();
    // The record as CSV, oldest first.
    QByteArray RecordCsv() const;
    qsizetype SampleCount() const { return samples_.size(); }
    int SeriesCount() const { return static_cast<int>(lines_.size()); }
    // Points drawn by the line of row's word (1-based).
    qsizetype PointsShown(const QString& row, int word) const;

    QChart* Chart() const { return chart_; }
    QChartView* View() const { return view_; }
    QPushButton* PauseButton() const { return pause_; }
    QPushButton* SaveButton() const { return save_; }

    // Where "Save as CSV" writes: a file dialog unless replaced (tests).
    void SetPathAsker(std::function<QString()> asker) { askPath_ = std::move(asker); }

public Q_SLOTS:
    // "Save as CSV": asks where, then writes the record whole; a failed
    // write is shown and the previous file stays.
    void SaveAsCsv();

private:
    struct Sample {
        qint64 AtMs;
        int Line;
        std::uint16_t Value;
    };
    struct Line {
        QString Row;
        int Word;
        QLineSeries* Series;
        QList<QPointF> Shown;    // x: ms since the epoch; in time order
    };

    QChart* chart_;
    QChartView* view_;
    QValueAxis* timeAxis_;
    QValueAxis* valueAxis_;
    QPushButton* pause_;
    QPushButton* save_;
    QComboBox* span_;
    QLabel* status_;
    QTimer* frames_;
    QHash<QString, int> rows_;   // row -> its first line
    QList<Line> lines_;
    QList<Sample> samples_;
    qsizetype dropped_ = 0;
    std::function<QString()> askPath_;
    bool paused_ = false;
    int spanSeconds_ = 120;
};

} // namespace trellim
