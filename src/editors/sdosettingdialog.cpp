/*
 * Builds and runs the SDO Setting dialog: a table view over an SdoTableModel, wrapped by an
 * UndoableGrid, with row commands, a find bar, CSV buttons, a read panel and a watch beneath it,
 * all made by BuildContents. ReadDocument loads var.xml's rows and the decoding.xml formats that
 * match their indexes into the model. CheckValues turns the grid into SdoRecord rows and checks
 * each row's format cells. WriteDocument writes var.xml and then, only when its SDO entries differ
 * from the file, decoding.xml. A typed edit does not change the model directly: the model hands it
 * to the UndoableGrid, which applies it back through ApplyEdits as an undo step. SavedValueFormats
 * reads the sdoRows_ that CheckValues fills, so it follows a check.
 */
#include "sdosettingdialog.h"

#include "documents/documentnames.h"
#include "documents/error.h"
#include "documents/integertext.h"
#include "documents/savefile.h"
#include "documents/sdochecks.h"
#include "documents/valueformats.h"
#include "editors/sdocsvbuttons.h"
#include "editors/sdofindbar.h"
#include "editors/sdoreadpanel.h"
#include "editors/sdorowoperations.h"
#include "editors/sdotablemodel.h"
#include "editors/sdowatch.h"
#include "editors/undoablegrid.h"
#include "gui/guardedaction.h"
#include "gui/messages.h"
#include "workspace/workspace.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSet>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QUndoStack>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

