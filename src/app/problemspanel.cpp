/*
 * The panel turns file changes into checks and checks into rows. Every change the watcher reports
 * restarts one single-shot timer, whose timeout calls Refresh. Refresh watches the files anew and
 * passes folder_ to the reviewer, whose Reviewed signal lands in ShowReview. ShowReview drops
 * results for any folder other than folder_, replaces the findings and status lines, and keeps the
 * selected finding by value across the swap. ShowNoCheckYet clears what is shown whenever the
 * folder changes, so the summary and LastCheck never describe the previous project. F8 steps wrap
 * round the rows, and a step asked for before the first result is held and replayed.
 */
#include "problemspanel.h"

#include "problemsmodel.h"

#include "check/projectreviewer.h"
#include "documents/documentnames.h"
#include "gui/afterpaint.h"
#include "workspace/projectpaths.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace trellim {

namespace {

// The list never gets shorter than this many rows, plus its header and frame (see BuildLayout).
constexpr int kMinimumListRows = 4;
// A check that ends sooner shows no "Checking..." (it would only flicker).
constexpr int kShowCheckingAfterMs = 300;

// The text colour of a status line; Fine, and any value the switch does not return for, gets the
// grey at the end.
QColor ToneColour(StatusTone tone)
{
    switch (tone) {
    case StatusTone::Fault:
        return QColor(176, 0, 0);
    case StatusTone::Attention:
        return QColor(150, 90, 0);
    case StatusTone::Fine:
        break;
    }
    return QColor(51, 51, 51);
}

} // namespace

// Every child is parented to the panel, so it is deleted with it.
ProblemsPanel::ProblemsPanel(QWidget* parent)
    : QWidget(parent),
      model_(new ProblemsModel(this)),
      watcher_(new QFileSystemWatcher(this)),
      refreshTimer_(new QTimer(this)),
      reviewer_(new ProjectReviewer(this)),
      busyTimer_(new QTimer(this))
{
    setObjectName(QStringLiteral("ProblemsPanel"));
    // Single-shot and restarted by each ScheduleRefresh, the timer fires once, after the changes
    // have been quiet for RefreshDelayMs.
    refreshTimer_->setSingleShot(true);
    refreshTimer_->setInterval(RefreshDelayMs);
    connect(refreshTimer_, &QTimer::timeout, this, &ProblemsPanel::Refresh);
    connect(reviewer_, &ProjectReviewer::Reviewed, this, &ProblemsPanel::ShowReview);
    busyTimer_->setSingleShot(true);
    // "Checking..." appears only if the check still runs this long after Refresh started the
    // timer.
    busyTimer_->setInterval(kShowCheckingAfterMs);
    // Before the first result the summary says so itself.
    connect(busyTimer_, &QTimer::timeout, this, [this] { checking_->setVisible(reviewer_->IsBusy() && checkShown_); });
    // Editors and version control replace a file by renaming another over it,
    // which ends the watch on it: every refresh watches the paths anew.
    connect(watcher_, &QFileSystemWatcher::fileChanged, this, &ProblemsPanel::ScheduleRefresh);
    // A change inside a watched folder (a file added, removed or renamed) refreshes the same way
    // as a change to a watched file.
    connect(watcher_, &QFileSystemWatcher::directoryChanged, this, &ProblemsPanel::ScheduleRefresh);
    BuildLayout();

    auto* next = new QShortcut(QKeySequence(Qt::Key_F8), this);
    // With the window context, F8 works anywhere in the window, not only when the panel has the
    // focus.
    next->setContext(Qt::WindowShortcut);
    connect(next, &QShortcut::activated, this, &ProblemsPanel::SelectNextFinding);
    auto* previous = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F8), this);
    previous->setContext(Qt::WindowShortcut);
    connect(previous, &QShortcut::activated, this, &ProblemsPanel::SelectPreviousFinding);

    // folder_ is still empty here, so this shows "No project chosen" at once and emits Refreshed.
    Refresh();
}

ProblemsPanel::~ProblemsPanel() = default;

