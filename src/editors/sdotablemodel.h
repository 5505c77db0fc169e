#pragma once

#include "documents/sdovariables.h"
#include "editors/gridcelledit.h"

#include <QAbstractTableModel>
#include <QList>

#include <cstdint>
#include <functional>

namespace trellim {

// The SDO grid's texts: SdoGridRowCount rows of the six columns "CANOpen
// Index" to "Mnemonic" (SdoColumn order), every cell editable. Row numbers
// are the vertical header. The row count never changes. A row whose
// registers go past 65535 (SdoRegisterRangeProblem) has its "Address Word"
// and "Quantity" cells coloured, with the reason as their tool tip.
//
// Edits made through setData go to the edit sink when one is set (the dialog
// turns them into undoable steps that come back through ApplyEdits), and are
// applied at once otherwise.
class SdoTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit SdoTableModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Every cell empty, then rows (at most SdoGridRowCount) from the top.
    void SetRows(const QList<SdoGridRow>& rows);
    const QList<SdoGridRow>& Rows() const { return rows_; }
    QString Text(int row, int column) const;

    // Sets the cells' texts, one dataChanged for the block they span.
    // Edits outside the grid are ignored.
    void ApplyEdits(const GridCellEdits& edits);

    using EditSink = std::function<void(const GridCellEdits&)>;
    void SetEditSink(EditSink sink) { editSink_ = std::move(sink); }

    // What reading a row's registers from its device gave. The row number
    // shows it as a mark and a tool tip, as do the row's cells; it is not part
    // of the document. Editing a row, or SetRows, forgets its result.
    enum class ReadMark { None, Answered, Failed, Skipped };
    struct ReadResult {
        ReadMark Mark = ReadMark::None;
        QString Text;                // what came back, before the values
        QList<std::uint16_t> Values; // the registers read, shown after Text
    };
    void SetReadResult(int row, ReadMark mark, const QString& text, const QList<std::uint16_t>& values = {});
    void ClearReadResults();
    ReadResult RowReadResult(int row) const;
    // The row's result as the user reads it: its text and then its values,
    // in decimal or as "$" and four hexadecimal digits. Empty without result.
    QString ReadResultText(int row) const;
    void SetValuesInHex(bool hex);
    bool ValuesInHex() const { return valuesInHex_; }

private:
    void ForgetReadResults(int top, int bottom);

    QList<SdoGridRow> rows_;
    QList<ReadResult> readResults_;
    EditSink editSink_;
    bool valuesInHex_ = false;
};

} // namespace trellim