namespace trellim {

namespace {

// Sizes in pixels: the dialog's width floor and height, the button strip's fixed height, each grid
// row's fixed height and the row number column's width.
constexpr int kMinimumWidth = 618;
constexpr int kHeight = 549;
constexpr int kStripHeight = 41;
constexpr int kRowHeight = 20;
constexpr int kNumberWidth = 56;
// The six columns of var.xml, then Type, Order, Scale, Offset and Unit; the
// last takes the room the others leave.
constexpr std::array<int, SdoGridColumnCount> kColumnWidths = {111, 114, 76, 57, 84, 120, 64, 54, 54, 54, 48};

// Backgrounds chosen by ColumnColour; kGridColour is also the base colour of the dialog and of the
// grid.
const QColor kSkyBlue(166, 202, 240);
const QColor kPaleCyan(224, 252, 254);
const QColor kGridColour(248, 247, 237);
// The format columns, which are no part of var.xml.
const QColor kFormatColour(240, 244, 236);

// A cell's background when the model gives no BackgroundRole colour: the index column, the three
// register columns and the five format columns each share a colour, and any other column gets the
// grid colour.
QColor ColumnColour(int column)
{
    switch (column) {
    case SdoIndexColumn:
        return kSkyBlue;
    case SdoAddressColumn:
    case SdoAddressWordColumn:
    case SdoQuantityColumn:
        return kPaleCyan;
    case SdoTypeColumn:
    case SdoOrderColumn:
    case SdoScaleColumn:
    case SdoOffsetColumn:
    case SdoUnitColumn:
        return kFormatColour;
    default:
        return kGridColour;
    }
}

// The texts a column's drop-down offers (empty first where an empty cell
// means the default); none for a column edited as plain text.
QStringList ChoicesOf(int column)
{
    switch (column) {
    case SdoAccessColumn:
        // Read/Write offers every access code text, with no empty choice at the top.
        return {AccessCodeTexts.cbegin(), AccessCodeTexts.cend()};
    case SdoTypeColumn: {
        QStringList types{QString()};
        for (const ValueType type : {ValueType::UInt16, ValueType::Int16, ValueType::UInt32, ValueType::Int32,
                                     ValueType::Float32, ValueType::Hex, ValueType::Bits})
            types.append(ValueTypeName(type));
        return types;
    }
    case SdoOrderColumn: {
        QStringList orders{QString()};
        for (const ValueOrder order :
             {ValueOrder::ABCD, ValueOrder::CDAB, ValueOrder::BADC, ValueOrder::DCBA, ValueOrder::AB, ValueOrder::BA})
            orders.append(ValueOrderName(order));
        return orders;
    }
    default:
        return {};
    }
}

// Object name of the drop-down editor; only Read/Write, Type and Order get a drop-down, since
// ChoicesOf is empty for the rest, so the default here is Read/Write.
QString EditorName(int column)
{
    switch (column) {
    case SdoTypeColumn:
        return QStringLiteral("TypeEditor");
    case SdoOrderColumn:
        return QStringLiteral("OrderEditor");
    default:
        return QStringLiteral("AccessEditor");
    }
}

// Paints each column's background and edits "Read/Write", "Type" and "Order"
// in an editable drop-down of their texts.
class SdoCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // A column with no choices gets the default text editor.
        const QStringList choices = ChoicesOf(index.column());
        if (choices.isEmpty())
            return QStyledItemDelegate::createEditor(parent, option, index);
        auto* combo = new QComboBox(parent);
        combo->setObjectName(EditorName(index.column()));
        combo->setEditable(true);
        // Its text field takes the keys: Tab must reach eventFilter from there too.
        combo->lineEdit()->installEventFilter(const_cast<SdoCellDelegate*>(this));
        // NoInsert keeps typed texts out of the list, while the edit field still holds them for
        // setModelData.
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->addItems(choices);
        // The list opens wider than the narrow column, so the texts read whole.
        combo->view()->setMinimumWidth(combo->view()->sizeHintForColumn(0) + 2 * combo->view()->frameWidth() + 8);
        return combo;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        if (auto* combo = qobject_cast<QComboBox*>(editor)) {
            const QString text = index.data(Qt::EditRole).toString();
            // findText gives -1 for a text not among the choices, so no item is selected, and
            // setEditText then still shows the cell's text as it stands.
            combo->setCurrentIndex(combo->findText(text));
            combo->setEditText(text);
            combo->lineEdit()->setCursorPosition(0); // the start of a long text tells them apart
            return;
        }
        QStyledItemDelegate::setEditorData(editor, index);
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        if (auto* combo = qobject_cast<QComboBox*>(editor)) {
            // currentText is the edit field's text, so a value that matches no choice is saved as
            // typed.
            model->setData(index, combo->currentText(), Qt::EditRole);
            return;
        }
        QStyledItemDelegate::setModelData(editor, model, index);
    }

    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        // The editor covers the cell exactly, with no extra room for the drop-down's frame.
        editor->setGeometry(option.rect);
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const QVariant marked = index.data(Qt::BackgroundRole);
        // A colour the model gives for the cell (a register range or format fault) wins over the
        // column's own colour.
        option->backgroundBrush = marked.isValid() ? marked.value<QColor>() : ColumnColour(index.column());
    }

    // Tab and Shift+Tab in a cell editor keep the text and leave the grid, as
    // they do outside an editor; arrows and Enter stay the grid's.
    bool eventFilter(QObject* object, QEvent* event) override
    {
        // The filter is installed on the drop-down's line edit, so the key arrives at that child;
        // the view knows the drop-down as the editor, hence the switch to the parent before commit
        // and close.
        auto* editor = qobject_cast<QWidget*>(object);
        if (editor && event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
                if (auto* combo = qobject_cast<QComboBox*>(editor->parentWidget()))
                    editor = combo;
                // The delegate is parented to the grid in BuildContents, so parent() is the grid
                // that receives the copied key.
                auto* grid = qobject_cast<QWidget*>(parent());
                // commitData comes before closeEditor, or the typed text would go with the closed
                // editor.
                Q_EMIT commitData(editor);
                Q_EMIT closeEditor(editor, NoHint);
                QKeyEvent leave(QEvent::KeyPress, key->key(), key->modifiers());
                // A fresh copy of the key goes to the grid, which then handles it as it does a Tab
                // typed outside an editor.
                QCoreApplication::sendEvent(grid, &leave);
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }
};

