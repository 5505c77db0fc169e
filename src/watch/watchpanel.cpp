#include "watch/watchpanel.h"

#include "probe/registerwatch.h"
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
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

namespace trellim {

namespace {

constexpr int kRowHeight = 20;
constexpr int kVisibleRows = 6;

QString RowsText(qsizetype count)
{
    return count == 1 ? QStringLiteral("1 row") : QStringLiteral("%1 rows").arg(count);
}

} // namespace

WatchPanel::WatchPanel(QWidget* dialog, PlanSource planSource, std::function<QString()> generalParametersPath)
    : QWidget(dialog),
      toggle_(new QPushButton(QStringLiteral("Watch"), dialog)),
      watch_(new RegisterWatch(this)),
      model_(new WatchTableModel(this)),
      table_(new QTableView(this)),
      interval_(new QSpinBox(this)),
      hex_(new QCheckBox(QStringLiteral("Hex"), this)),
      plot_(new QPushButton(QStringLiteral("Plot"), this)),
      summary_(new QLabel(this)),
      planSource_(std::move(planSource)),
      generalParametersPath_(std::move(generalParametersPath))
{
    setObjectName(QStringLiteral("WatchPanel"));
    toggle_->setObjectName(QStringLiteral("Watch"));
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
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->horizontalHeader()->setHighlightSections(false);
    table_->setFixedHeight(table_->horizontalHeader()->sizeHint().height() + kVisibleRows * kRowHeight
                           + 2 * table_->frameWidth());

    interval_->setObjectName(QStringLiteral("WatchInterval"));
    interval_->setRange(WatchMinimumIntervalMs, 60000);
    interval_->setSingleStep(100);
    interval_->setValue(WatchDefaultIntervalMs);
    interval_->setSuffix(QStringLiteral(" ms"));
    interval_->setToolTip(QStringLiteral("Time from the start of one round of reads to the next."));
    hex_->setObjectName(QStringLiteral("WatchHex"));
    plot_->setObjectName(QStringLiteral("WatchPlot"));
    plot_->setAutoDefault(false);
    plot_->setToolTip(QStringLiteral("Plots the selected rows (all when none is selected) over time."));
    summary_->setObjectName(QStringLiteral("WatchSummary"));

    auto* controls = new QHBoxLayout;
    controls->setContentsMargins(0, 0, 0, 0);
    controls->addWidget(new QLabel(QStringLiteral("Every"), this));
    controls->addWidget(interval_);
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
    hide();

    connect(toggle_, &QPushButton::clicked, this, &WatchPanel::ToggleClicked);
    connect(hex_, &QCheckBox::toggled, this, [this](bool hex) {
        model_->SetHex(hex);
        table_->resizeColumnToContents(WatchTableModel::ValueColumn);
    });
    // Once every row has had its first read, the columns fit what they show.
    connect(watch_, &RegisterWatch::RoundStarted, this, [this](int round) {
        if (round == 2)
            FitColumns();
    });
    connect(plot_, &QPushButton::clicked, this, [this] { PlotRows(); });
    connect(table_, &QTableView::doubleClicked, this, [this](const QModelIndex& index) { PlotRows({index.row()}); });
    connect(watch_, &RegisterWatch::RowRead, this, &WatchPanel::RowRead);
    connect(watch_, &RegisterWatch::Finished, this, &WatchPanel::WatchFinished);
    dialog->installEventFilter(this);
}

WatchPanel::~WatchPanel()
{
    watch_->disconnect(this);
    watch_->Stop();
}

bool WatchPanel::IsWatching() const
{
    return watch_->IsRunning();
}

void WatchPanel::Start(const ProbePlan& plan)
{
    Stop();
    Q_EMIT Starting();
    const ProbeConnectionValues connection = ReadProbeConnectionValues(generalParametersPath_());
    if (isHidden()) {
        // The dialog grows by the panel rather than squeezing what it shows.
        QWidget* dialog = window();
        const int height = sizeHint().height();
        show();
        if (dialog->isVisible() && !dialog->isMaximized() && dialog->screen()) {
            // As far as the screen has room, moving up when the bottom would leave it.
            const QRect room = dialog->screen()->availableGeometry();
            const QRect frame = dialog->frameGeometry();
            const int extra = std::min(height, room.height() - frame.height());
            if (extra > 0) {
                dialog->resize(dialog->width(), dialog->height() + extra);
                const int overflow = frame.bottom() + extra - room.bottom();
                if (overflow > 0)
                    dialog->move(frame.left(), std::max(room.top(), frame.top() - overflow));
            }
        }
    }
    if (!connection.Problems.isEmpty()) {
        model_->SetRequests({}, 0);
        summary_->setText(QStringLiteral("Nothing watched: ") + MessageBoxText(connection.Problems.first()));
        summary_->setToolTip(QStringLiteral("Set the value in General Parameter, then watch again."));
        toggle_->setChecked(false);
        return;
    }
    WatchSettings settings;
    settings.Probe.Port = connection.Port.value_or(settings.Probe.Port);
    settings.Probe.TimeoutMs = connection.TimeoutMs.value_or(settings.Probe.TimeoutMs);
    settings.IntervalMs = interval_->value();

    QStringList problems;
    for (const Finding& problem : plan.Problems)
        problems << PlaceText(problem.Place) + QStringLiteral(": ") + problem.Message;
    notWatched_ = problems.isEmpty() ? QString() : QStringLiteral("; %1 not watched").arg(RowsText(problems.size()));
    summary_->setToolTip(problems.join(u'\n'));
    model_->SetRequests(plan.Requests, settings.SilentRetryMs);
    FitColumns();
    if (plan.Requests.isEmpty()) {
        summary_->setText(QStringLiteral("No row to watch") + notWatched_);
        toggle_->setChecked(false);
        return;
    }
    summary_->setText(QStringLiteral("Watching %1%2").arg(RowsText(plan.Requests.size()), notWatched_));
    toggle_->setChecked(true);
    interval_->setEnabled(false);
    watch_->Start(plan.Requests, settings);
}

void WatchPanel::FitColumns()
{
    table_->resizeColumnsToContents();
    // Sizing the last column to its contents ends its stretch until the
    // header is next resized: stretching it again fills the table now.
    QHeaderView* header = table_->horizontalHeader();
    header->setStretchLastSection(false);
    header->setStretchLastSection(true);
}

void WatchPanel::Stop()
{
    watch_->Stop();
}

void WatchPanel::StopEdited(const std::function<bool(const FindingPlace&)>& edited)
{
    const QList<ProbeRequest>& requests = model_->Requests();
    for (int i = 0; i < requests.size(); ++i) {
        if (watch_->IsWatching(i) && edited(requests.at(i).Place)) {
            model_->ShowStopped(i, QStringLiteral("row edited"));
            watch_->StopRow(i);
        }
    }
}

void WatchPanel::PlotRows(QList<int> rows)
{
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
        if (row < 0 || row >= model_->Requests().size())
            continue;
        const ProbeRequest& request = model_->Requests().at(row);
        trend_->Plot(PlaceText(request.Place), request.Quantity, request.Mnemonic);
    }
    trend_->show();
    trend_->raise();
    trend_->activateWindow();
}

bool WatchPanel::eventFilter(QObject* watched, QEvent* event)
{
    // Minimising hides the dialog too, by the window system: the watch goes on.
    // Closing it stops the watch and closes the trend, which would otherwise
    // stay over the main window with the closed dialog's rows.
    if (watched == parent() && event->type() == QEvent::Hide && !event->spontaneous()) {
        Stop();
        if (trend_)
            trend_->close();
    }
    return QWidget::eventFilter(watched, event);
}

void WatchPanel::ToggleClicked(bool down)
{
    if (down)
        Start(planSource_());
    else
        Stop();
}

void WatchPanel::RowRead(int index, const WatchReading& reading)
{
    model_->ShowReading(index, reading);
    if (trend_ && reading.Result.Answered())
        trend_->Add(PlaceText(model_->Requests().at(index).Place), reading.At, reading.Result.Values);
}

void WatchPanel::WatchFinished()
{
    toggle_->setChecked(false);
    interval_->setEnabled(true);
    const int rounds = watch_->Rounds();
    summary_->setText(QStringLiteral("Stopped after %1 round%2%3").arg(rounds).arg(rounds == 1 ? QString() : QStringLiteral("s"), notWatched_));
}

} // namespace trellim
