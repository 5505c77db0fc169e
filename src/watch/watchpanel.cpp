/*
 * The panel under a dialog that watches rows: the dialog's toggle button starts a RegisterWatch
 * over the plan that planSource_ gives and stops it again, and the table model shows each row's
 * readings and states. Readings come in through RowRead, which updates the model, arms the
 * progress timer for the summary and, while a trend window exists, hands answers and failed reads
 * that are not repeats to it. The summary and the state column's width are kept in step by
 * ShowProgress and FitState. A non-spontaneous hide of the dialog runs Reset, which stops the
 * watch, closes the trend window and gives back the height the dialog grew by when the panel first
 * showed.
 */
#include "watch/watchpanel.h"

#include "probe/registerwatch.h"
#include "watch/elidinglabel.h"
#include "watch/intervalbox.h"
#include "watch/trendwindow.h"
#include "watch/watchtablemodel.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

namespace trellim {

namespace {

// Used both as each row's section size and to work out the table's fixed height.
constexpr int kRowHeight = 20;
constexpr int kVisibleRows = 6;
// The most a column of names or values takes, in average characters: a
// longer text is cut short, whole in its tooltip.
constexpr int kWidestColumnChars = 28;
// Delay of the single-shot progress timer: all readings that come within it lead to one summary
// update.
constexpr int kProgressMs = 100;

// Singular only for exactly one, so 0 gives "0 rows".
QString RowsText(qsizetype count)
{
    return count == 1 ? QStringLiteral("1 row") : QStringLiteral("%1 rows").arg(count);
}

} // namespace

// The toggle button is a child of the dialog, not of the panel, so hiding the panel leaves it on
// screen.
WatchPanel::WatchPanel(QWidget* dialog, PlanSource planSource, std::function<QString()> generalParametersPath)
    : QWidget(dialog),
      toggle_(new QPushButton(QStringLiteral("Watch"), dialog)),
      watch_(new RegisterWatch(this)),
      model_(new WatchTableModel(this)),
      table_(new QTableView(this)),
      interval_(new IntervalBox(this)),
      pipeline_(new QSpinBox(this)),
      hex_(new QCheckBox(QStringLiteral("Hex"), this)),
      plot_(new QPushButton(QStringLiteral("Plot"), this)),
      summary_(new ElidingLabel(this)),
      progress_(new QTimer(this)),
      planSource_(std::move(planSource)),
      generalParametersPath_(std::move(generalParametersPath))
{
    setObjectName(QStringLiteral("WatchPanel"));
    toggle_->setObjectName(QStringLiteral("Watch"));
    // Its checked state follows the watch: Start checks it, a failed start and WatchFinished
    // uncheck it.
    toggle_->setCheckable(true);
    toggle_->setAutoDefault(false);
    toggle_->setToolTip(QStringLiteral("Reads the selected rows (every filled row when one cell is selected) again "
                                       "and again and shows their values below. Nothing is written to the devices "
                                       "or the document; editing a row stops watching it."));

    table_->setObjectName(QStringLiteral("WatchTable"));
    table_->setModel(model_);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setWordWrap(false);
    table_->verticalHeader()->hide();
    table_->verticalHeader()->setDefaultSectionSize(kRowHeight);
    QHeaderView* header = table_->horizontalHeader();
    header->setHighlightSections(false);
    // The state takes the room left; the time of the last answer has a
    // width of its own.
    header->setStretchLastSection(false);
    header->setSectionResizeMode(WatchTableModel::StateColumn, QHeaderView::Stretch);
    header->setSectionResizeMode(WatchTableModel::LastAnswerColumn, QHeaderView::Fixed);
    // The widest of a sample time and the header title, plus three header margins and 4 pixels, so
    // the time is never cut short.
    table_->setColumnWidth(WatchTableModel::LastAnswerColumn,
                           std::max(fontMetrics().horizontalAdvance(QStringLiteral("00:00:00.000")),
                                    header->fontMetrics().horizontalAdvance(QStringLiteral("Last answer")))
                               + 3 * style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header) + 4);
    // Header plus kVisibleRows rows of kRowHeight plus the frame on both sides: with a 24 pixel
    // header and a 1 pixel frame, 24 + 120 + 2 = 146 pixels.
    table_->setFixedHeight(table_->horizontalHeader()->sizeHint().height() + kVisibleRows * kRowHeight
                           + 2 * table_->frameWidth());