// The corner above the row numbers carries the first column's title "N°".
class CornerTitle : public QObject {
public:
    // Parented to the corner button, so it is destroyed with it.
    CornerTitle(QAbstractButton* corner, QString title) : QObject(corner), corner_(corner), title_(std::move(title))
    {
        corner_->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Every other event, and any event of another object, passes through untouched.
        if (watched != corner_ || event->type() != QEvent::Paint)
            return false;
        // Paints the corner as a single header section with the title centred, so it looks like
        // the column titles beside it.
        QStyleOptionHeader option;
        option.initFrom(corner_);
        option.rect = corner_->rect();
        option.position = QStyleOptionHeader::OnlyOneSection;
        option.text = title_;
        option.textAlignment = Qt::AlignCenter;
        QPainter painter(corner_);
        corner_->style()->drawControl(QStyle::CE_Header, &option, &painter, corner_);
        // Returning true keeps the button's own painting from drawing over the title.
        return true;
    }

private:
    QAbstractButton* corner_;
    QString title_;
};

QString LoadWarning(const Finding& stop)
{
    // A Place.Row above zero is the first row not loaded, zero or less means none was; for Row 12
    // the text reads "Rows from 12 on were not loaded; saving will replace the file with the rows
    // shown."
    const QString lost = stop.Place.Row > 0 ? QStringLiteral("Rows from %1 on were not loaded").arg(stop.Place.Row)
                                            : QStringLiteral("No row was loaded");
    return MessageBoxText(stop) + u' ' + lost + QStringLiteral("; saving will replace the file with the rows shown.");
}

// Asked before saving over a partly loaded var.xml; its buttons are 0 Replace and 1 Cancel, and
// WriteDocument saves only on answer 0.
ChoiceQuestion ReplaceQuestion(const Finding& stop, const QString& fileName)
{
    const QString lost = stop.Place.Row > 0
                             ? QStringLiteral("Rows from %1 on of %2 were not loaded").arg(stop.Place.Row).arg(fileName)
                             : QStringLiteral("No row of %1 was loaded").arg(fileName);
    // The message's final full stop is dropped because it goes inside the parentheses of the
    // sentence built here.
    QString why = OneLine(stop.Message);
    if (why.endsWith(u'.'))
        why.chop(1);
    return {lost
                + QStringLiteral(" (%1). Saving replaces the file with the rows shown: the rows not loaded are lost.")
                      .arg(why),
            {QStringLiteral("&Replace the file"), QStringLiteral("&Cancel")},
            1,
            1};
}

// Asked when decoding.xml would change but was not read whole; answers are 0 replace it, 1 save
// var.xml only, 2 cancel, as WriteDocument handles them.
ChoiceQuestion ReplaceDecodingQuestion(const Finding& problem)
{
    QString why = OneLine(MessageBoxText(problem));
    if (why.endsWith(u'.'))
        why.chop(1);
    return {QStringLiteral("%1 was not read whole (%2). Saving replaces it with the Type, Order, Scale, Offset and "
                           "Unit shown: the entries not read are lost.")
                .arg(ValueFormatsFileName, why),
            {QStringLiteral("&Replace the file"), QStringLiteral("Save %1 &only").arg(VariablesFileName),
             QStringLiteral("&Cancel")},
            2,
            2};
}

