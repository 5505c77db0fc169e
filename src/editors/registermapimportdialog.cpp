/*
 * A modal dialog that previews importing a register map file into the SDO table. It keeps the
 * file's bytes and reads them again with ReadRegisterMapFile when the sheet, the one-based option
 * or a column choice changes (Reread). ShowColumns then rebuilds or updates one combo per header
 * cell, and Place lays the rows out with RegisterMapToSdo and fills the preview and summary. Place
 * alone runs when the device, first index or placement changes. OK is enabled only when nothing is
 * refused and every row is placed; gridRows_ and gridFormats_ then hold the resulting table, and
 * are empty otherwise.
 */
#include "registermapimportdialog.h"

#include "documents/error.h"
#include "documents/integertext.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <map>

namespace trellim {

namespace {

// The preview's columns; PreviewTitles lists their titles in this order, and PreviewColumnCount is
// their number.
enum PreviewColumn : int {
    LineColumn,
    IndexColumn,
    DeviceColumn,
    RegisterColumn,
    QuantityColumn,
    AccessColumn,
    MnemonicColumn,
    TypeColumn,
    OrderColumn,
    ScaleColumn,
    OffsetColumn,
    UnitColumn,
    PreviewColumnCount
};

const QStringList& PreviewTitles()
{
    static const QStringList titles = {
        QStringLiteral("Line"),         QStringLiteral("CANopen Index"), QStringLiteral("Address Device TCP"),
        QStringLiteral("Address Word"), QStringLiteral("Quantity"),      QStringLiteral("Read/Write"),
        QStringLiteral("Mnemonic"),     QStringLiteral("Type"),          QStringLiteral("Order"),
        QStringLiteral("Scale"),        QStringLiteral("Offset"),        QStringLiteral("Unit")};
    return titles;
}

// A field's title in the column combos, as the map's header would name it.
QString FieldTitle(MapField field)
{
    QString name = MapFieldName(field);
    // Assumes MapFieldName gives a non-empty name, since name[0] is read.
    name[0] = name[0].toUpper();
    return name;
}

// Background of a refused line's Line cell and reason cell.
const QColor kRefusedBackground(255, 218, 218);

} // namespace

RegisterMapImportDialog::RegisterMapImportDialog(const QString& path, const QByteArray& bytes,
                                                 const RegisterMapRead& first, const QList<SdoGridRow>& table,
                                                 const QList<ValueFormatTexts>& tableFormats, QWidget* parent)
    : QDialog(parent),
      path_(path),
      bytes_(bytes),
      table_(table),
      tableFormats_(tableFormats),
      read_(first)
{
    setObjectName(QStringLiteral("RegisterMapImport"));
    setWindowTitle(QStringLiteral("Import register map"));
    setModal(true);

    // The label shows the file name, and its tool tip the full native path.
    auto* file = new QLabel(QFileInfo(path).fileName(), this);
    file->setObjectName(QStringLiteral("MapFile"));
    file->setToolTip(QDir::toNativeSeparators(path));
    file->setTextInteractionFlags(Qt::TextSelectableByMouse);

    sheet_ = new QComboBox(this);
    sheet_->setObjectName(QStringLiteral("Sheet"));
    // The combo starts with the sheets and sheet of the first reading.
    sheet_->addItems(first.Sheets);
    sheet_->setCurrentText(first.Sheet);
    auto* sheetLabel = new QLabel(QStringLiteral("&Sheet:"), this);
    sheetLabel->setBuddy(sheet_);

    device_ = new QLineEdit(this);
    device_->setObjectName(QStringLiteral("Device"));
    device_->setPlaceholderText(QStringLiteral("a.b.c.d"));
    device_->setToolTip(QStringLiteral("The address of the device this map describes; every row gets it"));
    auto* deviceLabel = new QLabel(QStringLiteral("&Device address:"), this);
    deviceLabel->setBuddy(device_);

    // Starts at SdoFirstIndex, written in hexadecimal.
    firstIndex_ = new QLineEdit(HexText(std::uint32_t(SdoFirstIndex)), this);
    firstIndex_->setObjectName(QStringLiteral("FirstIndex"));
    firstIndex_->setToolTip(QStringLiteral("The CANopen index of the first row; the rows take the next indexes the "
                                           "table does not use"));
    auto* firstLabel = new QLabel(QStringLiteral("&First index:"), this);
    firstLabel->setBuddy(firstIndex_);

    replace_ = new QRadioButton(QStringLiteral("&Replace the table"), this);
    replace_->setObjectName(QStringLiteral("Replace"));
    append_ = new QRadioButton(QStringLiteral("&Append after its last row"), this);
    append_->setObjectName(QStringLiteral("Append"));
    auto* placement = new QButtonGroup(this);
    placement->addButton(replace_);
    placement->addButton(append_);
    // Rows already in the table stay unless the user says otherwise.
    (table.isEmpty() ? replace_ : append_)->setChecked(true);
    auto* placementRow = new QHBoxLayout;
    placementRow->addWidget(replace_);
    placementRow->addWidget(append_);
    placementRow->addStretch();

    oneBased_ = new QCheckBox(QStringLiteral("Plain and 0x register numbers count from &1"), this);
    oneBased_->setObjectName(QStringLiteral("OneBased"));
    oneBased_->setToolTip(QStringLiteral("4xxxx and 3xxxx numbers always count from 1; other numbers are protocol "
                                         "addresses counted from 0 unless this is checked"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("File:"), file);
    form->addRow(sheetLabel, sheet_);
    form->addRow(deviceLabel, device_);
    form->addRow(firstLabel, firstIndex_);
    form->addRow(QStringLiteral("Rows:"), placementRow);
    form->addRow(QString(), oneBased_);
    // A file without sheets hides the sheet row.
    sheetLabel->setVisible(!first.Sheets.isEmpty());
    sheet_->setVisible(!first.Sheets.isEmpty());

    auto* columnsBox = new QGroupBox(QStringLiteral("Columns of the file, each taken as"), this);
    columns_ = new QWidget;
    columns_->setObjectName(QStringLiteral("MapColumns"));
    columnsLayout_ = new QGridLayout(columns_);
    columnsLayout_->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(columnsBox);
    scroll->setWidget(columns_);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The combos scroll only sideways; one row of labels and one of combos never need vertical
    // scrolling.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFocusPolicy(Qt::NoFocus); // Tab goes from combo to combo, not to the area
    auto* columnsLayout = new QVBoxLayout(columnsBox);
    columnsLayout->addWidget(scroll);

    // Read-only, with whole rows selected; Tab leaves the table instead of moving between its
    // cells.
    preview_ = new QTableWidget(0, PreviewColumnCount, this);
    preview_->setObjectName(QStringLiteral("MapPreview"));
    preview_->setHorizontalHeaderLabels(PreviewTitles());
    preview_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    preview_->setSelectionBehavior(QAbstractItemView::SelectRows);
    preview_->setTabKeyNavigation(false);
    preview_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    preview_->verticalHeader()->hide();
    preview_->horizontalHeader()->setStretchLastSection(true);
    preview_->setToolTip(QStringLiteral("The rows as they will be written; a refused line is marked, with why"));
    preview_->setWordWrap(false);

    summary_ = new QLabel(this);
    summary_->setObjectName(QStringLiteral("MapSummary"));
    summary_->setWordWrap(true);
    summary_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons_->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("MapOk"));
    buttons_->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("MapCancel"));
    connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(columnsBox);
    layout->addWidget(preview_, 1);
    layout->addWidget(summary_);
    layout->addWidget(buttons_);