    interval_->setObjectName(QStringLiteral("WatchInterval"));
    interval_->setRange(WatchMinimumIntervalMs, 60000);
    interval_->setSingleStep(100);
    interval_->setValue(WatchDefaultIntervalMs);
    interval_->setSuffix(QStringLiteral(" ms"));
    // The bounds in the tooltip are read back from the box, so they follow setRange.
    interval_->setToolTip(QStringLiteral("Time from the start of one round of reads to the next, %1 to %2 ms.")
                              .arg(interval_->minimum())
                              .arg(interval_->maximum()));
    pipeline_->setObjectName(QStringLiteral("WatchPipeline"));
    pipeline_->setRange(1, ProbeMaxPipeline);
    pipeline_->setValue(1);
    pipeline_->setToolTip(QStringLiteral("Requests in flight at once on each device's connection, 1 to %1. A "
                                         "device that drops or mixes them up is read one request at a time.")
                              .arg(ProbeMaxPipeline));
    hex_->setObjectName(QStringLiteral("WatchHex"));
    plot_->setObjectName(QStringLiteral("WatchPlot"));
    plot_->setAutoDefault(false);
    plot_->setToolTip(QStringLiteral("Plots the selected rows (all when none is selected) over time."));
    summary_->setObjectName(QStringLiteral("WatchSummary"));
    progress_->setSingleShot(true);
    progress_->setInterval(kProgressMs);

