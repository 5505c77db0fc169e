/*
 * Builds the read panel that turns grid rows into a probe plan, hands its requests to a
 * ModbusProbe and writes each answer back as a row mark through SdoTableModel::SetReadResult.
 * Start reads the port and time-out from the general parameters file and marks at once the rows
 * that give a planning problem or no request. It remembers the texts of the other rows in
 * started_. RowProbed marks a row only while its texts still equal those remembered, and answered_
 * and failed_ count the outcomes of a run, which ProbeFinished turns into the summary. ShowRunning
 * swaps the Read button and summary for the progress bar and Cancel while a read runs.
 */
#include "sdoreadpanel.h"

#include "documents/sdochecks.h"
#include "editors/sdotablemodel.h"
#include "probe/modbusprobe.h"
#include "probe/probeplan.h"
#include "probe/proberesult.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>
#include <set>

namespace trellim {

namespace {

// A row is blank when all six text fields are empty after trimming. RowsToRead uses this to drop
// such rows from a multi-cell selection.
bool IsBlank(const SdoGridRow& row)
{
    return row.Index.trimmed().isEmpty() && row.Address.trimmed().isEmpty() && row.AddressWord.trimmed().isEmpty()
           && row.Quantity.trimmed().isEmpty() && row.Access.trimmed().isEmpty() && row.Mnemonic.trimmed().isEmpty();
}

QString RowsText(int count)
{
    return count == 1 ? QStringLiteral("1 row") : QStringLiteral("%1 rows").arg(count);
}

} // namespace

SdoReadPanel::SdoReadPanel(SdoTableModel* model, std::function<QString()> generalParametersPath, QWidget* parent)
    : QWidget(parent),
      model_(model),
      generalParametersPath_(std::move(generalParametersPath)),
      probe_(new ModbusProbe(this)),
      read_(new QPushButton(QStringLiteral("Read from devices"), this)),
      progress_(new QProgressBar(this)),
      cancel_(new QPushButton(QStringLiteral("Cancel reading"), this)),
      summary_(new QLabel(this)),
      hex_(new QCheckBox(QStringLiteral("&Hex"), this))
{
    setObjectName(QStringLiteral("DeviceReader"));
    read_->setObjectName(QStringLiteral("ReadFromDevices"));
    read_->setAutoDefault(false);
    read_->setToolTip(QStringLiteral("Reads the registers of the selected rows (of every filled row when one cell is "
                                     "selected) from their devices. The table is not changed; each row number shows "
                                     "what came back."));
    cancel_->setObjectName(QStringLiteral("CancelReading"));
    cancel_->setAutoDefault(false);
    progress_->setObjectName(QStringLiteral("ReadProgress"));
    progress_->setFixedWidth(140);
    progress_->setFormat(QStringLiteral("%v / %m"));
    summary_->setObjectName(QStringLiteral("ReadSummary"));
    hex_->setObjectName(QStringLiteral("ValuesInHex"));
    hex_->setToolTip(QStringLiteral("Shows the values read in hexadecimal ($0011) instead of decimal (17)."));

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(read_);
    layout->addWidget(progress_);
    layout->addWidget(cancel_);
    layout->addWidget(summary_, 1);
    layout->addWidget(hex_);
    ShowRunning(false);

    // The rows are picked from the selection at click time. A null selection_ reads the filled top
    // of the table.
    connect(read_, &QPushButton::clicked, this, [this] { Start(RowsToRead(*model_, selection_)); });
    connect(cancel_, &QPushButton::clicked, this, &SdoReadPanel::Cancel);
    connect(hex_, &QCheckBox::toggled, model_, &SdoTableModel::SetValuesInHex);
    connect(probe_, &ModbusProbe::RowProbed, this, &SdoReadPanel::RowProbed);
    connect(probe_, &ModbusProbe::Progress, this, [this](int done, int total) {
        // The maximum is kept at least 1, because a bar with both ends at 0 would show as a busy
        // indicator.
        progress_->setMaximum(std::max(total, 1));
        progress_->setValue(done);
    });
    connect(probe_, &ModbusProbe::Finished, this, &SdoReadPanel::ProbeFinished);
}

SdoReadPanel::~SdoReadPanel()
{
    // No signal of the probe may reach this half-destroyed reader.
    probe_->disconnect(this);
    // Cancelled only after the disconnect, so any Finished it sends no longer reaches
    // ProbeFinished.
    probe_->Cancel();
}

// For example, cells selected in rows 3, 3 and 5 give {3, 5}, less any blank or out-of-range row.
// A single selected cell, or none, reads rows 0, 1, ... up to the first row whose Index is empty
// after trimming.
QList<int> SdoReadPanel::RowsToRead(const SdoTableModel& model, const QItemSelectionModel* selection)
{
    const QList<SdoGridRow>& rows = model.Rows();
    QList<int> picked;
    const QModelIndexList selected = selection ? selection->selectedIndexes() : QModelIndexList();
    if (selected.size() > 1) {
        std::set<int> distinct;
        for (const QModelIndex& cell : selected)
            distinct.insert(cell.row());
        for (int row : distinct) {
            if (row >= 0 && row < rows.size() && !IsBlank(rows[row]))
                picked << row;
        }
        return picked;
    }
    for (int row = 0; row < rows.size() && !rows[row].Index.trimmed().isEmpty(); ++row)
        picked << row;
    return picked;
}

void SdoReadPanel::Start(const QList<int>& rows)
{
    Cancel();
    started_.clear();
    answered_ = failed_ = 0;

    // A port or time-out that pargen.xml does not hold usably would read the wrong devices.
    const ProbeConnectionValues connection = ReadProbeConnectionValues(generalParametersPath_());
    // Only the first problem is shown. No row mark is cleared and the probe is not started.
    if (!connection.Problems.isEmpty()) {
        const Finding& problem = connection.Problems.first();
        summary_->setText(QStringLiteral("Nothing read: ") + MessageBoxText(problem));
        summary_->setToolTip(QStringLiteral("Set the value in General Parameter, then read again."));
        return;
    }
    ProbeSettings settings;
    // A value the file does not give keeps the ProbeSettings default.
    settings.Port = connection.Port.value_or(settings.Port);
    settings.TimeoutMs = connection.TimeoutMs.value_or(settings.TimeoutMs);

    ProbePlan plan;
    for (int row : rows) {
        const SdoGridRow texts = model_->Rows().value(row);
        // The old mark is cleared first, so a row that then waits for its answer shows no result
        // from an earlier read.
        model_->SetReadResult(row, SdoTableModel::ReadMark::None, {});
        const int requestsBefore = static_cast<int>(plan.Requests.size());
        const int problemsBefore = static_cast<int>(plan.Problems.size());
        // The row number is passed 1-based, and RowProbed turns request.Place.Row back into the
        // 0-based row by subtracting 1.
        AddSdoRow(plan, texts, row + 1);
        // The sizes before and after tell three outcomes apart. A new problem fails the row at
        // once and counts in failed_. No new request means the row maps no register. Otherwise the
        // row waits for answers.
        if (plan.Problems.size() > problemsBefore) {
            model_->SetReadResult(row, SdoTableModel::ReadMark::Failed,
                                  QStringLiteral("not read: ") + plan.Problems.last().Message);
            ++failed_;
        } else if (plan.Requests.size() == requestsBefore) {
            model_->SetReadResult(row, SdoTableModel::ReadMark::Skipped,
                                  QStringLiteral("not read: Quantity 0 maps no register"));
        } else {
            started_.insert(row, texts);
        }
    }

    // Progress counts requests, not rows, matching the done and total the probe reports.
    progress_->setMaximum(std::max(static_cast<int>(plan.Requests.size()), 1));
    progress_->setValue(0);
    summary_->clear();
    ShowRunning(true);
    probe_->Start(plan.Requests, settings);
}

void SdoReadPanel::Cancel()
{
    if (probe_->IsRunning())
        probe_->Cancel();
}

bool SdoReadPanel::IsRunning() const
{
    return probe_->IsRunning();
}

void SdoReadPanel::RowProbed(int index, const ProbeResult& result)
{
    const ProbeRequest& request = probe_->Requests().at(index);
    const int row = request.Place.Row - 1;
    // A row missing from started_, or whose texts were edited since its read started, is left
    // unmarked and uncounted.
    const auto texts = started_.constFind(row);
    if (texts == started_.cend() || *texts != model_->Rows().value(row))
        return;
    const bool answered = result.Answered();
    // The counters go up once per result that is kept, not once per row.
    answered ? ++answered_ : ++failed_;
    // The values apart, so that the grid can show them in either base.
    ProbeResult lead = result;
    lead.Values.clear();
    // The mark follows Answered. The tooltip text describes the request and the result without its
    // values, which go to the model separately.
    model_->SetReadResult(row, answered ? SdoTableModel::ReadMark::Answered : SdoTableModel::ReadMark::Failed,
                          ProbeResultText(request, lead), result.Values);
}

// For example, 3 answered and 1 not in a cancelled run gives "3 rows answered, 1 not (cancelled)".
// With nothing counted, a cancelled run says "Reading cancelled" and any other says "No row to
// read".
void SdoReadPanel::ProbeFinished(bool cancelled)
{
    ShowRunning(false);
    QString summary;
    if (answered_ == 0 && failed_ == 0)
        summary = cancelled ? QStringLiteral("Reading cancelled") : QStringLiteral("No row to read");
    else
        summary = QStringLiteral("%1 answered, %2 not").arg(RowsText(answered_), QString::number(failed_));
    if (cancelled && (answered_ > 0 || failed_ > 0))
        summary += QStringLiteral(" (cancelled)");
    summary_->setText(summary);
    summary_->setToolTip(QStringLiteral("Point at a row number to see what its device answered."));
    Q_EMIT Finished(cancelled);
}

// While running, Read is disabled, so a new run can begin only through Start.
void SdoReadPanel::ShowRunning(bool running)
{
    read_->setEnabled(!running);
    progress_->setVisible(running);
    cancel_->setVisible(running);
    summary_->setVisible(!running);
}

} // namespace trellim
