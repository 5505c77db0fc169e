#pragma once

#include "documents/pdosettings.h"
#include "documents/valuedecoding.h"
#include "editors/gridcelledit.h"

#include <QAbstractTableModel>
#include <QString>

#include <array>
#include <functional>

namespace trellim {

// One PDO grid's texts: PdoWordCount word rows of "Index", "Description",
// "Add Dev", "Add Data", "Delta Send" (transmit only), "Mnemonic", and the
// word's format: "Type", "Order", "Scale", "Offset", "Unit" (kept in
// decoding.xml, not in pdo.xml). The
// first two columns are fixed (grey, not editable): word r's object index in
// hexadecimal, and the PDO's description followed by r (PdoTable). The row
// count never changes.
//
// As in the SDO grid, edits made through setData go to the edit sink when one
// is set (the dialog turns them into undoable steps that come back through
// ApplyEdits), and are applied at once otherwise.
class PdoTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    using Words = std::array<PdoWordCells, PdoWordCount>;
    using Formats = std::array<ValueFormatTexts, PdoWordCount>;

    static constexpr int IndexColumn = 0;
    static constexpr int DescriptionColumn = 1;
    static constexpr int AddDevColumn = 2;
    static constexpr int AddDataColumn = 3;
    static constexpr int DeltaSendColumn = 4; // transmit only

    // pdo 1..PdoCount.
    PdoTableModel(PdoDirection direction, int pdo, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    PdoDirection Direction() const { return direction_; }
    int MnemonicColumn() const { return direction_ == PdoDirection::Transmit ? 5 : 4; }
    // "Type" to "Unit", right of the mnemonic.
    int TypeColumn() const { return MnemonicColumn() + 1; }
    int UnitColumn() const { return MnemonicColumn() + 5; }

    // The editable cells of the four words (a receive PDO's Delta Send is
    // always empty); the fixed columns do not change.
    const Words& WordCells() const { return words_; }
    void SetWordCells(const Words& words);
    // The format cells of the four words, as typed; set as SetWordCells does.
    const Formats& WordFormats() const { return formats_; }
    void SetWordFormats(const Formats& formats);
    QString Text(int row, int column) const;

    // Sets the cells' texts, one dataChanged for the block they span. Edits
    // outside the grid or in a fixed column are ignored.
    void ApplyEdits(const GridCellEdits& edits);

    using EditSink = std::function<void(const GridCellEdits&)>;
    void SetEditSink(EditSink sink) { editSink_ = std::move(sink); }

private:
    QString* EditableCell(int row, int column);

    PdoDirection direction_;
    int pdo_;
    Words words_;
    Formats formats_;
    EditSink editSink_;
};

} // namespace trellim
