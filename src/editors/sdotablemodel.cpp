/*
 * Holds the SDO grid's content in three lists of SdoGridRowCount entries each: var.xml cells,
 * format cells and each row's last read result, all indexed by row. Columns before SdoTypeColumn
 * map to SdoGridRow fields through Cell, and the columns from SdoTypeColumn on map to
 * ValueFormatTexts fields through FormatCell. When an edit sink is set, setData does not write a
 * cell itself but hands the edit to the sink, which comes back through ApplyEdits. Read results
 * show as a mark and a tooltip in the row number column and are forgotten when a row's var.xml
 * cells change.
 */
#include "sdotablemodel.h"

#include "documents/integertext.h"
#include "documents/sdochecks.h"

#include <QColor>
#include <QIcon>
#include <QLocale>
#include <QPainter>
#include <QPixmap>

#include <algorithm>

namespace trellim {

namespace {

// QString& or const QString&, after the row's constness.
template <typename Row>
auto& Cell(Row& row, int column)
{
    // Any column not named falls to Mnemonic; every caller here passes only columns before the
    // format columns.
    switch (column) {
    case SdoIndexColumn:
        return row.Index;
    case SdoAddressColumn:
        return row.Address;
    case SdoAddressWordColumn:
        return row.AddressWord;
    case SdoQuantityColumn:
        return row.Quantity;
    case SdoAccessColumn:
        return row.Access;
    default:
        return row.Mnemonic;
    }
}

template <typename Format>
auto& FormatCell(Format& format, int column)
{
    // Any column not named falls to Unit; callers check IsFormatColumn first.
    switch (column) {
    case SdoTypeColumn:
        return format.Type;
    case SdoOrderColumn:
        return format.Order;
    case SdoScaleColumn:
        return format.Scale;
    case SdoOffsetColumn:
        return format.Offset;
    default:
        return format.Unit;
    }
}

constexpr int kColumnCount = SdoGridColumnCount;

bool IsFormatColumn(int column)
{
    // Holds because the format columns come last, from SdoTypeColumn through SdoUnitColumn.
    return column >= SdoTypeColumn;
}

ValueFormatField FieldOfColumn(int column)
{
    // Unit has no field here: FormatCellFault returns before calling this for Unit, and
    // SdoGridColumnTitle handles Unit itself.
    switch (column) {
    case SdoTypeColumn:
        return ValueFormatField::Type;
    case SdoOrderColumn:
        return ValueFormatField::Order;
    case SdoScaleColumn:
        return ValueFormatField::Scale;
    default:
        return ValueFormatField::Offset;
    }
}

// Why the format cell's text is refused; empty when it is not.
QString FormatCellFault(const ValueFormatTexts& format, int column)
{
    // Unit text is never refused, and an all-empty format resolves to nothing, so neither is
    // checked; otherwise the first fault of this cell's own field is reported, so a bad Order
    // marks only the Order cell.
    if (column == SdoUnitColumn || format.Empty())
        return {};
    const ValueFormatResolution resolution = ResolveValueFormat(format);
    for (const ValueFormatFault& fault : resolution.Faults) {
        if (fault.Field == FieldOfColumn(column))
            return fault.Message;
    }
    return {};
}

// Light orange: saved as typed, but worth a second look.
const QColor kRegisterRangeColour(255, 214, 153);

// A round mark in the row number's cell: green for an answer, red for none.
QIcon ReadMarkIcon(SdoTableModel::ReadMark mark)
{
    // Each of the two icons is drawn once, on first use, and reused after that.
    static const auto makeIcon = [](const QColor& colour) {
        QPixmap pixmap(10, 10);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(colour.darker(140));
        painter.setBrush(colour);
        painter.drawEllipse(QRectF(0.5, 0.5, 9, 9));
        return QIcon(pixmap);
    };
    switch (mark) {
    case SdoTableModel::ReadMark::Answered: {
        static const QIcon answered = makeIcon(QColor(46, 160, 67));
        return answered;
    }
    case SdoTableModel::ReadMark::Failed: {
        static const QIcon failed = makeIcon(QColor(215, 58, 73));
        return failed;
    }
    // None, or any other mark, gives a null icon.
    default:
        return {};
    }
}

// Laying out a cell's text takes time and memory in its length: a mnemonic of
// millions of characters (which a CSV import takes) would hold the window for
// many seconds at each paint. The grid shows the start of such a text and its
// length; the cell editor, copy and save have it whole.
constexpr qsizetype kShownCharacters = 1000;
constexpr qsizetype kTipCharacters = 4000;

QString Shortened(const QString& text, qsizetype characters)
{
    if (text.size() <= characters)
        return text;
    // A 1,500-character text cut at 1000 shows its first 1000 characters and then "... (1,500
    // characters)"; the English locale gives the comma grouping.
    return text.left(characters)
           + QStringLiteral("... (%1 characters)").arg(QLocale(QLocale::English).toString(text.size()));
}

} // namespace

QString SdoGridColumnTitle(int column)
{
    // Titles past SdoColumnTitles come from ValueUnitTitle for Unit and from the field titles for
    // Type to Offset; any other column gets an empty title.
    if (column >= 0 && column < static_cast<int>(SdoColumnTitles.size()))
        return SdoColumnTitles[static_cast<std::size_t>(column)];
    if (column == SdoUnitColumn)
        return ValueUnitTitle;
    if (column >= SdoTypeColumn && column < SdoUnitColumn)
        return ValueFormatFieldTitle(FieldOfColumn(column));
    return {};
}

// All three lists start at the fixed row count and keep it: SetRows cuts and pads them.
SdoTableModel::SdoTableModel(QObject* parent)
    : QAbstractTableModel(parent),
      rows_(SdoGridRowCount),
      formats_(SdoGridRowCount),
      readResults_(SdoGridRowCount)
{}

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
    // checkIndex refuses an index from another model or out of range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    // Edit gives the whole text, display the shortened one; a faulty cell shows its fault as the
    // tooltip and gets the light orange background, otherwise a non-empty cell's tooltip is its
    // own text.
    if (IsFormatColumn(index.column())) {
        const ValueFormatTexts& format = formats_[index.row()];
        if (role == Qt::EditRole)
            return FormatCell(format, index.column());
        if (role == Qt::DisplayRole)
            return Shortened(FormatCell(format, index.column()), kShownCharacters);
        if (role == Qt::ToolTipRole || role == Qt::BackgroundRole) {
            const QString fault = FormatCellFault(format, index.column());
            if (fault.isEmpty())
                return role == Qt::ToolTipRole && !FormatCell(format, index.column()).isEmpty()
                           ? QVariant(Shortened(FormatCell(format, index.column()), kTipCharacters))
                           : QVariant();
            return role == Qt::ToolTipRole ? QVariant(fault) : QVariant(kRegisterRangeColour);
        }
        return {};
    }
    if (role == Qt::EditRole)
        return Cell(rows_[index.row()], index.column());
    if (role == Qt::DisplayRole)
        return Shortened(Cell(rows_[index.row()], index.column()), kShownCharacters);
    // Address Word and Quantity are checked together against the row's register range, so both
    // cells show the same problem.
    const bool registerCell = index.column() == SdoAddressWordColumn || index.column() == SdoQuantityColumn;
    // Access texts and mnemonics are often wider than their columns.
    if (role == Qt::ToolTipRole) {
        QStringList tip;
        // The tooltip joins the cell's text, the row's read result and any register range problem,
        // one per line, leaving out empty parts.
        for (const QString& part :
             {Shortened(Cell(rows_[index.row()], index.column()), kTipCharacters), ReadResultText(index.row())}) {
            if (!part.isEmpty())
                tip.append(part);
        }
        if (registerCell) {
            if (const auto problem = SdoRegisterRangeProblem(rows_[index.row()]))
                tip.append(*problem);
        }
        return tip.isEmpty() ? QVariant() : QVariant(tip.join(u'\n'));
    }
    if (role == Qt::BackgroundRole && registerCell && SdoRegisterRangeProblem(rows_[index.row()]))
        return kRegisterRangeColour;
    return {};
}

