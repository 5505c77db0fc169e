#pragma once

#include "documents/finding.h"
#include "documents/valuedecoding.h"
#include "probe/probeplan.h"

#include <QWidget>

#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTableView;
class QTimer;

namespace trellim {

class IntervalBox;
class RegisterWatch;
class TrendWindow;
class WatchTableModel;
struct WatchReading;

// The watch of a dialog: a "Watch" toggle for the dialog's button row, and a
// panel that lists the watched rows with their latest values (decimal or
// hex), state and last answer while the toggle is down. Rows come from the
// plan source when the toggle goes down; the connection values from
// pargen.xml. "Plot" (or a double-click on a value) puts rows into the trend
// window. The line beside the controls says how many rows answer, live.
// Closing the dialog stops the watch, closes the trend and clears the panel
// for the next showing; nothing here writes to a document or a device.
class WatchPanel : public QWidget {
    Q_OBJECT

public:
    using PlanSource = std::function<ProbePlan()>;
    // How the registers of each request show: one per request, nullopt for
    // the words as read.
    using FormatSource = std::function<QList<std::optional<ValueFormat>>(const QList<ProbeRequest>& requests)>;

    // dialog is watched for being hidden; the panel stays hidden until a watch starts.
    WatchPanel(QWidget* dialog, PlanSource planSource, std::function<QString()> generalParametersPath);
    ~WatchPanel() override;

    // Without a source every row shows the words as read.
    void SetFormatSource(FormatSource source) { formatSource_ = std::move(source); }
    // Asks the source again for the rows watched (their formats were edited).
    void RefreshFormats();

    QPushButton* Toggle() const { return toggle_; }
    RegisterWatch* Watch() const { return watch_; }
    WatchTableModel* Model() const { return model_; }
    QTableView* Table() const { return table_; }
    QSpinBox* Interval() const;
    // Requests kept in flight at once on each device's connection.
    QSpinBox* Pipeline() const { return pipeline_; }
    // The box that shows the values in hex: the panel's own, or the one it follows.
    QCheckBox* HexBox() const { return hex_; }
    // Follows box, a hex box of the dialog, instead of showing a second one.
    void FollowHexBox(QCheckBox* box);
    QPushButton* PlotButton() const { return plot_; }
    QLabel* Summary() const { return summary_; }
    // The trend window, made at the first plot.
    TrendWindow* Trend() const { return trend_; }

    bool IsWatching() const;
    // Watches the plan's rows; a watch running is stopped first.
    void Start(const ProbePlan& plan);
    void Stop();
    // Back to how it was before the first watch: hidden and empty, the
    // trend gone, the dialog's height as before.
    void Reset();
    // Stops the watched rows at the places edited says.
    void StopEdited(const std::function<bool(const FindingPlace&)>& edited);
    // Plots rows of the table (0-based); none plots the selected ones, or all.
    void PlotRows(QList<int> rows = {});

Q_SIGNALS:
    // A watch is about to start.
    void Starting();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Each column as wide as what it shows; the last one takes the room left.
    void FitColumns();
    void FitState();
    void ToggleClicked(bool down);
    void RowRead(int index, const WatchReading& reading);
    void WatchFinished();
    // Shows the panel, taking its room from what the dialog can spare and
    // growing the dialog downwards only by the rest.
    void ShowInDialog();
    // "Watching 12 rows every 500 ms: 11 answering, 1 not", as things are now.
    void ShowProgress();
    void IntervalEdited();

    QPushButton* toggle_;
    RegisterWatch* watch_;
    WatchTableModel* model_;
    QTableView* table_;
    IntervalBox* interval_;
    QSpinBox* pipeline_;
    QStringList oneAtATime_; // devices of the watch that could not serve several requests in flight
    QCheckBox* hex_;
    QPushButton* plot_;
    QLabel* summary_;
    QTimer* progress_; // coalesces the updates of the summary
    TrendWindow* trend_ = nullptr;
    PlanSource planSource_;
    FormatSource formatSource_;
    std::function<QString()> generalParametersPath_;
    QString notWatched_;
    QString intervalNote_; // the interval typed was raised or lowered to a bound
    int grownBy_ = 0;      // what showing the panel added to the dialog's height
};

} // namespace trellim
