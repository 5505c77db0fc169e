#pragma once

#include "documents/valuedecoding.h"
#include "probe/proberequest.h"
#include "probe/registerwatch.h"

#include <QAbstractTableModel>
#include <QElapsedTimer>
#include <QList>

#include <optional>

namespace trellim {

// The rows of a register watch as a table: "Row", "Mnemonic", "Device",
// "Value", "State", "Last answer". Values show in decimal or hex, or, for a
// row with a format, as its engineering values with their unit (the words
// read in the tool tip; hex shows the words); a value that
// changed shows on a flashing background for a moment (FlashMs) and the
// "Last answer" column keeps the time of the row's latest answer. A value
// that is no longer current (its row's last read failed, its device went
// silent, the row or the watch stopped) shows grey.
class WatchTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { RowColumn, MnemonicColumn, DeviceColumn, ValueColumn, StateColumn, LastAnswerColumn, ColumnCount };
    static constexpr int FlashMs = 800;

    explicit WatchTableModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // A new watch: one table row per request, all waiting.
    void SetRequests(const QList<ProbeRequest>& requests, int silentRetryMs);
    const QList<ProbeRequest>& Requests() const { return requests_; }
    // How each request's registers are shown: one per request, nullopt (or
    // none past the list's end) for the words as read.
    void SetFormats(const QList<std::optional<ValueFormat>>& formats);
    std::optional<ValueFormat> Format(int index) const;
    void ShowReading(int index, const WatchReading& reading);
    // The row is no longer read; why says so in its state ("row edited").
    void ShowStopped(int index, const QString& why);
    void SetHex(bool hex);
    bool Hex() const { return hex_; }
    // The watch stopped: no value is current any more.
    void SetEnded();

    enum class Health { Waiting, Answering, Failing, Stopped };
    Health RowHealth(int index) const;
    // The row's value is not what its device holds now, as far as the watch knows.
    bool Stale(int index) const;

    // The value as shown: "17 4711" or, as numbers are written in the
    // documents, "$0011 $1267"; with a format that gives a value, "230.5 V"
    // (values of a longer row joined by ", ") unless hex is on.
    QString ValueText(int index) const;
    // The words of the latest answer as read, in decimal or hex as ValueText.
    QString WordsText(int index) const;
    QString StateText(int index) const;
    bool Flashing(int index) const;

private:
    struct Row {
        std::optional<WatchReading> Last;
        std::optional<QDateTime> LastAnswer;
        QList<std::uint16_t> Values; // the latest answer's
        qint64 ChangedAtMs = -1;     // on clock_
        QString Stopped;
    };

    void EndFlashes();

    QList<ProbeRequest> requests_;
    QList<std::optional<ValueFormat>> formats_;
    QList<Row> rows_;
    int silentRetryMs_ = 5000;
    bool hex_ = false;
    bool ended_ = false;
    QElapsedTimer clock_;
    class QTimer* flashTimer_;
};

} // namespace trellim
