#include "sdotablemodel.h"

#include "documents/sdochecks.h"

#include <algorithm>

namespace trellim {

namespace {

// QString& or const QString&, after the row's constness.
template <typename Row>
auto& Cell(Row& row, int column)
{
    switch (column) {
    case SdoIndexColumn: return row.Index;
    case SdoAddressColumn: return row.Address;
    case SdoAddressWordColumn: return row.AddressWord;
    case SdoQuantityColumn: return row.Quantity;
    case SdoAccessColumn: return row.Access;
    default: return row.Mnemonic;
    }
}

constexpr int kColumnCount = static_cast<int>(SdoColumnTitles.size());

} // namespace

SdoTableModel::SdoTableModel(QObject* parent)
    : QAbstractTableModel(parent), rows_(SdoGridRowCount)
{
}

int SdoTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int SdoTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant SdoTableModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return Cell(rows_[index.row()], index.column());
    // Access texts and mnemonics are often wider than their columns.
    if (role == Qt::ToolTipRole && !Cell(rows_[index.row()], index.column()).isEmpty())
        return Cell(rows_[index.row()], index.column());
    return {};
}

bool SdoTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !checkIndex(index, CheckIndexOption::IndexIsValid))
        return false;
    const QString text = value.toString();
    if (text == Text(index.row(), index.column()))
        return true;
    const GridCellEdits edits{{index.row(), index.column(), text}};
    if (editSink_)
        editSink_(edits);
    else
        ApplyEdits(edits);
    return true;
}

QVariant SdoTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical) {
        if (role == Qt::DisplayRole && section >= 0 && section < rowCount())
            return section + 1;
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignCenter);
        return {};
    }
    if (section < 0 || section >= kColumnCount)
        return {};
    if (role == Qt::DisplayRole)
        return SdoColumnTitles[static_cast<std::size_t>(section)];
    if (role == Qt::TextAlignmentRole)
        return section == SdoMnemonicColumn ? int(Qt::AlignLeft | Qt::AlignVCenter) : int(Qt::AlignCenter);
    return {};
}

Qt::ItemFlags SdoTableModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

void SdoTableModel::SetRows(const QList<SdoGridRow>& rows)
{
    beginResetModel();
    rows_ = rows.mid(0, SdoGridRowCount);
    rows_.resize(SdoGridRowCount);
    endResetModel();
}

QString SdoTableModel::Text(int row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= kColumnCount)
        return {};
    return Cell(rows_[row], column);
}

void SdoTableModel::ApplyEdits(const GridCellEdits& edits)
{
    int top = rowCount(), left = kColumnCount, bottom = -1, right = -1;
    for (const GridCellEdit& edit : edits) {
        if (edit.Row < 0 || edit.Row >= rowCount() || edit.Column < 0 || edit.Column >= kColumnCount)
            continue;
        Cell(rows_[edit.Row], edit.Column) = edit.Text;
        top = std::min(top, edit.Row);
        bottom = std::max(bottom, edit.Row);
        left = std::min(left, edit.Column);
        right = std::max(right, edit.Column);
    }
    if (bottom >= 0)
        Q_EMIT dataChanged(index(top, left), index(bottom, right), {Qt::DisplayRole, Qt::EditRole});
}

} // namespace trellim