    connect(sheet_, &QComboBox::currentIndexChanged, this, [this] {
        // Another sheet has its own header: its columns are found anew.
        options_.Columns.clear();
        options_.OnlyNamedColumns = false;
        Reread();
    });
    // The one-based choice changes register numbers, so the file is read again. The fields below
    // only change placing, so Place is enough for them.
    connect(oneBased_, &QCheckBox::toggled, this, [this] { Reread(); });
    connect(device_, &QLineEdit::textChanged, this, [this] { Place(); });
    connect(firstIndex_, &QLineEdit::textChanged, this, [this] { Place(); });
    // The two radios are exclusive, so replace_ toggles on every change of placement, either way.
    connect(replace_, &QRadioButton::toggled, this, [this] { Place(); });

    setTabOrder(sheet_, device_);
    setTabOrder(device_, firstIndex_);
    setTabOrder(firstIndex_, replace_);
    setTabOrder(replace_, append_);
    setTabOrder(append_, oneBased_);
    // The first reading came from the caller, so the widgets are filled without reading the file
    // again.
    ShowColumns();
    Place();
    device_->setFocus();
    // At least 900 wide and 600 high, bounded to nine tenths of the screen: a 1000 by 600 screen
    // gives 900 by 540.
    QSize size(std::max(sizeHint().width(), 900), 600);
    if (const QScreen* screen = parent ? parent->screen() : this->screen())
        size = size.boundedTo(screen->availableGeometry().size() * 9 / 10);
    resize(size);
}

