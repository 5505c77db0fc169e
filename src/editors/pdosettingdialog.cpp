/*
 * Edits the PDO setting document on two tab pages, transmit and receive. Each page has PdoCount
 * panels, each holding a dimension combo and a word grid backed by a PdoTableModel. ReadDocument
 * fills the widgets from the PDO file and the value formats file beside it, and Values gathers
 * them back into PdoSettings. CheckValues validates the settings and their formats; WriteDocument
 * saves the PDO file and, when the formats changed, the formats file. Cell edits and dimension
 * changes go onto the dialog's undo stack, while settingLength_ keeps dimension changes made
 * through SetLength off it.
 */
#include "pdosettingdialog.h"

#include "documents/documentnames.h"
#include "documents/error.h"
#include "documents/pdochecks.h"
#include "documents/pdotable.h"
#include "documents/savefile.h"
#include "documents/valueformats.h"
#include "editors/pdocelldelegate.h"
#include "editors/pdotablemodel.h"
#include "editors/pdowatch.h"
#include "editors/undoablegrid.h"
#include "gui/guardedaction.h"
#include "gui/messages.h"
#include "workspace/workspace.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QStyle>
#include <QTableView>
#include <QTabWidget>
#include <QTimer>
#include <QUndoCommand>
#include <QUndoStack>
#include <QVBoxLayout>

namespace trellim {

namespace {

constexpr int kWidth = 708;
constexpr int kHeight = 722;
constexpr int kColumnWidth = 90;
constexpr int kRowHeight = 21;
constexpr int kHeaderStripHeight = 32;

// The one-letter tag in object names: T for transmit, R for any other direction.
QString Letter(PdoDirection direction)
{
    return direction == PdoDirection::Transmit ? QStringLiteral("T") : QStringLiteral("R");
}

// A change of a PDO's Dimension, as one undo step.
class LengthCommand : public QUndoCommand {
public:
    using Apply = std::function<void(int position)>;

    // before and after are combo positions, not byte counts.
    LengthCommand(int before, int after, Apply apply)
        : QUndoCommand(QStringLiteral("Dimension")),
          before_(before),
          after_(after),
          apply_(std::move(apply))
    {}

