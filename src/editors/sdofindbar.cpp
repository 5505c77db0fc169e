/*
 * Builds the find bar that searches the grid's model cell by cell and moves the grid's current
 * cell to the next match. Find walks a row-major sequence of positions over only the searched
 * columns, starting from the grid's current cell and wrapping round the table. Matches decides
 * each cell by a case-insensitive substring or, in the index and word columns, by an equal parsed
 * integer value. Window-wide shortcuts, the buttons and an event filter on the text field all lead
 * to Open, FindNext or FindPrevious. The status label keeps a not-found message until the text
 * changes or a later search succeeds.
 */
#include "sdofindbar.h"

#include "documents/integertext.h"
#include "documents/sdochecks.h"
#include "editors/sdotablemodel.h"

#include <QAction>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QTableView>
#include <QToolButton>

#include <array>
#include <functional>

namespace trellim {

namespace {

// Find assumes these stand in ascending column order when it places a current cell that lies
// between two searched columns.
constexpr std::array<int, 4> kSearchedColumns = {SdoIndexColumn, SdoAddressColumn, SdoAddressWordColumn,
                                                 SdoMnemonicColumn};

// Only in these columns does Matches fall back to comparing parsed integer values when the text
// itself is not found.
bool IsNumberColumn(int column)
{
    return column == SdoIndexColumn || column == SdoAddressWordColumn;
}

// The action is owned by receiver but added to window, so with WindowShortcut its keys work
// wherever the focus is inside window. The connection ends when receiver is destroyed.
QAction* AddShortcut(QWidget* window, const QKeySequence& keys, QObject* receiver, std::function<void()> slot)
{
    auto* action = new QAction(receiver);
    action->setShortcut(keys);
    action->setShortcutContext(Qt::WindowShortcut);
    QObject::connect(action, &QAction::triggered, receiver, std::move(slot));
    window->addAction(action);
    return action;
}

} // namespace

// The bar starts hidden. Enter and Escape in the field go through the event filter, while Ctrl+F,
// F3 and Shift+F3 go through actions on window.
SdoFindBar::SdoFindBar(QTableView* grid, SdoTableModel* model, QWidget* window, QWidget* parent)
    : QWidget(parent),
      grid_(grid),
      model_(model),
      field_(new QLineEdit(this)),
      previous_(new QToolButton(this)),
      next_(new QToolButton(this)),
      close_(new QToolButton(this)),
      status_(new QLabel(this))
{
    setObjectName(QStringLiteral("FindBar"));
    field_->setObjectName(QStringLiteral("FindText"));
    field_->setPlaceholderText(QStringLiteral("Index, address or mnemonic"));
    field_->setClearButtonEnabled(true);
    field_->installEventFilter(this);
    previous_->setObjectName(QStringLiteral("FindPrevious"));
    previous_->setArrowType(Qt::UpArrow);
    previous_->setToolTip(QStringLiteral("Find previous (Shift+F3)"));
    next_->setObjectName(QStringLiteral("FindNext"));
    next_->setArrowType(Qt::DownArrow);
    next_->setToolTip(QStringLiteral("Find next (F3, Enter)"));
    close_->setObjectName(QStringLiteral("FindClose"));
    close_->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    close_->setAutoRaise(true);
    close_->setToolTip(QStringLiteral("Close the find bar (Escape)"));
    status_->setObjectName(QStringLiteral("FindStatus"));

    auto* label = new QLabel(QStringLiteral("Fi&nd:"), this);
    label->setBuddy(field_);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->addWidget(label);
    layout->addWidget(field_, 1);
    layout->addWidget(previous_);
    layout->addWidget(next_);
    layout->addWidget(status_, 1);
    layout->addWidget(close_);

    connect(previous_, &QToolButton::clicked, this, &SdoFindBar::FindPrevious);
    connect(next_, &QToolButton::clicked, this, &SdoFindBar::FindNext);
    connect(close_, &QToolButton::clicked, this, [this] {
        hide();
        grid_->setFocus(Qt::OtherFocusReason);
    });
    // Any edit of the text clears an old "not found" message, since it no longer describes the
    // text.
    connect(field_, &QLineEdit::textChanged, status_, &QLabel::clear);

    find_ = AddShortcut(window, QKeySequence(Qt::CTRL | Qt::Key_F), this, [this] { Open(); });
    find_->setText(QStringLiteral("Fi&nd..."));
    find_->setShortcutVisibleInContextMenu(true);
    AddShortcut(window, QKeySequence(Qt::Key_F3), this, [this] { FindNext(); });
    AddShortcut(window, QKeySequence(Qt::SHIFT | Qt::Key_F3), this, [this] { FindPrevious(); });
    hide();
}

void SdoFindBar::Open()
{
    show();
    field_->setFocus(Qt::ShortcutFocusReason);
    field_->selectAll();
}

bool SdoFindBar::FindNext()
{
    return Find(+1);
}

bool SdoFindBar::FindPrevious()
{
    return Find(-1);
}

// Numbers each searched cell as row * columns + slot, where slot is its place in kSearchedColumns.
// It then steps from the current position by step, modulo the cell count, and tries every cell at
// most once.
bool SdoFindBar::Find(int step)
{
    const QString text = field_->text().trimmed();
    if (text.isEmpty()) {
        Open();
        return false;
    }
    const int columns = static_cast<int>(kSearchedColumns.size());
    const int cells = model_->rowCount() * columns;
    // The position of the current cell in the searched order, or just before the first.
    const QModelIndex current = grid_->currentIndex();
    // With no current cell the start lies just outside the range, so the first cell tried is
    // position 0 going forward or the last position going back.
    int at = step > 0 ? -1 : cells;
    if (current.isValid()) {
        int slot = 0;
        while (slot < columns && kSearchedColumns[static_cast<std::size_t>(slot)] < current.column())
            ++slot;
        // A current cell in an unsearched column sits between two searched ones.
        const bool onSearched = slot < columns && kSearchedColumns[static_cast<std::size_t>(slot)] == current.column();
        // For example, with 4 searched columns and the current cell in row 2 in an unsearched
        // column between slots 1 and 2, slot is 2 and at is 10. Going forward, at drops to 9 so
        // the first cell tried is 10. Going back, the first cell tried is 9. A column right of
        // every searched one gives slot 4, the next row's first slot.
        at = current.row() * columns + slot;
        if (!onSearched && step > 0)
            --at;
    }
    // An empty model gives cells 0, so the loop never runs and the modulo below never divides by
    // zero.
    for (int tried = 1; tried <= cells; ++tried) {
        // The double modulo keeps the position in 0..cells-1 when at + step * tried is negative:
        // going back from 0 with 8 cells, (-1 % 8 + 8) % 8 is 7.
        const int position = ((at + step * tried) % cells + cells) % cells;
        const int row = position / columns;
        const int column = kSearchedColumns[static_cast<std::size_t>(position % columns)];
        if (!Matches(row, column, text))
            continue;
        const QModelIndex found = model_->index(row, column);
        // ClearAndSelect leaves only the found cell selected as well as current.
        grid_->selectionModel()->setCurrentIndex(found, QItemSelectionModel::ClearAndSelect);
        grid_->scrollTo(found);
        status_->clear();
        return true;
    }
    status_->setText(QStringLiteral("\"%1\" not found").arg(text));
    return false;
}

// An empty cell never matches. Otherwise a case-insensitive substring is enough, and only the
// number columns go on to compare values.
bool SdoFindBar::Matches(int row, int column, const QString& text) const
{
    const QString cell = model_->Text(row, column);
    if (cell.isEmpty())
        return false;
    if (cell.contains(text, Qt::CaseInsensitive))
        return true;
    if (!IsNumberColumn(column))
        return false;
    // A text that does not parse as an integer leaves only the substring test. Both sides are
    // parsed, so two notations of one value compare equal.
    const auto wanted = ParseIntegerText(text);
    return wanted && ParseIntegerText(cell) == wanted;
}

// Acts only on Escape without modifiers and on Return or Enter in the field. Other keys and other
// objects are handled as usual.
bool SdoFindBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != field_ || (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride))
        return QWidget::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool escape = key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier;
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (!escape && !enter)
        return false;
    // Neither key may reach the dialog, which would close on Escape.
    if (event->type() == QEvent::ShortcutOverride) {
        // Accepting ShortcutOverride makes Qt deliver the key to the field as a key press instead
        // of firing a shortcut, and the KeyPress branch below then handles it.
        event->accept();
        return true;
    }
    // Escape hands the focus back to the grid. Enter searches forward, and with Shift backwards.
    if (escape) {
        hide();
        grid_->setFocus(Qt::OtherFocusReason);
    } else {
        (key->modifiers() & Qt::ShiftModifier) ? FindPrevious() : FindNext();
    }
    return true;
}

} // namespace trellim