bool SdoTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !checkIndex(index, CheckIndexOption::IndexIsValid))
        return false;
    const QString text = value.toString();
    // An unchanged text returns true without an edit, so no empty undo step is made.
    if (text == Text(index.row(), index.column()))
        return true;
    const GridCellEdits edits{{index.row(), index.column(), text}};
    // With a sink set, the model changes only when the sink calls ApplyEdits back.
    if (editSink_)
        editSink_(edits);
    else
        ApplyEdits(edits);
    return true;
}

QVariant SdoTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical) {
        // Row numbers are one-based.
        if (role == Qt::DisplayRole && section >= 0 && section < rowCount())
            return section + 1;
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignCenter);
        if (section < 0 || section >= rowCount())
            return {};
        if (role == Qt::DecorationRole && readResults_[section].Mark != ReadMark::None)
            return ReadMarkIcon(readResults_[section].Mark);
        if (role == Qt::ToolTipRole && readResults_[section].Mark != ReadMark::None)
            return ReadResultText(section);
        return {};
    }
    if (section < 0 || section >= kColumnCount)
        return {};
    if (role == Qt::DisplayRole)
        return SdoGridColumnTitle(section);
    if (role == Qt::TextAlignmentRole)
        return section == SdoMnemonicColumn || section == SdoUnitColumn ? int(Qt::AlignLeft | Qt::AlignVCenter)
                                                                        : int(Qt::AlignCenter);
    if (role == Qt::ToolTipRole && IsFormatColumn(section))
        return QStringLiteral("How the row's registers show as a value in the watch; kept in decoding.xml, "
                              "not in var.xml");
    return {};
}