void RegisterMapImportDialog::Reread()
{
    options_.OneBased = oneBased_->isChecked();
    // isVisible is false until the dialog is shown, so the reading's sheet list also decides
    // whether a sheet is passed.
    options_.Sheet = sheet_->isVisible() || !read_.Sheets.isEmpty() ? sheet_->currentText() : QString();
    // The sheet list is kept so that a failed reading still leaves the sheet combo meaningful.
    const QStringList sheets = read_.Sheets;
    try {
        read_ = ReadRegisterMapFile(bytes_, path_, options_);
        readError_.clear();
    } catch (const Error& error) {
        // A failed reading leaves no rows and a message, which Place shows instead of a preview.
        read_ = {};
        read_.Sheets = sheets;
        readError_ = error.message();
    }
    ShowColumns();
    Place();
}

// One combo per header cell; a header the reading no longer finds (after a
// remap that leaves no register column) keeps its combos, so that the user
// can take the remap back.
void RegisterMapImportDialog::ShowColumns()
{
    // Without a header found, the likeliest line's cells, for the user to name the register column.
    const QStringList header = read_.Header.isEmpty() ? read_.HeaderCandidate : read_.Header;
    // With the same header text and combo count, the combos are kept and only their choices
    // updated.
    const bool sameHeader = !header.isEmpty() && header == shownHeader_ && columnCombos_.size() == header.size();
    // This keeps the combos only after the user has named columns. An automatic reading with no
    // header replaces them with the "No header line found" label.
    if (header.isEmpty() && !columnCombos_.isEmpty() && options_.OnlyNamedColumns)
        return;
    if (!sameHeader) {
        // Later: a combo may be the one whose choice brought this new header.
        columnCombos_.clear();
        shownHeader_ = header;
        while (QLayoutItem* item = columnsLayout_->takeAt(0)) {
            if (QWidget* widget = item->widget()) {
                // Hidden at once so the old widget does not show until its deferred deletion.
                widget->hide();
                widget->deleteLater();
            }
            delete item;
        }
        if (header.isEmpty()) {
            auto* none = new QLabel(QStringLiteral("No header line found"), columns_);
            columnsLayout_->addWidget(none, 0, 0);
        }
        for (int column = 0; column < header.size(); ++column) {
            auto* combo = new QComboBox(columns_);
            combo->setObjectName(QStringLiteral("MapColumn%1").arg(column + 1));
            // Item 0 is "(not used)" and item f + 1 is MapField f; this offset is used below and
            // in TakeColumn.
            combo->addItem(QStringLiteral("(not used)"));
            for (int f = 0; f < MapFieldCount; ++f)
                combo->addItem(FieldTitle(MapField(f)));
            // A blank header cell is titled by its 1-based position.
            const QString title = header[column].trimmed().isEmpty() ? QStringLiteral("(column %1)").arg(column + 1)
                                                                     : header[column].trimmed();
            auto* label = new QLabel(title, columns_);
            label->setBuddy(combo);
            label->setToolTip(title);
            columnsLayout_->addWidget(label, 0, column);
            columnsLayout_->addWidget(combo, 1, column);
            columnCombos_ << combo;
            // activated fires only on a user's choice, so the setCurrentIndex calls below never
            // reach TakeColumn.
            connect(combo, &QComboBox::activated, this, [this, column](int choice) { TakeColumn(column, choice); });
        }
        // The stretch after the last column keeps the combos packed to the left.
        columnsLayout_->setColumnStretch(int(header.size()), 1);
        // Tab goes from oneBased_ through the combos in column order, then to the preview.
        QWidget* previous = oneBased_;
        for (QComboBox* combo : std::as_const(columnCombos_)) {
            setTabOrder(previous, combo);
            previous = combo;
        }
        setTabOrder(previous, preview_);
    }
    for (int column = 0; column < columnCombos_.size(); ++column) {
        // A field's position in read_.Columns is the field, and its value is the column. For
        // example, Columns[2] == 0 makes column 0's combo show item 3.
        const qsizetype field = read_.Columns.indexOf(column);
        const QSignalBlocker blocker(columnCombos_[column]);
        columnCombos_[column]->setCurrentIndex(field < 0 ? 0 : int(field) + 1);
    }
}

// The user takes a column as a field (choice 0: not used): only the combos
// say which column is which from now on, one column a field.
void RegisterMapImportDialog::TakeColumn(int column, int choice)
{
    // Columns are named to the reading by their header text, not by their position.
    const QStringList& header = shownHeader_;
    options_.Columns.clear();
    options_.OnlyNamedColumns = true;
    // The combo just changed already shows its choice. Any other combo holding that same choice
    // becomes not used, so each field has only one column. That combo is corrected when Reread
    // calls ShowColumns.
    for (int c = 0; c < columnCombos_.size(); ++c) {
        int taken = columnCombos_[c]->currentIndex();
        if (c != column && taken == choice)
            taken = 0;
        if (taken > 0)
            options_.Columns.insert(MapField(taken - 1), header[c]);
    }
    Reread();
}