    // Pushing calls redo at once, when the combo already shows after_; SetLength then sets the
    // same position again without pushing.
    void redo() override { apply_(after_); }
    void undo() override { apply_(before_); }

private:
    int before_;
    int after_;
    Apply apply_;
};

// Builds one PDO's grid: columns sized to their texts, the mnemonic stretched, every word row in
// view and no scroll bars.
QTableView* MakeGrid(PdoTableModel* model, int pdo, QWidget* parent)
{
    auto* grid = new QTableView(parent);
    grid->setObjectName(QStringLiteral("SG_%1P%2").arg(Letter(model->Direction())).arg(pdo));
    grid->setFont(DialogFont(8, QStringLiteral("Tahoma")));
    grid->setModel(model);
    QStringList titles;
    for (int column = 0; column < model->columnCount(); ++column)
        titles.append(model->headerData(column, Qt::Horizontal).toString());
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->verticalHeader()->setDefaultSectionSize(kRowHeight);
    QHeaderView* columns = grid->horizontalHeader();
    columns->setSectionResizeMode(QHeaderView::Interactive);
    columns->setHighlightSections(false);
    // Each column as wide as its title or its widest valid text, whichever is
    // wider; the user may widen them. The mnemonic is free text: it takes the
    // room left over in the panel.
    const QFontMetrics metrics(grid->font());
    // Indexed by column for the columns left of the mnemonic, so it needs one entry for each of
    // them.
    const QStringList widest = {QStringLiteral("6033"), QStringLiteral("TPDO5_W4"), QStringLiteral("255.255.255.255"),
                                QStringLiteral("65535"), QStringLiteral("65535")};
    // Type to Unit, right of the mnemonic: narrower, their texts are short.
    const QStringList formatWidest = {QStringLiteral("float32"), QStringLiteral("ABCD"), QStringLiteral("0.001"),
                                      QStringLiteral("-40.5"), QStringLiteral("kWh")};
    int fixedWidth = 0;
    for (int column = 0; column < titles.size(); ++column) {
        if (column == model->MnemonicColumn())
            continue;
        const bool format = column > model->MnemonicColumn();
        const int text =
            metrics.horizontalAdvance(format ? formatWidest[column - model->TypeColumn()] : widest[column]);
        const int title = columns->fontMetrics().horizontalAdvance(titles[column]);
        // Each column gets the widest of its text and its title and, left of the mnemonic, a floor
        // of 60 pixels (two thirds of 90), plus 16. For example, a title 40 wide over a text 30
        // wide gives 76.
        const int width = std::max({text, title, format ? 0 : kColumnWidth * 2 / 3}) + 16;
        columns->resizeSection(column, width);
        fixedWidth += width;
    }
    // Set after the loop, so the mnemonic is the one column whose width follows the panel instead
    // of its texts.
    columns->setSectionResizeMode(model->MnemonicColumn(), QHeaderView::Stretch);
    // The grid's minimum width is the fixed columns plus room for the word Mnemonic, a margin and
    // both frames; below it, the page scrolls sideways.
    grid->setMinimumWidth(fixedWidth + metrics.horizontalAdvance(QStringLiteral("Mnemonic")) + 24
                          + 2 * grid->frameWidth());
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab leaves the grid instead of walking its cells.
    grid->setTabKeyNavigation(false);
    // Title row and four word rows, all in view.
    grid->setFixedHeight(grid->horizontalHeader()->sizeHint().height() + PdoWordCount * kRowHeight
                         + 2 * grid->frameWidth());
    return grid;
}

} // namespace

PdoSettingDialog::PdoSettingDialog(const Workspace* workspace, QWidget* parent)
    : DocumentEditor(parent, {}, Placement::CentreOfScreen),
      workspace_(workspace)
{
    setObjectName(QStringLiteral("FSetPdo"));
    setWindowTitle(QStringLiteral("PDO Setting"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setFont(DialogFont());

    AddUndoShortcuts(*this, *UndoStack());

    FindingPlaces& places = Places();
    places.AddColumn(PdoAddDevColumn, PdoTableModel::AddDevColumn);
    places.AddColumn(PdoAddDataColumn, PdoTableModel::AddDataColumn);
    places.AddColumn(PdoDeltaSendColumn, PdoTableModel::DeltaSendColumn);
    // Type to Unit follow the mnemonic, whose column differs by direction.
    places.SetColumnLookup([this](const Finding& finding) {
        if (finding.Place.Pdo < 1 || finding.Place.Pdo > PdoCount)
            return -1;
        const PdoTableModel* model = Model(finding.Place.Direction, finding.Place.Pdo);
        for (int column = model->TypeColumn(); column <= model->UnitColumn(); ++column) {
            if (model->headerData(column, Qt::Horizontal).toString() == finding.Place.Field)
                return column;
        }
        return -1;
    });
    // Switches to the page that holds the PDO before handing back its grid, so the cell shown is
    // visible.
    places.SetGrid([this](const Finding& finding) {
        QTableView* grid = Grid(finding.Place.Direction, finding.Place.Pdo);
        pages_->setCurrentIndex(finding.Place.Direction == PdoDirection::Transmit ? 0 : 1);
        return grid;
    });
    resize(kWidth, kHeight);
}

PdoSettingDialog::~PdoSettingDialog() = default;

void PdoSettingDialog::BuildContents()
{
    pages_ = new QTabWidget(this);
    pages_->setObjectName(QStringLiteral("AdvPageControl1"));

    const OkCancelRow buttons =
        MakeOkCancelRow(this, QStringLiteral("LbButton1"), QStringLiteral("LbButton2"), {.MinimumWidth = 90});
    okButton_ = buttons.Ok;
    cancelButton_ = buttons.Cancel;
    // OK goes through Accept; Cancel rejects directly.
    OnClicked(okButton_, [this] { Accept(); });
    connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);
    SetOkButton(okButton_, true);
    WatchDocument([this] { return workspace_->PdoPath; });

    WatchPanel* watch = AddPdoWatch(this, [this] { return workspace_->GeneralParametersPath; });
    // The watch panel's toggle sits left of OK and Cancel in the button row.
    buttons.Layout->insertWidget(0, watch->Toggle());

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(OutsideChangeLine());
    layout->addWidget(pages_);
    layout->addWidget(watch);
    layout->addLayout(buttons.Layout);

    pages_->addTab(MakePage(PdoDirection::Transmit), QStringLiteral("Transmit PDO   "));
    pages_->addTab(MakePage(PdoDirection::Receive), QStringLiteral("Receive PDO   "));
    // Fills the hidden selectors of PDOs 1 and 2 on both pages.
    SetUpSelectors();
    // Wide enough for every column of the grids (the format columns make
    // them wider than kWidth); showEvent keeps it within the screen, where
    // the pages then scroll sideways.
    int pageWidth = 0;
    // The widest page content decides the dialog's width.
    for (QScrollArea* page : pages_->findChildren<QScrollArea*>())
        pageWidth = std::max(pageWidth, page->widget()->minimumSizeHint().width());
    const QMargins margins = layout->contentsMargins();
    const int frames = 4 * pages_->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, pages_);
    const int scrollBar = pages_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, pages_);
    // The width becomes the widest page plus the layout margins, four frame widths and a scroll
    // bar, but never drops below the current width.
    resize(std::max(width(), pageWidth + margins.left() + margins.right() + frames + scrollBar), height());