    auto* controls = new QHBoxLayout;
    controls->setContentsMargins(0, 0, 0, 0);
    controls->addWidget(new QLabel(QStringLiteral("Every"), this));
    controls->addWidget(interval_);
    controls->addWidget(new QLabel(QStringLiteral("In flight"), this));
    controls->addWidget(pipeline_);
    controls->addWidget(hex_);
    controls->addWidget(plot_);
    controls->addWidget(summary_, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->setSpacing(4);
    layout->addLayout(controls);
    layout->addWidget(table_);
    // The panel takes its own height; the dialog's grid keeps the rest.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Hidden until Start shows it through ShowInDialog.
    hide();

    connect(toggle_, &QPushButton::clicked, this, &WatchPanel::ToggleClicked);
    // Hex text has another width than decimal, so the columns are fitted again.
    connect(hex_, &QCheckBox::toggled, this, [this](bool hex) {
        model_->SetHex(hex);
        FitColumns();
    });
    connect(interval_, &QSpinBox::editingFinished, this, &WatchPanel::IntervalEdited);
    connect(progress_, &QTimer::timeout, this, &WatchPanel::ShowProgress);
    // Once every row has had its first read, the columns fit what they show.
    connect(watch_, &RegisterWatch::RoundStarted, this, [this](int round) {
        if (round == 2)
            FitColumns();
    });
    connect(plot_, &QPushButton::clicked, this, [this] { PlotRows(); });
    connect(table_, &QTableView::doubleClicked, this, [this](const QModelIndex& index) { PlotRows({index.row()}); });
    connect(watch_, &RegisterWatch::RowRead, this, &WatchPanel::RowRead);
    // Devices that fell back to one request at a time are named in the summary; the list is
    // cleared at each Start.
    connect(watch_, &RegisterWatch::PipelineFellBack, this, [this](const QString& device) {
        oneAtATime_ << device;
        ShowProgress();
    });
    connect(watch_, &RegisterWatch::Finished, this, &WatchPanel::WatchFinished);
    // Watches the dialog for its hide, handled in eventFilter.
    dialog->installEventFilter(this);
}

WatchPanel::~WatchPanel()
{
    // Disconnecting first keeps anything the watch emits while stopping from reaching this panel
    // as it is destroyed.
    watch_->disconnect(this);
    watch_->Stop();
}

QSpinBox* WatchPanel::Interval() const
{
    return interval_;
}

bool WatchPanel::IsWatching() const
{
    return watch_->IsRunning();
}

void WatchPanel::RefreshFormats()
{
    // Formats are asked for only when a format source is set and there are requests; otherwise the
    // model gets an empty list.
    model_->SetFormats(formatSource_ && !model_->Requests().isEmpty() ? formatSource_(model_->Requests())
                                                                      : QList<std::optional<ValueFormat>>());
}

void WatchPanel::Start(const ProbePlan& plan)
{
    // A running watch ends before the new one, and Starting is emitted before the connection
    // values are read.
    Stop();
    Q_EMIT Starting();
    // A number still being typed counts.
    interval_->interpretText();
    const ProbeConnectionValues connection = ReadProbeConnectionValues(generalParametersPath_());
    ShowInDialog();
    // A problem with the connection values leaves an empty table, the first problem in the
    // summary, and the toggle unchecked.
    if (!connection.Problems.isEmpty()) {
        model_->SetRequests({}, 0);
        summary_->setText(QStringLiteral("Nothing watched: ") + MessageBoxText(connection.Problems.first()));
        summary_->setToolTip(QStringLiteral("Set the value in General Parameter, then watch again."));
        toggle_->setChecked(false);
        return;
    }
    WatchSettings settings;
    // Port and timeout fall back to the defaults of WatchSettings when general parameters give
    // none.
    settings.Probe.Port = connection.Port.value_or(settings.Probe.Port);
    settings.Probe.TimeoutMs = connection.TimeoutMs.value_or(settings.Probe.TimeoutMs);
    settings.IntervalMs = interval_->value();
    pipeline_->interpretText();
    settings.Probe.Pipeline = pipeline_->value();
    oneAtATime_.clear();

    QStringList problems;
    for (const Finding& problem : plan.Problems)
        problems << PlaceText(problem.Place) + QStringLiteral(": ") + problem.Message;
    // Appended to every later summary: three problems give "; 3 rows not watched".
    notWatched_ = problems.isEmpty() ? QString() : QStringLiteral("; %1 not watched").arg(RowsText(problems.size()));
    // The interval note heads the tooltip but is not counted among the rows not watched.
    if (!intervalNote_.isEmpty())
        problems.prepend(intervalNote_);
    summary_->setToolTip(problems.join(u'\n'));
    model_->SetRequests(plan.Requests, settings.SilentRetryMs);
    RefreshFormats();
    FitColumns();
    if (plan.Requests.isEmpty()) {
        summary_->setText(QStringLiteral("No row to watch") + notWatched_);
        toggle_->setChecked(false);
        return;
    }
    toggle_->setChecked(true);
    // Interval and pipeline cannot change while watching; WatchFinished enables them again.
    interval_->setEnabled(false);
    pipeline_->setEnabled(false);
    watch_->Start(plan.Requests, settings);
    ShowProgress();
}

void WatchPanel::ShowInDialog()
{
    // Only the panel's first showing grows the dialog; grownBy_ keeps the amount so Reset can
    // shrink it back.
    if (!isHidden())
        return;
    QWidget* dialog = window();
    show();
    if (!dialog->isVisible() || dialog->isMaximized() || !dialog->screen())
        return;
    // The dialog keeps its place and width; what it can spare of its height
    // (the grid shrinks) goes first, and it grows downwards by the rest, as
    // far as the screen has room.
    const int shortfall = dialog->minimumSizeHint().height() - dialog->height();
    if (shortfall <= 0)
        return;
    const QRect room = dialog->screen()->availableGeometry();
    const QRect frame = dialog->frameGeometry();
    const int extra = std::min(shortfall, room.height() - frame.height());
    if (extra <= 0)
        return;
    grownBy_ = extra;
    dialog->resize(dialog->width(), dialog->height() + extra);
    const int overflow = frame.bottom() + extra - room.bottom();
    if (overflow > 0)
        dialog->move(frame.left(), std::max(room.top(), frame.top() - overflow));
}

void WatchPanel::FitColumns()
{
    // The state column is left out here; FitState gives it what the others leave.
    const int widest = fontMetrics().averageCharWidth() * kWidestColumnChars;
    for (const int column : {WatchTableModel::RowColumn, WatchTableModel::MnemonicColumn, WatchTableModel::DeviceColumn,
                             WatchTableModel::ValueColumn}) {
        table_->resizeColumnToContents(column);
        if (table_->columnWidth(column) > widest)
            table_->setColumnWidth(column, widest);
    }
    FitState();
}

void WatchPanel::FitState()
{
    // The state takes what the other columns leave; when that is too little
    // for the longest state, the value and then the mnemonic give way, down
    // to a few characters each.
    const QFontMetrics metrics = table_->fontMetrics();
    int need = 0;
    for (int row = 0; row < model_->rowCount(); ++row)
        need = std::max(need, metrics.horizontalAdvance(model_->StateText(row)));
    // The longest state text plus the focus frame margin on both sides and 8 pixels.
    need += 2 * style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table_) + 8;
    int others = 0;
    for (int column = 0; column < WatchTableModel::ColumnCount; ++column) {
        if (column != WatchTableModel::StateColumn)
            others += table_->columnWidth(column);
    }
    // What the state column lacks. Example: need 300, viewport 800, others 600 gives 100; a value
    // column of 150 with a least of 56 shrinks to 56, leaving 6, which a mnemonic column of 120
    // gives up by shrinking to 114.
    int missing = need - (table_->viewport()->width() - others);
    const int least = metrics.averageCharWidth() * 8;
    for (const int column : {WatchTableModel::ValueColumn, WatchTableModel::MnemonicColumn}) {
        if (missing <= 0)
            break;
        const int width = table_->columnWidth(column);
        const int narrower = std::max(least, width - missing);
        if (narrower < width) {
            table_->setColumnWidth(column, narrower);
            missing -= width - narrower;
        }
    }
}

