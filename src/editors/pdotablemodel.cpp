/*
 * Holds one PDO grid's editable texts and serves them to a Qt view through the table model
 * interface. The texts are the address and mnemonic cells of four words, plus five format cells
 * for each word. Cell and FormatCell turn a column into a pointer into a word's struct or its
 * format texts. EditableCell, Text, SetWordCells, SetWordFormats and ApplyEdits all go through
 * those pointers, so the column layout lives in two small switches. The first two columns are
 * computed from the PDO's description on each read, not stored. Format cells are run through
 * ResolveValueFormat whenever the view asks for their background or tool tip.
 */
#include "pdotablemodel.h"

#include "documents/pdochecks.h"
#include "documents/pdotable.h"

#include <QBrush>
#include <QColor>

#include <algorithm>
#include <cstddef>

namespace trellim {

namespace {

// Background returned for the two fixed columns, Index and Description.
const QColor kFixedBackground(236, 236, 236);

// The text of an editable column of word, QString* or const QString* after
// the word's constness; null for a fixed column or one the direction lacks.
template <typename Word>
auto* Cell(Word& word, int column, PdoDirection direction)
{
    using Text = decltype(&word.AddDev);
    // Text is QString* or const QString*, after Word's constness, so the Text{} nulls share one
    // return type with the address branches, as auto deduction needs. A transmit grid has Delta
    // Send at 4 and Mnemonic at 5; a receive grid has Mnemonic at 4.
    const bool transmit = direction == PdoDirection::Transmit;
    switch (column) {
    case PdoTableModel::AddDevColumn:
        return &word.AddDev;
    case PdoTableModel::AddDataColumn:
        return &word.AddData;
    case 4:
        return transmit ? &word.DeltaSend : &word.Mnemonic;
    case 5:
        // In a receive grid, column 5 is Type, so the null here keeps SetWordCells from copying a
        // word text into a format cell.
        return transmit ? &word.Mnemonic : Text{};
    default:
        return Text{};
    }
}

// Background of a format cell that ResolveValueFormat refuses; the fault's message becomes its
// tool tip.
const QColor kRefusedBackground(255, 214, 153);

// Type, Order, Scale, Offset, Unit by their place 0..4 right of the mnemonic.
QString* FormatCell(ValueFormatTexts& format, int cell)
{
    // The cell is the column minus TypeColumn: transmit column 8 is 8 - 6 = 2, Scale; receive
    // column 8 is 8 - 5 = 3, Offset.
    switch (cell) {
    case 0:
        return &format.Type;
    case 1:
        return &format.Order;
    case 2:
        return &format.Scale;
    case 3:
        return &format.Offset;
    case 4:
        return &format.Unit;
    default:
        return nullptr;
    }
}

const QString* FormatCell(const ValueFormatTexts& format, int cell)
{
    // The const overload reuses the mutable switch and only reads through the result.
    return FormatCell(const_cast<ValueFormatTexts&>(format), cell);
}

// Indexed like FormatCell, by the column's offset from TypeColumn.
const std::array<QString, 5> kFormatTitles = {QStringLiteral("Type"), QStringLiteral("Order"), QStringLiteral("Scale"),
                                              QStringLiteral("Offset"), QStringLiteral("Unit")};

} // namespace

PdoTableModel::PdoTableModel(PdoDirection direction, int pdo, QObject* parent)
    : QAbstractTableModel(parent),
      direction_(direction),
      pdo_(pdo)
{}

int PdoTableModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: only the invalid root index has rows.
    return parent.isValid() ? 0 : PdoWordCount;
}

int PdoTableModel::columnCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    // Transmit: Unit at 10, so 11 columns; receive: Unit at 9, so 10 columns.
    return UnitColumn() + 1;
}

QString* PdoTableModel::EditableCell(int row, int column)
{
    // Out-of-range rows give null, which ApplyEdits and SetWordCells skip.
    if (row < 0 || row >= PdoWordCount)
        return nullptr;
    // Format columns go to the row's ValueFormatTexts. All other columns go to the word, where
    // columns 0 and 1 give null.
    if (column >= TypeColumn())
        return FormatCell(formats_[static_cast<std::size_t>(row)], column - TypeColumn());
    return Cell(words_[static_cast<std::size_t>(row)], column, direction_);
}

QString PdoTableModel::Text(int row, int column) const
{
    if (row < 0 || row >= PdoWordCount)
        return {};
    // For example, a FirstWordIndex of 0x3000 shows "3001" for row 1. The description gets 1
    // appended for row 0.
    const PdoDescription& pdo = PdoOf(direction_, pdo_);
    if (column == IndexColumn)
        return QString::number(pdo.FirstWordIndex + row, 16).toUpper();
    if (column == DescriptionColumn)
        return QLatin1String(pdo.Description) + QString::number(row + 1);
    if (column >= TypeColumn()) {
        const QString* cell = FormatCell(formats_[static_cast<std::size_t>(row)], column - TypeColumn());
        return cell ? *cell : QString();
    }
    const QString* cell = Cell(words_[static_cast<std::size_t>(row)], column, direction_);
    return cell ? *cell : QString();
}