Qt::ItemFlags SdoTableModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Every valid cell is editable, empty rows included.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

void SdoTableModel::SetRows(const QList<SdoGridRow>& rows, const QList<ValueFormatTexts>& formats)
{
    beginResetModel();
    // Rows past SdoGridRowCount are dropped and missing ones padded with empty rows and formats;
    // the reset also clears every read result.
    rows_ = rows.mid(0, SdoGridRowCount);
    rows_.resize(SdoGridRowCount);
    formats_ = formats.mid(0, SdoGridRowCount);
    formats_.resize(SdoGridRowCount);
    readResults_ = QList<ReadResult>(SdoGridRowCount);
    endResetModel();
}

QString SdoTableModel::Text(int row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= kColumnCount)
        return {};
    return IsFormatColumn(column) ? FormatCell(formats_[row], column) : Cell(rows_[row], column);
}

void SdoTableModel::ApplyEdits(const GridCellEdits& edits)
{
    // The bounds start inverted so the first edit sets them; when every edit is out of range
    // bottom stays -1 and no signal goes out.
    int top = rowCount(), left = kColumnCount, bottom = -1, right = -1;
    // A format says how to show what is read: the row's last reading stays.
    int rowTop = rowCount(), rowBottom = -1;
    for (const GridCellEdit& edit : edits) {
        if (edit.Row < 0 || edit.Row >= rowCount() || edit.Column < 0 || edit.Column >= kColumnCount)
            continue;
        // An Order edit in row 3 repaints Type through Unit of row 3; Mnemonic edits in rows 2 and
        // 5 repaint rows 2 to 5 of that column and forget the read results of rows 2 to 5.
        if (IsFormatColumn(edit.Column)) {
            FormatCell(formats_[edit.Row], edit.Column) = edit.Text;
            // One cell's text can make another's right or wrong (an order for the type).
            left = std::min(left, static_cast<int>(SdoTypeColumn));
            right = std::max(right, static_cast<int>(SdoUnitColumn));
        } else {
            Cell(rows_[edit.Row], edit.Column) = edit.Text;
            rowTop = std::min(rowTop, edit.Row);
            rowBottom = std::max(rowBottom, edit.Row);
        }
        top = std::min(top, edit.Row);
        bottom = std::max(bottom, edit.Row);
        left = std::min(left, edit.Column);
        right = std::max(right, edit.Column);
    }
    if (bottom >= 0)
        Q_EMIT dataChanged(index(top, left), index(bottom, right), {Qt::DisplayRole, Qt::EditRole});
    if (rowBottom >= 0)
        ForgetReadResults(rowTop, rowBottom);
}

void SdoTableModel::SetReadResult(int row, ReadMark mark, const QString& text, const QList<std::uint16_t>& values)
{
    if (row < 0 || row >= rowCount())
        return;
    readResults_[row] = {mark, text, values};
    Q_EMIT headerDataChanged(Qt::Vertical, row, row);
}

QString SdoTableModel::ReadResultText(int row) const
{
    if (row < 0 || row >= rowCount())
        return {};
    const ReadResult& result = readResults_[row];
    QStringList values;
    values.reserve(result.Values.size());
    for (const std::uint16_t value : result.Values)
        values.append(valuesInHex_ ? HexText(value) : QString::number(value));
    // The text and the values are joined with nothing between: values 10 and 255 add "10 255"
    // after the text in decimal, or their HexText forms in hex.
    return result.Text + values.join(u' ');
}

void SdoTableModel::SetValuesInHex(bool hex)
{
    if (hex == valuesInHex_)
        return;
    valuesInHex_ = hex;
    // Both the row header tooltips and every cell tooltip show the values, so both are refreshed.
    Q_EMIT headerDataChanged(Qt::Vertical, 0, rowCount() - 1);
    Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, kColumnCount - 1), {Qt::ToolTipRole});
}

void SdoTableModel::ClearReadResults()
{
    // With no rows the range is 0 to -1 and nothing is cleared.
    ForgetReadResults(0, rowCount() - 1);
}

SdoTableModel::ReadResult SdoTableModel::RowReadResult(int row) const
{
    return row >= 0 && row < rowCount() ? readResults_[row] : ReadResult{};
}

void SdoTableModel::ForgetReadResults(int top, int bottom)
{
    int first = -1, last = -1;
    // Rows already empty are skipped; one signal covers the first to the last row cleared, empty
    // rows between them included.
    for (int row = top; row <= bottom; ++row) {
        if (readResults_[row].Mark == ReadMark::None && readResults_[row].Text.isEmpty()
            && readResults_[row].Values.isEmpty())
            continue;
        readResults_[row] = {};
        if (first < 0)
            first = row;
        last = row;
    }
    if (first >= 0)
        Q_EMIT headerDataChanged(Qt::Vertical, first, last);
}

} // namespace trellim