    // One grid shows a selection at a time: selecting in one clears the others.
    for (const PdoWidgets& selected : pdos_) {
        QTableView* grid = selected.grid;
        // The handler returns on an empty selection, so clearing the other grids, which fires
        // their own signals, stops there instead of clearing back.
        connect(grid->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this, grid] {
            if (grid->selectionModel()->selection().isEmpty())
                return;
            for (const PdoWidgets& other : pdos_) {
                if (other.grid != grid)
                    other.grid->clearSelection();
            }
        });
    }
}

void PdoSettingDialog::showEvent(QShowEvent* event)
{
    // Shrinks to the screen (a small one, or one scaled 1.5 times) before
    // being placed; the pages scroll.
    if (!event->spontaneous() && screen()) {
        const QRect room = screen()->availableGeometry();
        constexpr int kTitleBarAllowance = 40;
        // The height keeps room for the title bar, so OK and Cancel stay on the screen.
        resize(std::min(width(), room.width()), std::min(height(), room.height() - kTitleBarAllowance));
    }
    FramedDialog::showEvent(event);
}

QWidget* PdoSettingDialog::MakePage(PdoDirection direction)
{
    const QString sheet =
        direction == PdoDirection::Transmit ? QStringLiteral("AdvTabSheet1") : QStringLiteral("AdvTabSheet2");
    auto* page = new QWidget;
    page->setObjectName(sheet + QStringLiteral("_Panels"));
    auto* layout = new QVBoxLayout(page);
    layout->setSpacing(7);
    for (int pdo = 1; pdo <= PdoCount; ++pdo)
        layout->addWidget(MakePanel(direction, pdo));
    layout->addStretch();
    // On a small or scaled screen the four panels scroll rather than push
    // OK and Cancel off the screen.
    auto* scroll = new QScrollArea;
    scroll->setObjectName(sheet);
    scroll->setFrameShape(QFrame::NoFrame);
    // The page widens with the scroll area, and its minimum size decides when the scroll bars
    // appear.
    scroll->setWidgetResizable(true);
    scroll->setWidget(page);
    return scroll;
}

