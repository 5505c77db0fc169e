#pragma once

#include "check/documentstatus.h"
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

// The main window's view of the current project: a summary line, one status
// line per document and every finding of the project check, errors first.
// It follows the files: a change to the project folder, its documents or its
// bin folder refreshes it once the burst of changes is over. A double-click
// or Enter on a finding asks for it to be opened; F8 and Shift+F8 step
// through the findings. The list and the status lines can be hidden.
class ProblemsPanel : public QWidget {
    Q_OBJECT

public:
    explicit ProblemsPanel(QWidget* parent = nullptr);
    ~ProblemsPanel() override;

    // Shows the project in folder (none when empty) and refreshes at once.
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
    // How long a burst of file changes must be quiet before the refresh.
    static constexpr int RefreshDelayMs = 200;

public Q_SLOTS:
    // Checks the project again now.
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
    void Refreshed();
    void ExpandedChanged(bool expanded);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildLayout();
    void ShowStatuses();
    void WatchProjectFiles();
    void SelectFindingBy(int step);
    void ActivateCurrent();

    QString folder_;
    ProblemsModel* model_;
    QList<DocumentStatus> statuses_;
    QFileSystemWatcher* watcher_;
    QTimer* refreshTimer_;
    bool expanded_ = true;
    bool severityIconsSet_ = false;
    bool refreshAfterPaint_ = false;

    QLabel* summary_ = nullptr;
    QPushButton* toggle_ = nullptr;
    QWidget* details_ = nullptr;
    std::array<QLabel*, 4> statusNames_{};
    std::array<QLabel*, 4> statusTexts_{};
    QTableView* list_ = nullptr;
};

} // namespace trellim
