#pragma once

#include "check/documentstatus.h"
#include "check/projectreview.h"
#include "documents/finding.h"

#include <QWidget>

#include <array>

class QFileSystemWatcher;
class QLabel;
class QPushButton;
class QTableView;
class QTimer;

namespace trellim {

class ProblemsModel;
class ProjectReviewer;

// The main window's view of the current project: a summary line, one status
// line per document and every finding of the project check, errors first.
// The check runs on a worker thread, so the window answers whatever the
// project holds; the panel shows each result as it comes, never one of a
// project it no longer shows. It follows the files: a change to the project
// folder, its documents, its bin folder or the folder that holds it (the
// project folder deleted, made again, made unreadable) refreshes it once the
// burst of changes is over. A double-click or Enter on a finding asks for it
// to be opened; F8 and Shift+F8 step through the findings. The list and the
// status lines can be hidden.
class ProblemsPanel : public QWidget {
    Q_OBJECT

public:
    explicit ProblemsPanel(QWidget* parent = nullptr);
    ~ProblemsPanel() override;

    // Shows the project in folder (none when empty) and checks it at once.
    void SetProjectFolder(const QString& folder);
    // The same once the panel has been painted (or RefreshDelayMs later when
    // it is not): at start-up the window is then drawn without waiting for
    // the check of the project.
    void SetProjectFolderLater(const QString& folder);
    const QString& ProjectFolder() const { return folder_; }

    const ProblemsModel& Model() const { return *model_; }
    const QList<DocumentStatus>& Statuses() const { return statuses_; }
    QTableView* List() const { return list_; }
    bool IsExpanded() const { return expanded_; }
    // A check of the project runs or waits (for a burst of changes to end,
    // or for the running check); Refreshed follows its end.
    bool IsChecking() const;
    // The findings of the last check shown, in the order of the project
    // check; current when no check runs or waits and one has been shown.
    const Findings& LastCheck() const { return lastCheck_; }
    bool HasCurrentCheck() const { return checkShown_ && !IsChecking(); }
    // How long a burst of file changes must be quiet before the refresh.
    static constexpr int RefreshDelayMs = 200;

public Q_SLOTS:
    // Starts a check of the project now, or once the running one ends.
    void Refresh();
    // Checks the project again once RefreshDelayMs pass without another request.
    void ScheduleRefresh();
    void SetExpanded(bool expanded);
    // Selects the next (previous) finding, wrapping round, and gives the list the focus.
    void SelectNextFinding();
    void SelectPreviousFinding();

Q_SIGNALS:
    // The user asked to edit the finding (double-click or Enter).
    void FindingActivated(const trellim::Finding& finding);
    // The findings and statuses of a check are shown (at once for no project).
    void Refreshed();
    void ExpandedChanged(bool expanded);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void BuildLayout();
    void ShowNoCheckYet(const QString& folder);
    void ShowReview(const QString& folder, const ProjectReview& review);
    void ShowStatuses();
    void ElideStatus(std::size_t line);
    void WatchProjectFiles();
    void SelectFindingBy(int step);
    void ActivateCurrent();

    QString folder_;
    ProblemsModel* model_;
    QList<DocumentStatus> statuses_;
    Findings lastCheck_;
    QFileSystemWatcher* watcher_;
    QTimer* refreshTimer_;
    ProjectReviewer* reviewer_;
    QTimer* busyTimer_; // shows "Checking..." for a check that takes a while
    bool expanded_ = true;
    bool severityIconsSet_ = false;
    bool refreshAfterPaint_ = false;
    bool checkShown_ = false; // a check of folder_ is shown
    int stepAfterCheck_ = 0;  // F8 (1) or Shift+F8 (-1) pressed before the first result

    QLabel* summary_ = nullptr;
    QLabel* checking_ = nullptr;
    QPushButton* toggle_ = nullptr;
    QWidget* details_ = nullptr;
    std::array<QLabel*, 4> statusNames_{};
    std::array<QLabel*, 4> statusTexts_{};
    QTableView* list_ = nullptr;
};

} // namespace trellim