QWidget* PdoSettingDialog::MakePanel(PdoDirection direction, int pdo)
{
    auto* panel = new QFrame;
    panel->setObjectName(QStringLiteral("P_%1PDO%2").arg(Letter(direction)).arg(pdo));
    panel->setFrameShape(QFrame::StyledPanel);

    // The third and fourth panels of the receive page are captioned "Receive PDO 4" and
    // "Receive PDO 5" on purpose: users know the PDOs by those captions.
    auto* caption = new QLabel(QLatin1String(PdoOf(direction, pdo).Caption), panel);
    caption->setObjectName(panel->objectName() + QStringLiteral("_Caption"));
    QFont captionFont = DialogFont(10);
    captionFont.setBold(true);
    caption->setFont(captionFont);
    // The same width on every panel of both pages keeps "Dimension" in one column.
    caption->setFixedWidth(QFontMetrics(captionFont).horizontalAdvance(QStringLiteral("Transmit PDO 4")) + 24);

    auto* dimension = new QLabel(QStringLiteral("Dimension"), panel);

    PdoWidgets& widgets = Widgets(direction, pdo);
    widgets.length = new QComboBox(panel);
    widgets.length->setObjectName(QStringLiteral("CB_DIM_%1%2").arg(Letter(direction)).arg(pdo));
    widgets.length->addItems({QStringLiteral("2"), QStringLiteral("4"), QStringLiteral("6"), QStringLiteral("8")});
    // Starts at the last position, 8 bytes. lengthShown starts equal to it, so the first change
    // has a true before value for its undo step.
    widgets.length->setCurrentIndex(PdoLengthPositionCount - 1);
    widgets.lengthShown = widgets.length->currentIndex();
    widgets.length->setMinimumWidth(60);
    dimension->setBuddy(widgets.length);
    auto* unit = new QLabel(QStringLiteral("bytes"), panel);
    unit->setObjectName(widgets.length->objectName() + QStringLiteral("_Unit"));

    // Only PDOs 1 and 2 get a selector; it stays hidden, but its index is read and written with
    // the settings.
    if (pdo <= 2) {
        widgets.selector = new QComboBox(panel);
        widgets.selector->setObjectName(QStringLiteral("CB_%1P%2").arg(Letter(direction)).arg(pdo));
        widgets.selector->hide();
    }

    widgets.model = new PdoTableModel(direction, pdo, panel);
    PdoTableModel* model = widgets.model;
    widgets.grid = MakeGrid(model, pdo, panel);
    QTableView* grid = widgets.grid;

    // Edits from the model's edit sink reach the UndoableGrid, which makes each one an undo step
    // named Edit whose apply function is the model's ApplyEdits.
    auto* undoable =
        new UndoableGrid(grid, UndoStack(), [model](const GridCellEdits& edits) { model->ApplyEdits(edits); });
    model->SetEditSink([undoable](const GridCellEdits& edits) { undoable->Edit(edits, QStringLiteral("Edit")); });
    QComboBox* length = widgets.length;
    // Length positions 0..3 are 2..8 bytes, one word each 2 bytes.
    auto* delegate =
        new PdoCellDelegate([length] { return length->currentIndex() < 0 ? -1 : length->currentIndex() + 1; },
                            PdoTableModel::AddDevColumn, grid);
    delegate->SetTypeColumn(model->TypeColumn());
    grid->setItemDelegate(delegate);
    // A change of the Dimension, by the user or by a test, is an undo step; undo, redo
    // and a showing set it through SetLength.
    connect(length, &QComboBox::currentIndexChanged, this, [this, &widgets](int position) {
        // lengthShown is updated even while settingLength_ is set, so the before of the next user
        // change is always what the combo last showed.
        const int before = widgets.lengthShown;
        widgets.lengthShown = position;
        // Repaints at once, so rows beyond the new dimension are dimmed or undimmed.
        widgets.grid->viewport()->update();
        // A change made through SetLength, or back to the same position, pushes nothing.
        if (settingLength_ || before == position)
            return;
        // widgets is captured by reference into pdos_, a member, so it stays valid for the
        // dialog's life.
        UndoStack()->push(new LengthCommand(before, position, [this, &widgets](int to) { SetLength(widgets, to); }));
    });

    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->addWidget(caption);
    header->addWidget(dimension);
    header->addWidget(widgets.length);
    header->addWidget(unit);
    header->addStretch();

    auto* strip = new QWidget(panel);
    strip->setFixedHeight(kHeaderStripHeight);
    strip->setLayout(header);

    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(6, 0, 6, 6);
    layout->setSpacing(0);
    layout->addWidget(strip);
    layout->addWidget(widgets.grid);
    return panel;
}

PdoSettingDialog::PdoWidgets& PdoSettingDialog::Widgets(PdoDirection direction, int pdo)
{
    // Transmit PDOs take slots 0 to PdoCount-1 and receive PDOs the next PdoCount. With four per
    // direction, receive PDO 2 is slot 5.
    return pdos_[static_cast<std::size_t>((direction == PdoDirection::Transmit ? 0 : PdoCount) + pdo - 1)];
}

const PdoSettingDialog::PdoWidgets& PdoSettingDialog::Widgets(PdoDirection direction, int pdo) const
{
    return pdos_[static_cast<std::size_t>((direction == PdoDirection::Transmit ? 0 : PdoCount) + pdo - 1)];
}

void PdoSettingDialog::SetLength(PdoWidgets& widgets, int position)
{
    // The previous flag is restored rather than cleared, so a nested call leaves it set until the
    // outermost call returns.
    const bool setting = settingLength_;
    settingLength_ = true;
    widgets.length->setCurrentIndex(position);
    settingLength_ = setting;
}

QTableView* PdoSettingDialog::Grid(PdoDirection direction, int pdo)
{
    EnsureContents();
    return Widgets(direction, pdo).grid;
}

PdoTableModel* PdoSettingDialog::Model(PdoDirection direction, int pdo)
{
    EnsureContents();
    return Widgets(direction, pdo).model;
}

