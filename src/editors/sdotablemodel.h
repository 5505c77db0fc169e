#pragma once

#include "documents/sdochecks.h"
#include "documents/sdovariables.h"
#include "documents/valuedecoding.h"
#include "editors/gridcelledit.h"

#include <QAbstractTableModel>
#include <QList>

#include <cstdint>
#include <functional>

namespace trellim {

// The columns right of "Mnemonic": how the row's registers read as
// engineering values. They are no part of var.xml; the dialog keeps them in
// decoding.xml, keyed by the row's CANopen index.
enum SdoFormatColumn : int {
    SdoTypeColumn = SdoMnemonicColumn + 1,
    SdoOrderColumn,
    SdoScaleColumn,
    SdoOffsetColumn,
    SdoUnitColumn,
};
inline constexpr int SdoGridColumnCount = SdoUnitColumn + 1;
// "Type", "Order", "Scale", "Offset", "Unit": the title of any column of the grid.
QString SdoGridColumnTitle(int column);

// The SDO grid's texts: SdoGridRowCount rows of the six columns "CANOpen
// Index" to "Mnemonic" (SdoColumn order) and the five format columns "Type"
// to "Unit" (SdoFormatColumn), every cell editable. Row numbers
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

    // Every cell empty, then rows (at most SdoGridRowCount) from the top,
    // each with the format of the same place in formats (none past its end).
    void SetRows(const QList<SdoGridRow>& rows, const QList<ValueFormatTexts>& formats = {});
    const QList<SdoGridRow>& Rows() const { return rows_; }
    // The format cells of every row, as typed.
    const QList<ValueFormatTexts>& Formats() const { return formats_; }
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
    QList<ValueFormatTexts> formats_;
    QList<ReadResult> readResults_;
    EditSink editSink_;
    bool valuesInHex_ = false;
};

} // namespace trellim