// The format of each row whose index has an entry; a row that repeats an
// earlier row's index has none, as an entry is that of the first.
QList<ValueFormatTexts> FormatsOfRows(const QList<SdoGridRow>& rows, const ValueFormats& formats)
{
    // One empty entry per row, so formats line up with rows by position.
    QList<ValueFormatTexts> shown(rows.size());
    QSet<std::uint16_t> seen;
    for (qsizetype row = 0; row < rows.size(); ++row) {
        const auto index = ParseIntegerText(rows[row].Index);
        // Skips an index that does not parse, falls outside 0 to 0xFFFF or repeats; with rows 3
        // and 7 both holding index 100, only row 3 gets the entry.
        if (!index || *index < 0 || *index > 0xFFFF || seen.contains(static_cast<std::uint16_t>(*index)))
            continue;
        seen.insert(static_cast<std::uint16_t>(*index));
        if (const ValueFormatTexts* texts = formats.ForSdo(static_cast<std::uint16_t>(*index)))
            shown[row] = *texts;
    }
    return shown;
}

} // namespace

// Only the window and the finding places are set up here; the grid and its tools wait for
// BuildContents.
SdoSettingDialog::SdoSettingDialog(const Workspace* workspace, QWidget* parent)
    : DocumentEditor(parent,
                     Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint
                         | Qt::WindowCloseButtonHint,
                     Placement::OverParent),
      workspace_(workspace)
{
    setObjectName(QStringLiteral("FSetVar"));
    setWindowTitle(QStringLiteral("SDO Setting"));
    setFont(DialogFont());
    resize(kMinimumWidth, kHeight);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, kGridColour);
    setPalette(palette);

    // Each column's title is registered against its column number in Places.
    for (int column = 0; column < SdoGridColumnCount; ++column)
        Places().AddColumn(SdoGridColumnTitle(column), column);
    // The lambda reads grid_ each time it is called, so it sees the grid once BuildContents has
    // made it.
    Places().SetGrid([this](const Finding&) { return grid_; });
}

