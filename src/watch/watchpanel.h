#pragma once

#include "documents/finding.h"
#include "probe/probeplan.h"

#include <QWidget>

#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTableView;

namespace trellim {

class RegisterWatch;
class TrendWindow;
class WatchTableModel;
struct WatchReading;

// The watch of a dialog: a "Watch" toggle for the dialog's button row, and a
// panel that lists the watched rows with their latest values (decimal or
// hex), state and last answer while the toggle is down. Rows come from the
// plan source when the toggle goes down; the connection values from
// pargen.xml. "Plot" (or a double-click on a value) puts rows into the trend
// window. Closing the dialog stops the watch and closes the trend; nothing
// here writes to a document or a device.
class WatchPanel : public QWidget {
    Q_OBJECT

public:
    using PlanSource = std::function<ProbePlan()>;

    // dialog is watched for being hidden; the panel stays hidden until a watch starts.
    WatchPanel(QWidget* dialog, PlanSource planSource, std::function<QString()> generalParametersPath);
    ~WatchPanel() override;

    QPushButton* Toggle() const { return toggle_; }
    RegisterWatch* Watch() const { return watch_; }
    WatchTableModel* Model() const { return model_; }
    QTableView* Table() const { return table_; }
    QSpinBox* Interval() const { return interval_; }
    QCheckBox* HexBox() const { return hex_; }
    QPushButton* PlotButton() const { return plot_; }
    QLabel* Summary() const { return summary_; }
    // The trend window, made at the first plot.
    TrendWindow* Trend() const { return trend_; }

    bool IsWatching() const;
    // Watches the plan's rows; a watch running is stopped first.
    void Start(const ProbePlan& plan);
    void Stop();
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
    void ToggleClicked(bool down);
    void RowRead(int index, const WatchReading& reading);
    void WatchFinished();

    QPushButton* toggle_;
    RegisterWatch* watch_;
    WatchTableModel* model_;
    QTableView* table_;
    QSpinBox* interval_;
    QCheckBox* hex_;
    QPushButton* plot_;
    QLabel* summary_;
    TrendWindow* trend_ = nullptr;
    PlanSource planSource_;
    std::function<QString()> generalParametersPath_;
    QString notWatched_;
};

} // namespace trellim
