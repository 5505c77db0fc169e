#pragma once

#include "documents/valuedecoding.h"
#include "probe/proberesult.h"
#include "watch/trendplot.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPointF>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QChart;
class QChartView;
class QComboBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QSplitter;
class QTimer;
class QValueAxis;

namespace trellim {

class WatchRecordLog;

// "Trend": the values of watched rows over time, one line per register of
// each plotted row, or per value of a row with a format (its engineering
// values, against an axis named by their unit: the unit of the first line
// shown on the left, every other on the right, whose title names them all). The list beside the plot names each line by
// its row's mnemonic (the row's place in its tooltip) and shows or hides it. A line breaks where its row had reads
// without an answer, and that stretch is shaded. The last minutes scroll by; "Pause" holds the view while recording
// goes on; "Save as CSV" writes what was recorded, answers and failed reads, and the file then goes on as the record's
// log. New values are drawn in frames (FrameMs), not one by one, so many rows read often stay smooth.
class TrendWindow : public QWidget {
    Q_OBJECT

public:
    static constexpr int FrameMs = 100;
    // The oldest samples go once the record holds this many.
    static constexpr qsizetype MaxSamples = 4'000'000;

    explicit TrendWindow(QWidget* parent = nullptr);
    ~TrendWindow() override;

    // Plots row from now on, a line for each of its words, named by its
    // mnemonic when it has one; with a format that gives values, a line for
    // each decoded value, its unit after the name.
    void Plot(const QString& row, int words, const QString& mnemonic = QString(),
              const std::optional<ValueFormat>& format = std::nullopt);
    bool IsPlotted(const QString& row) const { return rows_.contains(row); }
    // Records an answer of a plotted row; others are left out.
    void Add(const QString& row, const QDateTime& at, const QList<std::uint16_t>& values);
    // Records a read of a plotted row that got no answer: its lines break there.
    void AddFailure(const QString& row, const QDateTime& at, const ProbeResult& result);

    void SetPaused(bool paused);
    bool Paused() const { return paused_; }
    // How far back the plot reaches.
    void SetSpanSeconds(int seconds);
    int SpanSeconds() const { return spanSeconds_; }
    // Shows or hides the line of row's word (1-based), as its box in the list does.
    void SetLineVisible(const QString& row, int word, bool visible);

    // Draws what came since the last frame; the frame timer calls it.
    void Refresh();
    // The record as CSV, oldest first.
    QByteArray RecordCsv() const;
    qsizetype SampleCount() const { return samples_.size(); }
    qsizetype FailureCount() const { return failures_.size(); }
    int SeriesCount() const { return static_cast<int>(lines_.size()); }
    // Points drawn by the line of row's word (1-based), and in how many pieces.
    qsizetype PointsShown(const QString& row, int word) const;
    qsizetype PiecesShown(const QString& row, int word) const;
    // The shaded stretches without answers, in seconds before the last frame.
    const QList<TrendGap>& GapsShown() const { return plot_->Gaps(); }

    QChart* Chart() const { return chart_; }
    QChartView* View() const { return view_; }
    QValueAxis* ValueAxis() const { return valueAxis_; }
    // The axis of the lines whose unit differs from the first line shown's;
    // hidden while there are none.
    QValueAxis* RightValueAxis() const { return rightAxis_; }
    // The lines' names, each with a box that shows or hides its line.
    QListWidget* SeriesList() const { return list_; }
    QPushButton* PauseButton() const { return pause_; }
    QPushButton* SaveButton() const { return save_; }
    QLabel* Status() const { return status_; }

    // Where "Save as CSV" writes: a file dialog unless replaced (tests).
    void SetPathAsker(std::function<QString()> asker) { askPath_ = std::move(asker); }

public Q_SLOTS:
    // "Save as CSV": asks where, then writes the record whole; a failed
    // write is shown and the previous file stays. From then on the file is
    // the record's log: what comes is added to it within a second.
    void SaveAsCsv();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // A word as read: the record keeps the words, whatever the lines show.
    struct Sample {
        qint64 AtMs;
        int Line; // the row's first line
        int Word;
        std::uint16_t Value;
    };
    struct PlottedRow {
        int FirstLine = 0;
        int Words = 0;
        std::optional<ValueFormat> Format; // set when the lines show decoded values
    };
    struct Failure {
        qint64 AtMs;
        int Line; // the row's first line
        ProbeResult Result;
    };
    struct Line {
        QString Row;
        int Word; // the first word of its value
        QString Unit;
        QListWidgetItem* Item;
        bool Visible = true;
        // x: ms since the epoch, in time order; y: the value, or NaN for a
        // read without an answer.
        QList<QPointF> Shown;
        // What the last frame drew, in seconds before now.
        QList<QList<QPointF>> Pieces;
        QList<TrendGap> Gaps;
    };

    int LineOf(const QString& row, int word) const;
    void FitList();
    // Cuts the line's points of the span into pieces, a point or two per
    // pixel column, and finds its gaps.
    void CutPieces(Line& line, qint64 from, qint64 now, double columnMs);
    // Hands the visible lines to the plot and fits the value axis to them.
    void Draw();
    void ShowStatus();

    QChart* chart_;
    QChartView* view_;
    QValueAxis* timeAxis_;
    QValueAxis* valueAxis_;
    QValueAxis* rightAxis_;
    TrendPlot* plot_;
    QSplitter* splitter_;
    QListWidget* list_;
    QPushButton* pause_;
    QPushButton* save_;
    QComboBox* span_;
    QLabel* status_;
    QTimer* frames_;
    QHash<QString, PlottedRow> rows_;
    QList<DecodedValue> decoded_; // kept between answers to spare allocations
    QList<Line> lines_;
    QList<Sample> samples_;
    QList<Failure> failures_;
    qsizetype dropped_ = 0;
    std::function<QString()> askPath_;
    std::unique_ptr<WatchRecordLog> log_; // the file the record was last saved to
    bool paused_ = false;
    int spanSeconds_ = 120;
};

} // namespace trellim
