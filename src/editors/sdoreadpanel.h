#pragma once

#include "documents/sdovariables.h"

#include <QHash>
#include <QList>
#include <QWidget>

#include <functional>

class QCheckBox;
class QItemSelectionModel;
class QLabel;
class QProgressBar;
class QPushButton;

namespace trellim {

class ModbusProbe;
class SdoTableModel;
struct ProbeResult;

// "Read from devices" under the SDO grid: reads the registers of grid rows
// from their Modbus TCP devices without blocking the dialog, shows the
// progress with a way to cancel, and marks each row with what came back
// (SdoTableModel::SetReadResult). The rows' texts are never changed.
class SdoReadPanel : public QWidget {
    Q_OBJECT

public:
    // generalParametersPath gives pargen.xml, whose "Port" and "TimeOut (ms)"
    // the reads use.
    SdoReadPanel(SdoTableModel* model, std::function<QString()> generalParametersPath, QWidget* parent = nullptr);
    ~SdoReadPanel() override;

    // The 0-based rows the button reads: those holding a selected cell when
    // more than one cell is selected, otherwise every row of the table up to
    // its first empty "CANOpen Index" cell. Rows without any text are left out.
    static QList<int> RowsToRead(const SdoTableModel& model, const QItemSelectionModel* selection);

    // Reads rows (0-based); a read still running is cancelled first.
    void Start(const QList<int>& rows);
    // Stops a running read; rows not answered yet keep no mark.
    void Cancel();
    bool IsRunning() const;

    void SetSelectionModel(const QItemSelectionModel* selection) { selection_ = selection; }

    QPushButton* ReadButton() const { return read_; }
    QPushButton* CancelButton() const { return cancel_; }
    QProgressBar* ProgressBar() const { return progress_; }
    QLabel* Summary() const { return summary_; }
    // Shows the values read in hexadecimal (SdoTableModel::SetValuesInHex).
    QCheckBox* HexToggle() const { return hex_; }

Q_SIGNALS:
    void Finished(bool cancelled);

private:
    void RowProbed(int index, const ProbeResult& result);
    void ProbeFinished(bool cancelled);
    void ShowRunning(bool running);

    SdoTableModel* model_;
    std::function<QString()> generalParametersPath_;
    const QItemSelectionModel* selection_ = nullptr;
    ModbusProbe* probe_;
    QPushButton* read_;
    QProgressBar* progress_;
    QPushButton* cancel_;
    QLabel* summary_;
    QCheckBox* hex_;
    // The texts each row had when its read started: a row edited meanwhile
    // gets no mark, as the answer belongs to the old texts.
    QHash<int, SdoGridRow> started_;
    int answered_ = 0;
    int failed_ = 0;
};

} // namespace trellim