void ProblemsPanel::BuildLayout()
{
    summary_ = new QLabel(this);
    summary_->setObjectName(QStringLiteral("ProblemsSummary"));
    QFont bold = summary_->font();
    bold.setBold(true);
    summary_->setFont(bold);

    // Kept hidden until busyTimer_ finds a check still running.
    checking_ = new QLabel(QStringLiteral("Checking..."), this);
    checking_->setObjectName(QStringLiteral("ProblemsChecking"));
    checking_->setToolTip(QStringLiteral("The project is being checked again; the list shows the last check"));
    checking_->hide();

    toggle_ = new QPushButton(QStringLiteral("Hide problems"), this);
    toggle_->setObjectName(QStringLiteral("ProblemsToggle"));
    toggle_->setToolTip(
        QStringLiteral("Show or hide the documents' status and the list of problems (F8: next problem)"));
    connect(toggle_, &QPushButton::clicked, this, [this] { SetExpanded(!expanded_); });

    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->addWidget(summary_);
    header->addWidget(checking_);
    header->addStretch(1);
    header->addWidget(toggle_);

    details_ = new QWidget(this);
    auto* statusGrid = new QGridLayout;
    statusGrid->setContentsMargins(0, 0, 0, 0);
    statusGrid->setHorizontalSpacing(12);
    statusGrid->setVerticalSpacing(1);
    // The four name and text pairs are made once; ShowStatuses fills them and clears the lines it
    // has no status for. Their object names count from 1.
    for (std::size_t i = 0; i < statusNames_.size(); ++i) {
        statusNames_[i] = new QLabel(details_);
        statusNames_[i]->setObjectName(QStringLiteral("StatusName%1").arg(i + 1));
        statusTexts_[i] = new QLabel(details_);
        statusTexts_[i]->setObjectName(QStringLiteral("StatusText%1").arg(i + 1));
        statusTexts_[i]->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // A long line is cut to the panel's width (whole in its tooltip)
        // rather than widening the panel past the window.
        statusTexts_[i]->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        statusGrid->addWidget(statusNames_[i], static_cast<int>(i), 0);
        statusGrid->addWidget(statusTexts_[i], static_cast<int>(i), 1);
    }
    // The text column takes all the spare width.
    statusGrid->setColumnStretch(1, 1);

    list_ = new QTableView(details_);
    list_->setObjectName(QStringLiteral("ProblemsList"));
    list_->setAccessibleName(QStringLiteral("Problems"));
    list_->setModel(model_);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setTabKeyNavigation(false);
    list_->setWordWrap(false);
    list_->setAlternatingRowColors(true);
    list_->setIconSize(QSize(14, 14));
    list_->verticalHeader()->hide();
    // A row is the font's height plus 6 pixels: a 14-pixel font gives 20-pixel rows, so with
    // kMinimumListRows 4 the list keeps at least 80 pixels of rows.
    const int rowHeight = list_->fontMetrics().height() + 6;
    list_->verticalHeader()->setDefaultSectionSize(rowHeight);
    list_->horizontalHeader()->setStretchLastSection(true);
    list_->horizontalHeader()->setHighlightSections(false);
    // The place column fits a long sample place plus 28 pixels; the message column stretches over
    // the rest.
    list_->setColumnWidth(
        ProblemsModel::PlaceColumn,
        list_->fontMetrics().horizontalAdvance(QStringLiteral("pdo.xml Transmit PDO 4 word 4, Delta Send")) + 28);
    list_->setMinimumHeight(list_->horizontalHeader()->sizeHint().height() + kMinimumListRows * rowHeight
                            + 2 * list_->frameWidth());
    list_->setToolTip(QStringLiteral("Double-click or Enter opens the dialog at the problem; F8 and Shift+F8 step "
                                     "through the problems"));
    // eventFilter takes Return and Enter before the view handles them.
    list_->installEventFilter(this);
    // Acts on the current row rather than on the clicked index.
    connect(list_, &QTableView::doubleClicked, this, [this](const QModelIndex&) { ActivateCurrent(); });

    auto* detailsLayout = new QVBoxLayout(details_);
    detailsLayout->setContentsMargins(0, 0, 0, 0);
    detailsLayout->setSpacing(4);
    detailsLayout->addLayout(statusGrid);
    detailsLayout->addWidget(list_, 1);

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(4);
    main->addLayout(header);
    main->addWidget(details_, 1);
}

void ProblemsPanel::SetProjectFolder(const QString& folder)
{
    // The view is reset only for a different folder, but the check runs even for the same one.
    ShowNoCheckYet(folder);
    Refresh();
}

void ProblemsPanel::SetProjectFolderLater(const QString& folder)
{
    ShowNoCheckYet(folder);
    // Any Refresh before the paint clears this flag, so the deferred call then does nothing and
    // the project is not checked twice.
    refreshAfterPaint_ = true;
    RunAfterNextPaint(*this, RefreshDelayMs, [this] {
        if (refreshAfterPaint_)
            Refresh();
    });
}