// The grid of SdoGridRowCount rows and its tools take a while to make: the
// main window makes this dialog before it is on screen, so they wait for the
// first showing.
void SdoSettingDialog::BuildContents()
{
    // The model comes first: the grid, the undo wrapper and every tool below are handed it.
    model_ = new SdoTableModel(this);
    grid_ = new QTableView(this);
    grid_->setObjectName(QStringLiteral("sga"));
    grid_->setModel(model_);
    grid_->setItemDelegate(new SdoCellDelegate(grid_));
    grid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Tab leaves the grid for the buttons; arrows move inside it.
    grid_->setTabKeyNavigation(false);
    grid_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    grid_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grid_->setSelectionBehavior(QAbstractItemView::SelectItems);
    // AnyKeyPressed starts an edit as soon as the user types, as a spreadsheet cell does.
    grid_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                           | QAbstractItemView::AnyKeyPressed);
    grid_->setWordWrap(false);
    QPalette gridPalette = grid_->palette();
    gridPalette.setColor(QPalette::Base, kGridColour);
    grid_->setPalette(gridPalette);

    QHeaderView* numbers = grid_->verticalHeader();
    // Rows stay at kRowHeight; the user cannot drag them taller.
    numbers->setSectionResizeMode(QHeaderView::Fixed);
    numbers->setMinimumSectionSize(kRowHeight);
    numbers->setDefaultSectionSize(kRowHeight);
    numbers->setFixedWidth(kNumberWidth);
    numbers->setDefaultAlignment(Qt::AlignCenter);
    numbers->setHighlightSections(false);
    QHeaderView* titles = grid_->horizontalHeader();
    titles->setSectionResizeMode(QHeaderView::Interactive);
    titles->setHighlightSections(false);
    // "Unit" takes the room the other columns leave.
    titles->setStretchLastSection(true);
    for (std::size_t column = 0; column < kColumnWidths.size(); ++column) {
        // Wide enough for its title in the fonts of this system.
        const int section = static_cast<int>(column);
        grid_->setColumnWidth(section, std::max(kColumnWidths[column], titles->sectionSizeHint(section)));
    }
    // "Read/Write" shows its texts whole.
    int accessWidth = 0;
    for (const QString& text : AccessCodeTexts)
        accessWidth = std::max(accessWidth, grid_->fontMetrics().horizontalAdvance(text));
    // Margins for the Read/Write text: the focus frame margin plus one pixel on each side, plus 6
    // more pixels.
    const int cellMargins = 2 * (grid_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid_) + 1) + 6;
    grid_->setColumnWidth(SdoAccessColumn, std::max(grid_->columnWidth(SdoAccessColumn), accessWidth + cellMargins));
    // findChild gives the first QAbstractButton child of the grid; when none is found the corner
    // is left without a title.
    if (auto* corner = grid_->findChild<QAbstractButton*>())
        new CornerTitle(corner, QStringLiteral("N°"));

    // Each undo or redo applies its cell texts through ApplyEdits, and the model sends each typed
    // change back here as an "Edit" step, so every cell edit passes through the undo stack.
    undoableGrid_ =
        new UndoableGrid(grid_, UndoStack(), [this](const GridCellEdits& edits) { model_->ApplyEdits(edits); });
    model_->SetEditSink([this](const GridCellEdits& edits) { undoableGrid_->Edit(edits, QStringLiteral("Edit")); });
    AddUndoShortcuts(*this, *UndoStack());
    // Row commands and the find bar are handed the model and the undo wrapper, so they are made
    // after both.
    rowOperations_ = new SdoRowOperations(grid_, model_, undoableGrid_);
    findBar_ = new SdoFindBar(grid_, model_, this, this);
    auto* separator = new QAction(grid_);
    separator->setSeparator(true);
    // The separator sets the find action apart from the actions added to the grid before it.
    grid_->addActions({separator, findBar_->FindAction()});

    auto* strip = new QWidget(this);
    strip->setObjectName(QStringLiteral("ButtonStrip"));
    strip->setFixedHeight(kStripHeight);
    auto* tools = new QWidget(strip);
    // Both paths are read from the workspace each time they are asked for, not once here, so a
    // changed workspace path is followed.
    csvButtons_ = new SdoCsvButtons(
        model_, undoableGrid_, [this] { return QFileInfo(workspace_->VariablesPath).path(); }, tools);
    readPanel_ = new SdoReadPanel(
        model_, [this] { return workspace_->GeneralParametersPath; }, tools);
    // The read panel is given the grid's selection model.
    readPanel_->SetSelectionModel(grid_->selectionModel());
    auto* toolsLayout = new QHBoxLayout(tools);
    toolsLayout->setContentsMargins(0, 0, 0, 0);
    toolsLayout->addWidget(csvButtons_);
    toolsLayout->addSpacing(12);
    toolsLayout->addWidget(readPanel_, 1);
    // Enter belongs to the grid: no button is pressed by it.
    const OkCancelRow buttons = MakeOkCancelRow(strip, QStringLiteral("bitbtn1"), QStringLiteral("bitbtn2"), {}, tools);
    okButton_ = buttons.Ok;
    cancelButton_ = buttons.Cancel;
    // OK goes to Accept; Cancel goes straight to reject, which writes nothing.
    OnClicked(okButton_, [this] { Accept(); });
    connect(cancelButton_, &QPushButton::clicked, this, &SdoSettingDialog::reject);
    SetOkButton(okButton_, true);
    // The path is handed over as a function and read anew on each call.
    WatchDocument([this] { return workspace_->VariablesPath; });
    strip->setLayout(buttons.Layout);
    buttons.Layout->setContentsMargins(8, 0, 8, 0);
    QWidget* watch = AddSdoWatch(model_, grid_, readPanel_, [this] { return workspace_->GeneralParametersPath; });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(OutsideChangeLine());
    layout->addWidget(grid_);
    layout->addWidget(findBar_);
    layout->addWidget(watch);
    layout->addWidget(strip);

    // Wide enough for every column as set above, "Mnemonic" at its least.
    int columnsWidth = 0;
    // With the widths set above, the columns take at least 836 pixels; with the 56 of the row
    // numbers that is 892 before the scroll bar and frames, already wider than kMinimumWidth.
    for (int column = 0; column < model_->columnCount(); ++column)
        columnsWidth += grid_->columnWidth(column);
    const int gridWidth =
        kNumberWidth + columnsWidth + grid_->verticalScrollBar()->sizeHint().width() + 2 * grid_->frameWidth();
    // The largest of the floor, the grid's need and the layout's own hint, so nothing in the
    // dialog is cut; the screen then caps it.
    int width = std::max({kMinimumWidth, gridWidth, sizeHint().width()});
    // On a small or scaled screen the grid scrolls sideways rather than push
    // OK and Cancel off the screen.
    if (const QScreen* shown = screen())
        width = std::min(width, shown->availableGeometry().width());
    resize(width, kHeight);
}

