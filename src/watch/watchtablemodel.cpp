/*
 * Serves the watch's rows to a Qt view. SetRequests resets the table to one waiting Row per
 * request, ShowReading and ShowStopped update one row, and data() works out every cell, colour and
 * tool tip from requests_, rows_, formats_ and hex_ each time it is asked. A changed value stamps
 * its row with the time on clock_, and the single-shot flashTimer_ is restarted by EndFlashes
 * until no row flashes. SetEnded, SetHex and SetFormats store nothing per row; they only ask the
 * view to repaint the columns concerned. SetRequests clears formats_, so SetFormats has to come
 * after it.
 */
#include "watch/watchtablemodel.h"

#include "documents/integertext.h"
#include "probe/proberesult.h"

#include <QBrush>
#include <QColor>
#include <QTimer>

#include <array>

namespace trellim {

namespace {

// Indexed by Column, so the titles must stay in the enum's order.
constexpr std::array<const char*, WatchTableModel::ColumnCount> kTitles = {"Row",   "Mnemonic", "Device",
                                                                           "Value", "State",    "Last answer"};
const QColor kFlash(255, 226, 110);
const QColor kTrouble(255, 214, 214);
const QColor kStale(135, 135, 135);

// Only Exception and Failed add the result's Reason. Failed breaks out of the switch so that the
// same return also covers any status not listed.
QString StatusText(const ProbeResult& result)
{
    switch (result.Status) {
    case ProbeStatus::Answered:
        return QStringLiteral("ok");
    case ProbeStatus::TimedOut:
        return QStringLiteral("time-out");
    case ProbeStatus::Exception:
        return QStringLiteral("exception ") + result.Reason;
    case ProbeStatus::ConnectionRefused:
        return QStringLiteral("refused");
    case ProbeStatus::NoRoute:
        return QStringLiteral("no route");
    case ProbeStatus::NotTried:
        return QStringLiteral("not tried");
    case ProbeStatus::Failed:
        break;
    }
    return QStringLiteral("failed: ") + result.Reason;
}

} // namespace

// clock_ starts once and is never restarted, so every ChangedAtMs of every watch is on one time
// base; the timer is single shot because EndFlashes starts it again for the next flash due.
WatchTableModel::WatchTableModel(QObject* parent) : QAbstractTableModel(parent), flashTimer_(new QTimer(this))
{
    clock_.start();
    flashTimer_->setSingleShot(true);
    connect(flashTimer_, &QTimer::timeout, this, &WatchTableModel::EndFlashes);
}

// A flat table: only the invisible root has rows and columns.
int WatchTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int WatchTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant WatchTableModel::data(const QModelIndex& index, int role) const
{
    // Rejects indexes of another model or out of range, so the at() calls below stay in bounds.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const int row = index.row();
    const ProbeRequest& request = requests_.at(row);
    const Row& state = rows_.at(row);
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
        case RowColumn:
            return PlaceText(request.Place);
        case MnemonicColumn:
            return request.Mnemonic;
        case DeviceColumn:
            // Device D at address 40 with Quantity 2 gives "D word 40 x2"; a single word leaves
            // the " x" part out.
            return QStringLiteral("%1 word %2%3")
                .arg(request.Device)
                .arg(request.Address)
                .arg(request.Quantity > 1 ? QStringLiteral(" x%1").arg(request.Quantity) : QString());
        case ValueColumn:
            return ValueText(row);
        case StateColumn:
            return StateText(row);
        case LastAnswerColumn:
            // Empty until the row's first answer; a failed read keeps the time of the last good
            // one.
            return state.LastAnswer ? state.LastAnswer->toString(QStringLiteral("HH:mm:ss.zzz")) : QString();
        default:
            return {};
        }
    }
    if (role == Qt::ToolTipRole) {
        if (index.column() == StateColumn) {
            QString tip = StateText(row);
            // Only for a row not stopped whose last read failed while its device is silent; the
            // interval is shown in whole seconds, 5000 ms as 5.
            if (state.Stopped.isEmpty() && state.Last && state.Last->DeviceSilent && !state.Last->Result.Answered())
                tip += QStringLiteral("\nThe device stopped answering: it is tried again every %1 s.")
                           .arg(silentRetryMs_ / 1000);
            // StateText already holds the reason for Exception and Failed, so it is added only
            // when not there yet.
            if (state.Last && !state.Last->Result.Answered() && !state.Last->Result.Reason.isEmpty()
                && !tip.contains(state.Last->Result.Reason))
                tip += u'\n' + state.Last->Result.Reason;
            return tip;
        }
        // Only once the row has answered, since Values change only on answers.
        if (index.column() == ValueColumn && !state.Values.isEmpty()) {
            // The whole value: a long one is cut short in its cell.
            QString tip = ValueText(row);
            const QString words = WordsText(row);
            // Without a format, or in hex, the value is the words themselves and the line would
            // repeat it.
            if (words != tip)
                tip += QStringLiteral("\nRead: ") + words;
            if (Stale(row) && state.LastAnswer)
                tip += QStringLiteral("\nAnswered at %1; not current")
                           .arg(state.LastAnswer->toString(QStringLiteral("HH:mm:ss")));
            return tip + QStringLiteral("\nDouble-click to plot");
        }
        return {};
    }
    if (role == Qt::ForegroundRole) {
        // Grey marks a value and its answer time that may no longer match the device.
        if ((index.column() == ValueColumn || index.column() == LastAnswerColumn) && Stale(row))
            return QBrush(kStale);
        return {};
    }
    if (role == Qt::BackgroundRole) {
        // Worked out from the clock at paint time, so the colour goes only when EndFlashes makes
        // the view repaint.
        if (index.column() == ValueColumn && Flashing(row))
            return QBrush(kFlash);
        // Shown whenever the last reading failed, a stopped row included.
        if (index.column() == StateColumn && state.Last && !state.Last->Result.Answered())
            return QBrush(kTrouble);
        return {};
    }
    if (role == Qt::TextAlignmentRole && index.column() == ValueColumn)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant WatchTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Other sections and the vertical header fall to the base class.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < ColumnCount)
        return QString::fromLatin1(kTitles[static_cast<std::size_t>(section)]);
    return QAbstractTableModel::headerData(section, orientation, role);
}