void ProblemsPanel::ShowNoCheckYet(const QString& folder)
{
    // The same folder keeps its findings and selection.
    if (folder == folder_)
        return;
    folder_ = folder;
    // HasCurrentCheck stays false until the new folder's first result arrives.
    checkShown_ = false;
    // Until its first check the panel says so rather than showing the
    // project it had.
    model_->SetFindings({});
    lastCheck_.clear();
    statuses_.clear();
    ShowStatuses();
    summary_->setText(folder_.isEmpty() ? QStringLiteral("No project chosen")
                                        : QStringLiteral("Checking the project..."));
}

void ProblemsPanel::ScheduleRefresh()
{
    // Restarting the running timer moves the refresh back by another RefreshDelayMs.
    refreshTimer_->start();
}

bool ProblemsPanel::IsChecking() const
{
    // Also true while a refresh waits on its timer, before the reviewer has been asked.
    return reviewer_->IsBusy() || refreshTimer_->isActive();
}

void ProblemsPanel::Refresh()
{
    // This refresh stands for the timed one and the one after the paint, so both are called off.
    refreshTimer_->stop();
    refreshAfterPaint_ = false;
    if (!severityIconsSet_ && !folder_.isEmpty()) {
        // Looked up in the icon theme, which is slow: at the first refresh
        // of a project, not while the main window is made.
        model_->SetSeverityIcons(style()->standardIcon(QStyle::SP_MessageBoxCritical),
                                 style()->standardIcon(QStyle::SP_MessageBoxWarning));
        severityIconsSet_ = true;
    }
    // Before the check reads the files, so that no change after its reading
    // goes unseen.
    WatchProjectFiles();
    if (folder_.isEmpty()) {
        // Without a project the empty result is shown directly, so Refreshed is emitted before
        // Refresh returns.
        ShowReview(folder_, {});
        return;
    }
    reviewer_->Review(folder_);
    // Not restarted while running, so for back-to-back refreshes the delay counts from the first
    // of them.
    if (!busyTimer_->isActive() && !checking_->isVisible())
        busyTimer_->start();
}

void ProblemsPanel::ShowReview(const QString& folder, const ProjectReview& review)
{
    // A check of a project the panel no longer shows.
    if (folder != folder_)
        return;
    // The label goes only once the reviewer reports no work left.
    if (!reviewer_->IsBusy()) {
        busyTimer_->stop();
        checking_->hide();
    }
    const Finding* current = model_->FindingAt(list_->currentIndex().row());
    // Copied by value, since the model's findings are replaced next.
    const std::optional<Finding> kept = current ? std::optional<Finding>(*current) : std::nullopt;

    model_->SetFindings(review.Check);
    lastCheck_ = review.Check;
    statuses_ = review.Statuses;
    checkShown_ = true;
    summary_->setText(folder_.isEmpty() ? QStringLiteral("No project chosen")
                                        : ProblemsSummary(model_->ErrorCount(), model_->WarningCount()));
    ShowStatuses();
    // The selection follows the same finding to its new row; a finding the check no longer reports
    // leaves the selection as the view has it.
    if (kept) {
        const int row = model_->RowOf(*kept);
        if (row >= 0)
            list_->setCurrentIndex(model_->index(row, ProblemsModel::PlaceColumn));
    }
    Q_EMIT Refreshed();
    // exchange clears the pending step, so it is replayed only once: F8 pressed during the first
    // check leaves 1 here, and the step then selects the first row.
    if (const int step = std::exchange(stepAfterCheck_, 0))
        SelectFindingBy(step);
}

void ProblemsPanel::ShowStatuses()
{
    // Only four lines exist, so any statuses beyond the fourth are not shown.
    for (std::size_t i = 0; i < statusNames_.size(); ++i) {
        // Empty lines without a project keep the panel's height.
        if (static_cast<qsizetype>(i) >= statuses_.size()) {
            statusNames_[i]->clear();
            statusTexts_[i]->clear();
            continue;
        }
        const DocumentStatus& status = statuses_[static_cast<qsizetype>(i)];
        statusNames_[i]->setText(status.Document);
        ElideStatus(i);
        QPalette palette = statusTexts_[i]->palette();
        palette.setColor(QPalette::WindowText, ToneColour(status.Tone));
        statusTexts_[i]->setPalette(palette);
    }
}