void WatchPanel::Stop()
{
    watch_->Stop();
}

void WatchPanel::Reset()
{
    Stop();
    // The window is closed and deleted later, and trend_ is cleared, so the next PlotRows makes a
    // new one.
    if (trend_) {
        trend_->close();
        trend_->deleteLater();
        trend_ = nullptr;
    }
    progress_->stop();
    model_->SetRequests({}, 0);
    notWatched_.clear();
    summary_->clear();
    summary_->setToolTip(QString());
    // Only a shown panel is hidden and the dialog shrunk by grownBy_, never below its minimum size
    // hint.
    if (isHidden())
        return;
    hide();
    if (grownBy_ > 0) {
        QWidget* dialog = window();
        dialog->resize(dialog->width(), std::max(dialog->height() - grownBy_, dialog->minimumSizeHint().height()));
        grownBy_ = 0;
    }
}

void WatchPanel::FollowHexBox(QCheckBox* box)
{
    // A null box or the panel's own is ignored; otherwise the panel's box is deleted, its
    // connection going with it, and the model takes the new box's state.
    if (!box || box == hex_)
        return;
    delete hex_;
    hex_ = box;
    model_->SetHex(box->isChecked());
    connect(box, &QCheckBox::toggled, this, [this](bool hex) {
        model_->SetHex(hex);
        FitColumns();
    });
}

void WatchPanel::StopEdited(const std::function<bool(const FindingPlace&)>& edited)
{
    const QList<ProbeRequest>& requests = model_->Requests();
    for (int i = 0; i < requests.size(); ++i) {
        // Only rows still being watched whose place the predicate names are stopped; the summary
        // is rebuilt at once while the watch runs.
        if (watch_->IsWatching(i) && edited(requests.at(i).Place)) {
            model_->ShowStopped(i, QStringLiteral("row edited"));
            watch_->StopRow(i);
        }
    }
    if (watch_->IsRunning())
        ShowProgress();
}

void WatchPanel::PlotRows(QList<int> rows)
{
    // Rows as given, else the selected ones (the set merges cells of one row and sorts them), else
    // every row.
    if (rows.isEmpty()) {
        std::set<int> selected;
        for (const QModelIndex& index : table_->selectionModel()->selectedIndexes())
            selected.insert(index.row());
        rows = QList<int>(selected.begin(), selected.end());
    }
    if (rows.isEmpty()) {
        for (int row = 0; row < model_->rowCount(); ++row)
            rows << row;
    }
    if (rows.isEmpty())
        return;
    if (!trend_)
        trend_ = new TrendWindow(this);
    for (int row : rows) {
        // Indexes outside the model's requests are skipped.
        if (row < 0 || row >= model_->Requests().size())
            continue;
        const ProbeRequest& request = model_->Requests().at(row);
        // Rows are keyed by PlaceText of their place, the same key RowRead passes to the trend.
        trend_->Plot(PlaceText(request.Place), request.Quantity, request.Mnemonic, model_->Format(row));
    }
    trend_->show();
    trend_->raise();
    trend_->activateWindow();
}

bool WatchPanel::eventFilter(QObject* watched, QEvent* event)
{
    // Minimising hides the dialog too, by the window system: the watch goes on.
    // Closing it ends the watch and clears the panel, so that the dialog opens
    // again as it was; the trend, which would otherwise stay over the main
    // window with the closed dialog's rows, goes with it.
    if (watched == parent() && event->type() == QEvent::Hide && !event->spontaneous())
        Reset();
    return QWidget::eventFilter(watched, event);
}