SdoSettingDialog::~SdoSettingDialog() = default;

GridClipboard* SdoSettingDialog::Clipboard()
{
    // Built makes the contents first when the dialog has not been shown yet.
    return Built(undoableGrid_)->Clipboard();
}

QList<SdoGridRow> SdoSettingDialog::Values()
{
    return Model()->Rows();
}

void SdoSettingDialog::ShowValues(const QList<SdoGridRow>& rows)
{
    Model()->SetRows(rows);
}

void SdoSettingDialog::done(int result)
{
    // Nothing runs before the first showing.
    if (readPanel_)
        readPanel_->Cancel();
    // Accepting, rejecting and the close box all end here, so a running read is cancelled before
    // the dialog closes.
    QDialog::done(result);
}

QString SdoSettingDialog::ValueFormatsPath() const
{
    // decoding.xml is looked for in var.xml's own folder, whatever the current folder is.
    return QDir(QFileInfo(workspace_->VariablesPath).path()).filePath(ValueFormatsFileName);
}

void SdoSettingDialog::ReadDocument()
{
    // Clears the read panel's summary, reads at most SdoGridRowCount rows of var.xml, pairs each
    // with its format by index and loads both into the model.
    readPanel_->Summary()->clear();
    const SdoReadResult read = ReadSdoVariables(workspace_->VariablesPath, SdoGridRowCount);
    const ValueFormatsRead formats = ReadValueFormats(ValueFormatsPath());
    // SetRows also clears every row's read result, so no old mark stays on a reloaded row.
    model_->SetRows(read.Rows, FormatsOfRows(read.Rows, formats.Formats));
    grid_->scrollToTop();
    grid_->setCurrentIndex(model_->index(0, 0));
    // Kept until a save succeeds, so WriteDocument can ask before replacing a file that was only
    // partly loaded.
    loadStop_ = read.Stop;
    QStringList warnings;
    if (read.Stop)
        warnings.append(LoadWarning(*read.Stop));
    // Entries left out show as empty cells: saving asks before it replaces the file.
    if (!formats.Whole && !formats.Problems.isEmpty())
        warnings.append(MessageBoxText(formats.Problems.first())
                        + QStringLiteral(" Rows without their entry show raw values; saving asks before it replaces "
                                         "the file."));
    // Warnings are collected first and then shown one after another.
    for (const QString& warning : std::as_const(warnings)) {
        // Once open, the box comes over the dialog rather than before it.
        if (isVisible())
            QTimer::singleShot(0, this, [warning] { Messages::Plain(warning); });
        else
            Messages::Plain(warning);
    }
}