// A hidden label has no width to cut to, so it gets the whole text and no tooltip; showEvent and
// resizeEvent cut it again. The tooltip holds the whole text only when the shown text was cut.
void ProblemsPanel::ElideStatus(std::size_t line)
{
    const QString& text = statuses_.at(static_cast<qsizetype>(line)).Text;
    QLabel* label = statusTexts_[line];
    const QString shown = label->fontMetrics().elidedText(text, Qt::ElideRight, label->width());
    label->setText(label->isVisible() ? shown : text);
    label->setToolTip(label->isVisible() && shown != text ? text : QString());
}

void ProblemsPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The loop stops at whichever is shorter, the four lines or the statuses.
    for (std::size_t i = 0; i < statusTexts_.size() && static_cast<qsizetype>(i) < statuses_.size(); ++i)
        ElideStatus(i);
}

void ProblemsPanel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    for (std::size_t i = 0; i < statusTexts_.size() && static_cast<qsizetype>(i) < statuses_.size(); ++i)
        ElideStatus(i);
}

void ProblemsPanel::WatchProjectFiles()
{
    // Every watch is dropped first, so a file that was replaced by a rename is watched again
    // below.
    if (!watcher_->files().isEmpty())
        watcher_->removePaths(watcher_->files());
    if (!watcher_->directories().isEmpty())
        watcher_->removePaths(watcher_->directories());
    if (folder_.isEmpty())
        return;
    // The folder that holds the project tells when the project folder is
    // deleted, made again or has its rights changed, which ends the watches
    // inside it: the refresh that follows watches them anew. When that folder
    // is gone as well, the nearest one left.
    QString holder = QFileInfo(folder_).absolutePath();
    // Climbs to the nearest folder that exists, stopping at the root: with /a/b/proj and /a/b
    // gone, the holder becomes /a.
    while (!QFileInfo(holder).isDir() && !QDir(holder).isRoot())
        holder = QFileInfo(holder).absolutePath();
    QStringList watched;
    const ProjectPaths paths(folder_);
    for (const QString& path :
         {holder, paths.Folder, paths.GeneralParameters, paths.Variables, paths.Pdo, paths.BinFolder, paths.Bank}) {
        // A watch on what cannot be read fails (with a warning); the watch of
        // its folder tells when it can be read again.
        const QFileInfo info(path);
        if (info.exists() && info.isReadable())
            watched << path;
    }
    // addPaths is called only when there is something to watch.
    if (!watched.isEmpty())
        watcher_->addPaths(watched);
}

void ProblemsPanel::SetExpanded(bool expanded)
{
    // An unchanged state returns early, so ExpandedChanged is emitted only on a real change.
    if (expanded == expanded_)
        return;
    expanded_ = expanded;
    details_->setVisible(expanded);
    toggle_->setText(expanded ? QStringLiteral("Hide problems") : QStringLiteral("Show problems"));
    // Lets the panel shrink to its header when the details are hidden.
    adjustSize();
    Q_EMIT ExpandedChanged(expanded);
}

void ProblemsPanel::SelectNextFinding()
{
    SelectFindingBy(1);
}

void ProblemsPanel::SelectPreviousFinding()
{
    SelectFindingBy(-1);
}

void ProblemsPanel::SelectFindingBy(int step)
{
    // F8 straight after start-up finds the project's problems listed once
    // its first check ends.
    if (refreshAfterPaint_)
        Refresh();
    const int rows = model_->rowCount();
    // Without rows, a step waits for the running check; with none running, there is nothing to
    // select.
    if (rows == 0) {
        if (reviewer_->IsBusy())
            stepAfterCheck_ = step;
        return;
    }
    SetExpanded(true);
    // Without a current row, forward starts at -1 and backward at rows, so the first step lands on
    // the first or the last row.
    const int current = list_->currentIndex().isValid() ? list_->currentIndex().row() : (step > 0 ? -1 : rows);
    // The second modulo keeps the result non-negative: with 3 rows, current 0 and step -1, (-1 % 3
    // + 3) % 3 = 2.
    const int row = ((current + step) % rows + rows) % rows;
    list_->setCurrentIndex(model_->index(row, ProblemsModel::PlaceColumn));
    list_->setFocus(Qt::ShortcutFocusReason);
}

void ProblemsPanel::ActivateCurrent()
{
    // FindingAt gives nullptr for row -1, so nothing is emitted when no row is current.
    if (const Finding* finding = model_->FindingAt(list_->currentIndex().row()))
        Q_EMIT FindingActivated(*finding);
}

bool ProblemsPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == list_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Only a bare Return or Enter counts; the keypad flag is ignored so the keypad Enter
        // counts too. The key is consumed, and other keys go on to the view.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            ActivateCurrent();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace trellim