void WatchPanel::ToggleClicked(bool down)
{
    // Each start takes a new plan from the plan source.
    if (down)
        Start(planSource_());
    else
        Stop();
}

void WatchPanel::RowRead(int index, const WatchReading& reading)
{
    model_->ShowReading(index, reading);
    // The timer is started only when idle, so a burst of readings leads to one ShowProgress
    // kProgressMs later.
    if (!progress_->isActive())
        progress_->start();
    // Repeated readings are not given to the trend window.
    if (!trend_ || reading.Repeated)
        return;
    const QString row = PlaceText(model_->Requests().at(index).Place);
    if (reading.Result.Answered())
        trend_->Add(row, reading.At, reading.Result.Values);
    else
        trend_->AddFailure(row, reading.At, reading.Result);
}

void WatchPanel::ShowProgress()
{
    // Stopping first means a direct call also cancels the update a reading had already armed.
    progress_->stop();
    if (!watch_->IsRunning())
        return;
    int answering = 0;
    int failing = 0;
    int stopped = 0;
    const int rows = model_->rowCount();
    for (int row = 0; row < rows; ++row) {
        switch (model_->RowHealth(row)) {
        case WatchTableModel::Health::Answering:
            ++answering;
            break;
        case WatchTableModel::Health::Failing:
            ++failing;
            break;
        case WatchTableModel::Health::Stopped:
            ++stopped;
            break;
        case WatchTableModel::Health::Waiting:
            break;
        }
    }
    // Waiting rows count as watched but neither answering nor failing. Example: 5 rows, 1 stopped,
    // 3 answering, none failing gives "Watching 4 rows every 500 ms: 3 answering, 0 not; 1 row
    // stopped".
    QString text =
        QStringLiteral("Watching %1 every %2 ms").arg(RowsText(rows - stopped)).arg(watch_->Settings().IntervalMs);
    if (answering + failing > 0)
        text += QStringLiteral(": %1 answering, %2 not").arg(answering).arg(failing);
    if (const int requests = watch_->RequestsPerRound(); requests > 0)
        text += requests == 1 ? QStringLiteral("; 1 request a round")
                              : QStringLiteral("; %1 requests a round").arg(requests);
    if (!oneAtATime_.isEmpty())
        text += QStringLiteral("; one request at a time for %1").arg(oneAtATime_.join(QStringLiteral(", ")));
    if (stopped > 0)
        text += QStringLiteral("; %1 stopped").arg(RowsText(stopped));
    text += notWatched_;
    // FitState, which walks every row, runs only when the text has changed.
    if (summary_->text() != text) {
        summary_->setText(text);
        // The counts changed, and with them states: they may be longer now.
        FitState();
    }
}

void WatchPanel::IntervalEdited()
{
    // A value from Replaced means the typed number was outside the range and the box used another;
    // the note then says which bound was used, otherwise it is cleared.
    const std::optional<qlonglong> typed = interval_->Replaced();
    if (!typed) {
        intervalNote_.clear();
        return;
    }
    const int used = interval_->value();
    intervalNote_ =
        *typed < used
            ? QStringLiteral("%1 ms is shorter than the shortest interval: every %2 ms is used").arg(*typed).arg(used)
            : QStringLiteral("%1 ms is longer than the longest interval: every %2 ms is used").arg(*typed).arg(used);
    // While idle the note is shown at once; Start later puts it at the head of the tooltip.
    if (!watch_->IsRunning()) {
        summary_->setText(intervalNote_);
        summary_->setToolTip(QString());
    }
}

void WatchPanel::WatchFinished()
{
    progress_->stop();
    toggle_->setChecked(false);
    interval_->setEnabled(true);
    pipeline_->setEnabled(true);
    model_->SetEnded();
    const int rounds = watch_->Rounds();
    // One round gives "Stopped after 1 round"; three with two rows not watched give "Stopped after
    // 3 rounds; 2 rows not watched".
    summary_->setText(QStringLiteral("Stopped after %1 round%2%3")
                          .arg(rounds)
                          .arg(rounds == 1 ? QString() : QStringLiteral("s"), notWatched_));
}

} // namespace trellim