void PdoSettingDialog::ReadDocument()
{
    // Puts the selectors back at their first item before reading; the file then sets them where it
    // says.
    SetUpSelectors();
    // Starting from what the selectors show now keeps the lengths of PDOs that an
    // early stop does not reach.
    PdoSettings settings = Values();
    const PdoLoadResult result = ReadPdoSettings(workspace_->PdoPath, settings);
    ShowValues(settings);
    // Read beside the PDO file. A word without an entry keeps an empty Formats slot.
    const ValueFormatsRead formats = ReadValueFormats(ValueFormatsPath());
    for (const PdoDirection direction : {PdoDirection::Transmit, PdoDirection::Receive}) {
        for (int pdo = 1; pdo <= PdoCount; ++pdo) {
            PdoTableModel::Formats words;
            for (int word = 1; word <= PdoWordCount; ++word) {
                if (const ValueFormatTexts* texts = formats.Formats.ForPdoWord({direction, pdo, word}))
                    words[static_cast<std::size_t>(word - 1)] = *texts;
            }
            Widgets(direction, pdo).model->SetWordFormats(words);
        }
    }
    for (QScrollArea* page : pages_->findChildren<QScrollArea*>())
        QTimer::singleShot(0, page, [page] { page->verticalScrollBar()->setValue(0); });
    if (result.Stop)
        Messages::Error(QStringLiteral("The PDO setting could not be read completely from \"%1\".\n\n%2\n\n"
                                       "The dialog shows what was read before that point.")
                            .arg(workspace_->PdoPath, result.Stop->Message));
    // Reported only when the formats file was read in part and a problem says why.
    if (!formats.Whole && !formats.Problems.isEmpty())
        Messages::Plain(MessageBoxText(formats.Problems.first())
                        + QStringLiteral(" Words without their entry show raw values; saving asks before it replaces "
                                         "the file."));
}

QString PdoSettingDialog::ValueFormatsPath() const
{
    // The formats file lives in the same folder as the PDO file.
    return QDir(QFileInfo(workspace_->PdoPath).path()).filePath(ValueFormatsFileName);
}

ValueFormats PdoSettingDialog::SavedValueFormats()
{
    ValueFormats formats;
    // Built from the current values, so it reflects the edits not yet saved.
    const ValueFormatKeys mapped = CurrentValueFormatKeys({}, Values());
    for (const PdoDirection direction : {PdoDirection::Transmit, PdoDirection::Receive}) {
        for (int pdo = 1; pdo <= PdoCount; ++pdo) {
            const PdoTableModel::Formats& words = Widgets(direction, pdo).model->WordFormats();
            for (int word = 1; word <= PdoWordCount; ++word) {
                // A word without a device, data address or mnemonic keeps no entry.
                if (mapped.PdoWords.contains({direction, pdo, word}))
                    formats.SetPdoWord({direction, pdo, word}, words[static_cast<std::size_t>(word - 1)]);
            }
        }
    }
    return formats;
}

void PdoSettingDialog::SetUpSelectors()
{
    for (const PdoDirection direction : {PdoDirection::Transmit, PdoDirection::Receive}) {
        const QString prefix = direction == PdoDirection::Transmit ? QString() : QStringLiteral("R_");
        for (int pdo = 1; pdo <= PdoCount; ++pdo) {
            PdoWidgets& widgets = Widgets(direction, pdo);
            if (!widgets.selector)
                continue;
            // Cleared and refilled, so repeated calls do not add items twice; receive items carry
            // the R_ prefix.
            widgets.selector->clear();
            for (const char* item : {"aa", "bb", "cc", "dd"})
                widgets.selector->addItem(prefix + QLatin1String(item));
            widgets.selector->setCurrentIndex(0);
        }
    }
}

PdoSettings PdoSettingDialog::Values()
{
    EnsureContents();
    PdoSettings settings;
    for (const PdoDirection direction : {PdoDirection::Transmit, PdoDirection::Receive}) {
        for (int pdo = 1; pdo <= PdoCount; ++pdo) {
            const PdoWidgets& widgets = Widgets(direction, pdo);
            PdoCells& cells = settings.Pdo(direction, pdo);
            if (widgets.selector)
                cells.Selector = widgets.selector->currentIndex();
            // Length is the combo position 0..3, not the number of bytes.
            cells.Length = widgets.length->currentIndex();
            cells.Words = widgets.model->WordCells();
        }
    }
    return settings;
}