std::optional<Finding> SdoSettingDialog::CheckValues()
{
    // sdoRows_ takes the check's rows even when a failure is returned.
    SdoCheckResult checked = CheckSdoGrid(Values());
    sdoRows_ = std::move(checked.SdoRows);
    // A failed grid check returns its first failure, and the format cells are not checked.
    if (!checked.Failures.isEmpty())
        return checked.Failures.first();
    // The format cells of the rows saved; those of rows past the table's end go with them.
    const QList<ValueFormatTexts>& formats = model_->Formats();
    for (qsizetype row = 0; row < sdoRows_.size(); ++row) {
        // value(row) gives an empty format for a row past the list's end.
        const ValueFormatResolution resolution = ResolveValueFormat(formats.value(row));
        if (resolution.Faults.isEmpty())
            continue;
        const ValueFormatFault& fault = resolution.Faults.first();
        const FindingRule rule = ValueFormatFaultRule(fault);
        // Rows are one-based in the finding: a bad Scale in list row 4 gives "Row 5: ..." placed
        // at the Scale column.
        return Finding(Severity::Error, rule,
                       FindingPlace::In(VariablesFileName)
                           .AtRow(static_cast<int>(row) + 1)
                           .AtColumn(ValueFormatFieldTitle(fault.Field)),
                       QStringLiteral("Row %1: %2").arg(row + 1).arg(fault.Message));
    }
    return std::nullopt;
}

ValueFormats SdoSettingDialog::SavedValueFormats() const
{
    ValueFormats formats;
    const QList<ValueFormatTexts>& shown = model_->Formats();
    // Keyed by each record's index in grid order, with every other kind of entry left empty.
    for (qsizetype row = 0; row < sdoRows_.size(); ++row) {
        // Indexes are unique once the check passed; the first row would win otherwise.
        if (!formats.Sdo.contains(sdoRows_[row].Index))
            formats.SetSdo(sdoRows_[row].Index, shown.value(row));
    }
    return formats;
}

bool SdoSettingDialog::WriteDocument()
{
    // Any answer but 0 (Replace) cancels the save before anything is written.
    if (loadStop_
        && Messages::Choose(windowTitle(), ReplaceQuestion(*loadStop_, QFileInfo(workspace_->VariablesPath).fileName()))
               != 0)
        return false;
    // decoding.xml as it is now (the PDO dialog keeps its words there too):
    // its SDO entries become the rows', entries of rows that are gone dropped.
    const QString formatsPath = ValueFormatsPath();
    const ValueFormatsRead onDisk = ReadValueFormats(formatsPath);
    // Starts from the file on disk so that its entries other than the SDO ones are kept; only the
    // Sdo part is replaced.
    ValueFormats formats = onDisk.Formats;
    formats.Sdo = SavedValueFormats().Sdo;
    // When the SDO entries already equal the file's, decoding.xml is not written at all.
    bool writeFormats = formats != onDisk.Formats;
    // Asks only when decoding.xml would change and was not read whole: answer 2 cancels, 1 saves
    // var.xml alone, 0 replaces both.
    if (writeFormats && !onDisk.Whole && !onDisk.Problems.isEmpty()) {
        const int answer = Messages::Choose(windowTitle(), ReplaceDecodingQuestion(onDisk.Problems.first()));
        if (answer == 2)
            return false;
        writeFormats = answer == 0;
    }
    QByteArray formatsBytes;
    try {
        // The bytes of decoding.xml are made before var.xml is written, so a failure making them
        // stops the save with both files as they were.
        if (writeFormats)
            formatsBytes = ValueFormatsBytes(formats);
        WriteSdoVariables(workspace_->VariablesPath, sdoRows_);
    } catch (const Error& error) {
        Messages::Error(error.message());
        return false;
    }
    // var.xml now holds every row shown, so a later save needs no question about rows not loaded.
    loadStop_.reset();
    if (!writeFormats)
        return true;
    try {
        // A failure here leaves var.xml saved; the message says so and the save counts as failed.
        SaveFileWhole(formatsPath, formatsBytes);
    } catch (const Error& error) {
        Messages::Error(QStringLiteral("%1 was saved, but %2 was not: %3")
                            .arg(VariablesFileName, ValueFormatsFileName, error.message()));
        return false;
    }
    return true;
}

} // namespace trellim