QVariant PdoTableModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return Text(index.row(), index.column());
    // Columns 0 and 1 are grey; Unit is never shaded, since the check below stops before
    // UnitColumn.
    if (role == Qt::BackgroundRole && index.column() < AddDevColumn)
        return QBrush(kFixedBackground);
    // A format cell whose text is refused is shaded, the reason its tool tip.
    if ((role == Qt::BackgroundRole || role == Qt::ToolTipRole) && index.column() >= TypeColumn()
        && index.column() < UnitColumn()) {
        const ValueFormatTexts& format = formats_[static_cast<std::size_t>(index.row())];
        // An empty format means the word has no format, so nothing is refused.
        if (format.Empty())
            return {};
        // The field is the cell's offset from TypeColumn, so ValueFormatField must list Type,
        // Order, Scale, Offset in column order.
        const auto field = static_cast<ValueFormatField>(index.column() - TypeColumn());
        for (const ValueFormatFault& fault : ResolveValueFormat(format).Faults) {
            if (fault.Field == field)
                return role == Qt::BackgroundRole ? QVariant(QBrush(kRefusedBackground)) : QVariant(fault.Message);
        }
    }
    return {};
}

bool PdoTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // Only EditRole on a cell that flags() marks editable is taken; otherwise false is returned
    // and the view keeps the old text.
    if (role != Qt::EditRole || !checkIndex(index, CheckIndexOption::IndexIsValid)
        || !(flags(index) & Qt::ItemIsEditable))
        return false;
    // A single typed cell is wrapped as a one-cell block, the same shape a paste produces.
    const GridCellEdits edits{{index.row(), index.column(), value.toString()}};
    // With a sink, the cell does not change here but when the sink applies the edit; true is
    // returned either way.
    if (editSink_)
        editSink_(edits);
    else
        ApplyEdits(edits);
    return true;
}

QVariant PdoTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    // Rows are numbered from 1, matching the description's suffix.
    if (orientation == Qt::Vertical)
        return section + 1;
    if (section == IndexColumn)
        return QStringLiteral("Index");
    if (section == DescriptionColumn)
        return QStringLiteral("Description");
    if (section == AddDevColumn)
        return PdoAddDevColumn;
    if (section == AddDataColumn)
        return PdoAddDataColumn;
    if (section == MnemonicColumn())
        return QStringLiteral("Mnemonic");
    // In a receive grid DeltaSendColumn (4) equals MnemonicColumn, which is tested first, so that
    // header reads Mnemonic.
    if (section == DeltaSendColumn)
        return PdoDeltaSendColumn;
    if (section >= TypeColumn() && section <= UnitColumn())
        return kFormatTitles[static_cast<std::size_t>(section - TypeColumn())];
    return {};
}

Qt::ItemFlags PdoTableModel::flags(const QModelIndex& index) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return Qt::NoItemFlags;
    // The fixed columns can be selected and copied, but not edited.
    if (index.column() < AddDevColumn)
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

void PdoTableModel::SetWordCells(const Words& words)
{
    // Only the cells whose text changes are told: what follows edits (the watch) keeps
    // the words that a new reading leaves as they were.
    for (int row = 0; row < PdoWordCount; ++row) {
        const PdoWordCells& word = words[static_cast<std::size_t>(row)];
        for (int column = AddDevColumn; column < columnCount(); ++column) {
            QString* cell = EditableCell(row, column);
            // Cell gives null for the format columns and for columns the direction lacks, so only
            // word texts are copied here.
            const QString* text = Cell(word, column, direction_);
            if (!cell || !text || *cell == *text)
                continue;
            *cell = *text;
            // One signal per changed cell, so the watch stops only the rows that really changed.
            Q_EMIT dataChanged(index(row, column), index(row, column));
        }
    }
}

void PdoTableModel::SetWordFormats(const Formats& formats)
{
    for (int row = 0; row < PdoWordCount; ++row) {
        for (int column = TypeColumn(); column <= UnitColumn(); ++column) {
            QString* cell = EditableCell(row, column);
            const QString* text = FormatCell(formats[static_cast<std::size_t>(row)], column - TypeColumn());
            if (*cell == *text)
                continue;
            *cell = *text;
            // The whole row's format block is signalled, because one format cell can make another
            // valid or invalid.
            Q_EMIT dataChanged(index(row, TypeColumn()), index(row, UnitColumn()));
        }
    }
}

void PdoTableModel::ApplyEdits(const GridCellEdits& edits)
{
    // The box starts inverted, so bottom stays -1 when no edit lands.
    int top = PdoWordCount, left = columnCount(), bottom = -1, right = -1;
    for (const GridCellEdit& edit : edits) {
        // Edits on fixed columns or outside the rows give null and do not widen the box.
        QString* cell = EditableCell(edit.Row, edit.Column);
        if (!cell)
            continue;
        *cell = edit.Text;
        top = std::min(top, edit.Row);
        bottom = std::max(bottom, edit.Row);
        left = std::min(left, edit.Column);
        right = std::max(right, edit.Column);
        // One format cell's text can make another's right or wrong (an order for the type).
        if (edit.Column >= TypeColumn()) {
            // For example, an edit of transmit row 2, column 7 (Order) signals row 2, columns 6 to
            // 10.
            left = std::min(left, TypeColumn());
            right = std::max(right, UnitColumn());
        }
    }
    // When every edit was dropped, no signal is sent.
    if (bottom >= 0)
        Q_EMIT dataChanged(index(top, left), index(bottom, right));
}

} // namespace trellim