void PdoSettingDialog::ShowValues(const PdoSettings& settings)
{
    EnsureContents();
    for (const PdoDirection direction : {PdoDirection::Transmit, PdoDirection::Receive}) {
        for (int pdo = 1; pdo <= PdoCount; ++pdo) {
            PdoWidgets& widgets = Widgets(direction, pdo);
            const PdoCells& cells = settings.Pdo(direction, pdo);
            if (widgets.selector)
                widgets.selector->setCurrentIndex(cells.Selector);
            // Goes through SetLength, so loading values pushes no undo step.
            SetLength(widgets, cells.Length);
            widgets.model->SetWordCells(cells.Words);
        }
    }
}

std::optional<Finding> PdoSettingDialog::CheckValues()
{
    // The PDO checks come first, and format faults are looked at only when those pass; only the
    // first finding is returned.
    const Findings findings = CheckPdoSettings(Values());
    if (!findings.isEmpty())
        return findings.first();
    const ValueFormats formats = SavedValueFormats();
    // Only mapped words are checked, since SavedValueFormats leaves out the rest.
    for (auto entry = formats.PdoWords.cbegin(); entry != formats.PdoWords.cend(); ++entry) {
        const ValueFormatResolution resolution = ResolveValueFormat(entry.value());
        if (resolution.Faults.isEmpty())
            continue;
        const ValueFormatFault& fault = resolution.Faults.first();
        const FindingRule rule = ValueFormatFaultRule(fault);
        const PdoWordKey& key = entry.key();
        // The place carries the field's column title, which the column lookup set in the
        // constructor maps back to a grid column.
        const FindingPlace place = FindingPlace::In(PdoFileName)
                                       .AtPdo(key.Direction, key.Pdo, key.Word)
                                       .AtColumn(ValueFormatFieldTitle(fault.Field));
        return Finding(Severity::Error, rule, place,
                       QStringLiteral("%1 word %2: %3")
                           .arg(QLatin1String(PdoOf(key.Direction, key.Pdo).Caption))
                           .arg(key.Word)
                           .arg(fault.Message));
    }
    return std::nullopt;
}

bool PdoSettingDialog::WriteDocument()
{
    // decoding.xml as it is now (the SDO dialog keeps its rows there too):
    // its PDO words become the grids', entries of words no longer mapped dropped.
    const QString formatsPath = ValueFormatsPath();
    const ValueFormatsRead onDisk = ReadValueFormats(formatsPath);
    ValueFormats formats = onDisk.Formats;
    formats.PdoWords = SavedValueFormats().PdoWords;
    // The file is written only when its PDO words differ from the grids', so a save without format
    // changes leaves it alone.
    bool writeFormats = formats != onDisk.Formats;
    // Replacing a file that was read in part would lose its unread entries, so the user chooses:
    // replace (0), save the PDO file only (1) or cancel (2).
    if (writeFormats && !onDisk.Whole && !onDisk.Problems.isEmpty()) {
        QString why = OneLine(MessageBoxText(onDisk.Problems.first()));
        if (why.endsWith(u'.'))
            why.chop(1);
        const int answer = Messages::Choose(
            windowTitle(),
            {QStringLiteral("%1 was not read whole (%2). Saving replaces it with the Type, Order, Scale, Offset and "
                            "Unit shown: the entries not read are lost.")
                 .arg(ValueFormatsFileName, why),
             {QStringLiteral("&Replace the file"), QStringLiteral("Save %1 &only").arg(PdoFileName),
              QStringLiteral("&Cancel")},
             2,
             2});
        if (answer == 2)
            return false;
        writeFormats = answer == 0;
    }
    QByteArray formatsBytes;
    // The format bytes are built before the PDO file is written, so a failure to build them stops
    // the save before anything reaches the disk.
    try {
        if (writeFormats)
            formatsBytes = ValueFormatsBytes(formats);
        WritePdoSettings(workspace_->PdoPath, Values());
    } catch (const Error& error) {
        // The previous file stays whole and the edits stay in the grids: the user can
        // mend the cause and press OK again.
        Messages::Error(error.message() + QStringLiteral("\n\nThe PDO setting was not saved."));
        return false;
    }
    if (!writeFormats)
        return true;
    try {
        // Reached only after the PDO file is saved; if this write fails, the message says that the
        // PDO file was saved and this one was not.
        SaveFileWhole(formatsPath, formatsBytes);
    } catch (const Error& error) {
        Messages::Error(
            QStringLiteral("%1 was saved, but %2 was not: %3").arg(PdoFileName, ValueFormatsFileName, error.message()));
        return false;
    }
    return true;
}

} // namespace trellim
