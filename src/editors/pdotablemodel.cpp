#include "pdotablemodel.h"

#include "documents/pdochecks.h"
#include "documents/pdotable.h"

#include <QBrush>
#include <QColor>

#include <algorithm>
#include <cstddef>

namespace trellim {

namespace {

const QColor kFixedBackground(236, 236, 236);

// The text of an editable column of word, QString* or const QString* after
// the word's constness; null for a fixed column or one the direction lacks.
template <typename Word>
auto* Cell(Word& word, int column, PdoDirection direction)
{
    using Text = decltype(&word.AddDev);
    const bool transmit = direction == PdoDirection::Transmit;
    switch (column) {
    case PdoTableModel::AddDevColumn:
        return &word.AddDev;
    case PdoTableModel::AddDataColumn:
        return &word.AddData;
    case 4:
        return transmit ? &word.DeltaSend : &word.Mnemonic;
    case 5:
        return transmit ? &word.Mnemonic : Text{};
    default:
        return Text{};
    }
}

} // namespace

PdoTableModel::PdoTableModel(PdoDirection direction, int pdo, QObject* parent)
    : QAbstractTableModel(parent),
      direction_(direction),
      pdo_(pdo)
{}

int PdoTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : PdoWordCount;
}

int PdoTableModel::columnCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    return direction_ == PdoDirection::Transmit ? 6 : 5;
}

QString* PdoTableModel::EditableCell(int row, int column)
{
    if (row < 0 || row >= PdoWordCount)
        return nullptr;
    return Cell(words_[static_cast<std::size_t>(row)], column, direction_);
}

QString PdoTableModel::Text(int row, int column) const
{
    if (row < 0 || row >= PdoWordCount)
        return {};
    const PdoDescription& pdo = PdoOf(direction_, pdo_);
    if (column == IndexColumn)
        return QString::number(pdo.FirstWordIndex + row, 16).toUpper();
    if (column == DescriptionColumn)
        return QLatin1String(pdo.Description) + QString::number(row + 1);
    const QString* cell = Cell(words_[static_cast<std::size_t>(row)], column, direction_);
    return cell ? *cell : QString();
}

QVariant PdoTableModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return Text(index.row(), index.column());
    if (role == Qt::BackgroundRole && index.column() < AddDevColumn)
        return QBrush(kFixedBackground);
    return {};
}

bool PdoTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !checkIndex(index, CheckIndexOption::IndexIsValid)
        || !(flags(index) & Qt::ItemIsEditable))
        return false;
    const GridCellEdits edits{{index.row(), index.column(), value.toString()}};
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
    if (section == DeltaSendColumn)
        return PdoDeltaSendColumn;
    return {};
}

Qt::ItemFlags PdoTableModel::flags(const QModelIndex& index) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return Qt::NoItemFlags;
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
            const QString* text = Cell(word, column, direction_);
            if (!cell || !text || *cell == *text)
                continue;
            *cell = *text;
            Q_EMIT dataChanged(index(row, column), index(row, column));
        }
    }
}

void PdoTableModel::ApplyEdits(const GridCellEdits& edits)
{
    int top = PdoWordCount, left = columnCount(), bottom = -1, right = -1;
    for (const GridCellEdit& edit : edits) {
        QString* cell = EditableCell(edit.Row, edit.Column);
        if (!cell)
            continue;
        *cell = edit.Text;
        top = std::min(top, edit.Row);
        bottom = std::max(bottom, edit.Row);
        left = std::min(left, edit.Column);
        right = std::max(right, edit.Column);
    }
    if (bottom >= 0)
        Q_EMIT dataChanged(index(top, left), index(bottom, right));
}

} // namespace trellim