void WatchTableModel::SetRequests(const QList<ProbeRequest>& requests, int silentRetryMs)
{
    // Between beginResetModel and endResetModel views drop every old index; ended_ goes back to
    // false so the new rows are not grey because the last watch ended.
    beginResetModel();
    requests_ = requests;
    formats_.clear();
    rows_ = QList<Row>(requests.size());
    silentRetryMs_ = silentRetryMs;
    ended_ = false;
    endResetModel();
}

void WatchTableModel::ShowReading(int index, const WatchReading& reading)
{
    // A reading for an index beyond the table is ignored.
    if (index < 0 || index >= rows_.size())
        return;
    Row& row = rows_[index];
    // Last keeps every reading, failed ones too, while LastAnswer and Values change only on an
    // answer: a failed read leaves the previous value in place, grey through Stale.
    row.Last = reading;
    if (reading.Result.Answered()) {
        row.LastAnswer = reading.At;
        row.Values = reading.Result.Values;
        if (reading.ValuesChanged) {
            row.ChangedAtMs = clock_.elapsed();
            // A timer already running ends an earlier flash; restarting it would push that end
            // back. EndFlashes finds this later flash and waits for it.
            if (!flashTimer_->isActive())
                flashTimer_->start(FlashMs);
        }
    }
    // Repaints Value, State and Last answer of the one row.
    Q_EMIT dataChanged(this->index(index, ValueColumn), this->index(index, LastAnswerColumn));
}

void WatchTableModel::ShowStopped(int index, const QString& why)
{
    if (index < 0 || index >= rows_.size())
        return;
    // Any non-empty why makes RowHealth report Stopped from now on.
    rows_[index].Stopped = why;
    Q_EMIT dataChanged(this->index(index, ValueColumn), this->index(index, LastAnswerColumn));
}

void WatchTableModel::SetEnded()
{
    ended_ = true;
    // Every row turns stale, so the value through answer columns of all rows repaint.
    if (!rows_.isEmpty())
        Q_EMIT dataChanged(index(0, ValueColumn), index(static_cast<int>(rows_.size()) - 1, LastAnswerColumn));
}