void RegisterMapImportDialog::Place()
{
    // Every run starts empty with OK disabled; only the success path at the end fills gridRows_
    // and enables OK.
    gridRows_.clear();
    gridFormats_.clear();
    preview_->clearSpans();
    preview_->setRowCount(0);
    QPushButton* ok = buttons_->button(QDialogButtonBox::Ok);
    ok->setEnabled(false);
    if (!readError_.isEmpty()) {
        summary_->setText(readError_);
        return;
    }
    const bool append = append_->isChecked();
    const QString device = device_->text().trimmed();
    const std::optional<std::int32_t> first = ParseIntegerText(firstIndex_->text().trimmed());
    RegisterMapSdo placed;
    // Placing needs rows, a parsed first index and a device; without them placed stays empty and
    // the summary says what is missing. Appending passes the current table so the new rows take
    // indexes it does not use.
    if (!read_.Rows.isEmpty() && first && !device.isEmpty())
        placed = RegisterMapToSdo(read_.Rows, append ? table_ : QList<SdoGridRow>{}, ValueFormats{}, device, *first,
                                  append, path_);

    // The reasons by map line: the reading's refusals and the placing's failures at a line.
    std::map<int, QStringList> reasons;
    QStringList general;
    // A refusal with a line goes to that line. One without a line goes to the general texts, where
    // a header refusal is replaced by advice that depends on whether the user named the columns.
    for (const Finding& finding : read_.Refused) {
        if (finding.Place.Row > 0)
            reasons[finding.Place.Row] << OneLine(finding.Message);
        else if (finding.Rule != FindingRule::MapHeader)
            general << OneLine(finding.Message);
        else if (options_.OnlyNamedColumns)
            general << QStringLiteral("No line near the top has the columns chosen above with one taken as Register.");
        else
            general << QStringLiteral("No header line names a register column (Register, Address or Reg): take one of "
                                      "the columns above as Register.");
    }
    for (const Finding& failure : placed.Failures) {
        const QString text = failure.Place.Field.isEmpty()
                                 ? OneLine(failure.Message)
                                 : failure.Place.Field + QStringLiteral(": ") + OneLine(failure.Message);
        // A failure at a line of this map file goes to that line. One at a row of another
        // document, the existing table, is reported generally with its row.
        if (failure.Place.Document == path_ && failure.Place.Row > 0)
            reasons[failure.Place.Row] << text;
        else if (failure.Place.Row > 0)
            general << QStringLiteral("Table row %1, %2").arg(failure.Place.Row).arg(text);
        else
            general << text;
    }

    // The rows in line order, refused lines among them.
    std::map<int, qsizetype> rowOfLine;
    // Maps each read line to its position in read_.Rows.
    for (qsizetype i = 0; i < read_.Rows.size(); ++i)
        rowOfLine[read_.Rows[i].Line] = i;
    QList<int> lines;
    for (const auto& [line, unused] : rowOfLine)
        lines << line;
    // Lines that have reasons but no read row, that is lines the reading refused, are listed too,
    // so they show in the preview.
    for (const auto& [line, unused] : reasons) {
        if (!rowOfLine.count(line))
            lines << line;
    }
    std::sort(lines.begin(), lines.end());
    // Whole means no failure and one index for each read row.
    const bool placedWhole = placed.Failures.isEmpty() && placed.Indexes.size() == read_.Rows.size();
    preview_->setRowCount(int(lines.size()));
    // Repainting is held off while every cell of every row is set.
    preview_->setUpdatesEnabled(false);
    QList<std::pair<int, QString>> refusedRows;
    for (int r = 0; r < lines.size(); ++r) {
        const int line = lines[r];
        QStringList texts(PreviewColumnCount);
        texts[LineColumn] = QString::number(line);
        const auto row = rowOfLine.find(line);
        if (row != rowOfLine.end()) {
            const RegisterMapRow& map = read_.Rows[row->second];
            // The Index cell is shown only where placing gave an index for this row.
            if (row->second < placed.Indexes.size())
                texts[IndexColumn] = HexText(placed.Indexes[row->second]);
            texts[DeviceColumn] = device;
            texts[RegisterColumn] = QString::number(map.AddressWord);
            texts[QuantityColumn] = QString::number(map.Quantity);
            texts[AccessColumn] = AccessCodeTexts[map.Access];
            texts[MnemonicColumn] = map.Name;
            texts[TypeColumn] = map.Format.Type;
            texts[OrderColumn] = map.Format.Order;
            texts[ScaleColumn] = map.Format.Scale;
            texts[OffsetColumn] = map.Format.Offset;
            texts[UnitColumn] = map.Format.Unit;
        }
        const auto reason = reasons.find(line);
        // A refused line keeps only its line number. Its reasons go into the Index cell after the
        // widths are taken, so a long reason does not widen that column.
        if (reason != reasons.end()) {
            refusedRows.append({r, reason->second.join(QStringLiteral("; "))});
            texts = QStringList(PreviewColumnCount);
            texts[LineColumn] = QString::number(line);
        }
        for (int c = 0; c < PreviewColumnCount; ++c)
            preview_->setItem(r, c, new QTableWidgetItem(texts[c]));
    }
    // The widths the rows' cells need; then a refused line's reasons across its row, in place
    // of the cells it would have.
    preview_->resizeColumnsToContents();
    for (const auto& [r, why] : std::as_const(refusedRows)) {
        preview_->item(r, IndexColumn)->setText(why);
        // The reason spans from Index to the last column.
        preview_->setSpan(r, IndexColumn, 1, PreviewColumnCount - IndexColumn);
        for (const int c : {int(LineColumn), int(IndexColumn)}) {
            QTableWidgetItem* item = preview_->item(r, c);
            item->setBackground(kRefusedBackground);
            item->setForeground(QColor(Qt::black));
            item->setToolTip(why);
        }
    }
    preview_->setUpdatesEnabled(true);

    // The whole map's problems first (no header), then how many lines are refused.
    for (QString& text : general) {
        if (!text.isEmpty())
            text[0] = text[0].toUpper();
    }
    // Any refusal keeps OK disabled.
    if (read_.RefusedCount > 0) {
        QStringList parts;
        // General texts lead the summary only when the first refusal has no line, such as a
        // missing header.
        if (!read_.Refused.isEmpty() && read_.Refused.first().Place.Row == 0)
            parts << general;
        qsizetype lineCount = 0;
        for (const auto& [line, texts] : reasons)
            lineCount += rowOfLine.count(line) == 0 && line > 0 ? 1 : 0;
        if (lineCount > 0) {
            QString text = lineCount == 1 ? QStringLiteral("1 line is refused")
                                          : QStringLiteral("%1 lines are refused").arg(lineCount);
            // RefusedCount can exceed the listed refusals; the difference is reported as further
            // faults.
            if (read_.RefusedCount > read_.Refused.size())
                text += QStringLiteral(" (and %1 more faults below the marked ones)")
                            .arg(read_.RefusedCount - read_.Refused.size());
            parts << text + QStringLiteral(": fix the map or its columns; OK imports only when none is left.");
        }
        summary_->setText(parts.join(u' '));
        return;
    }
    // The remaining checks run in order, each stopping with OK still disabled.
    if (read_.Rows.isEmpty()) {
        summary_->setText(QStringLiteral("The map names no register below its header."));
        return;
    }
    if (device.isEmpty()) {
        summary_->setText(QStringLiteral("Type the address of the device this map describes."));
        return;
    }
    if (!first) {
        summary_->setText(QStringLiteral("First index: %1").arg(InvalidIntegerMessage(firstIndex_->text())));
        return;
    }
    // Placing failed, or some line has a reason.
    if (!placedWhole || !reasons.empty()) {
        summary_->setText(general.isEmpty() ? QStringLiteral("The marked lines cannot be placed in the table.")
                                            : general.join(u' '));
        return;
    }
    gridRows_ = placed.GridRows;
    // The rows in front of the map's rows are the kept table rows. Their formats come from
    // tableFormats_ by position, and value() gives empty texts past its end. The map rows' own
    // formats follow them.
    const qsizetype kept = gridRows_.size() - read_.Rows.size();
    for (qsizetype i = 0; i < kept; ++i)
        gridFormats_ << tableFormats_.value(i);
    for (const RegisterMapRow& row : std::as_const(read_.Rows))
        gridFormats_ << row.Format;
    // One register gives no plural and no range; several show the first index, a dash and the
    // last.
    const qsizetype count = placed.Indexes.size();
    summary_->setText(QStringLiteral("%1 register%2 of %3 as %4%5. OK puts them in the table; Ctrl+Z takes them back.")
                          .arg(count)
                          .arg(count == 1 ? QString() : QStringLiteral("s"), device, HexText(placed.Indexes.first()),
                               count == 1 ? QString() : u'-' + HexText(placed.Indexes.last())));
    ok->setEnabled(true);
}

} // namespace trellim