WatchTableModel::Health WatchTableModel::RowHealth(int index) const
{
    const Row& row = rows_.at(index);
    // A stopped row stays Stopped whatever its last reading was; no reading yet means Waiting.
    if (!row.Stopped.isEmpty())
        return Health::Stopped;
    if (!row.Last)
        return Health::Waiting;
    return row.Last->Result.Answered() ? Health::Answering : Health::Failing;
}

bool WatchTableModel::Stale(int index) const
{
    return ended_ || RowHealth(index) != Health::Answering;
}

void WatchTableModel::SetHex(bool hex)
{
    // The same setting returns without a repaint.
    if (hex == hex_)
        return;
    hex_ = hex;
    if (!rows_.isEmpty())
        Q_EMIT dataChanged(index(0, ValueColumn), index(static_cast<int>(rows_.size()) - 1, ValueColumn));
}

void WatchTableModel::SetFormats(const QList<std::optional<ValueFormat>>& formats)
{
    // No length check: rows past the list's end show the words as read.
    formats_ = formats;
    if (!rows_.isEmpty())
        Q_EMIT dataChanged(index(0, ValueColumn), index(static_cast<int>(rows_.size()) - 1, ValueColumn));
}

std::optional<ValueFormat> WatchTableModel::Format(int index) const
{
    // value() gives nullopt past the list's end.
    return formats_.value(index);
}

QString WatchTableModel::ValueText(int index) const
{
    const std::optional<ValueFormat>& format = formats_.value(index);
    const QList<std::uint16_t>& read = rows_.at(index).Values;
    // Decoding only in decimal, with a format and with words read; hex always shows the words.
    if (format && !hex_ && !read.isEmpty()) {
        const QString values = ValuesText(DecodeValues(read, *format), *format);
        // A 32-bit type on one register gives no value: the word shows as read.
        if (!values.isEmpty())
            return values;
    }
    return WordsText(index);
}

QString WatchTableModel::WordsText(int index) const
{
    QStringList words;
    // Values 17 and 4711 give "17 4711" in decimal; in hex each word goes through HexText.
    for (const std::uint16_t value : rows_.at(index).Values)
        words << (hex_ ? HexText(value) : QString::number(value));
    return words.join(u' ');
}

QString WatchTableModel::StateText(int index) const
{
    const Row& row = rows_.at(index);
    if (!row.Stopped.isEmpty())
        return QStringLiteral("stopped: ") + row.Stopped;
    if (!row.Last)
        return QStringLiteral("waiting");
    QString text = StatusText(row.Last->Result);
    // An answer ends the silence, though the device is called silent until its pass ends.
    if (row.Last->DeviceSilent && !row.Last->Result.Answered())
        text += QStringLiteral(", tried every %1 s").arg(silentRetryMs_ / 1000);
    return text;
}

bool WatchTableModel::Flashing(int index) const
{
    const qint64 changed = rows_.at(index).ChangedAtMs;
    // -1 means no flash. Changed at 1000 ms: at 1500 the 500 ms gone are under 800, flashing; at
    // 1800 no longer.
    return changed >= 0 && clock_.elapsed() - changed < FlashMs;
}

void WatchTableModel::EndFlashes()
{
    // Clears every expired flash, repainting only the background of its cell, and keeps the
    // shortest time left of the others.
    qint64 nextEnd = -1;
    for (qsizetype i = 0; i < rows_.size(); ++i) {
        Row& row = rows_[i];
        if (row.ChangedAtMs < 0)
            continue;
        const qint64 left = row.ChangedAtMs + FlashMs - clock_.elapsed();
        if (left <= 0) {
            row.ChangedAtMs = -1;
            const QModelIndex cell = index(static_cast<int>(i), ValueColumn);
            Q_EMIT dataChanged(cell, cell, {Qt::BackgroundRole});
        } else if (nextEnd < 0 || left < nextEnd) {
            nextEnd = left;
        }
    }
    // With changes at 1000 and 1300 ms and a call at 1800, the first ends and the second has 300
    // ms left, so the timer starts with 301; the extra millisecond keeps a slightly early timeout
    // from finding a flash not yet over.
    if (nextEnd >= 0)
        flashTimer_->start(static_cast<int>(nextEnd) + 1);
}

} // namespace trellim
