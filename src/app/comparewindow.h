#pragma once

#include "check/projectdiff.h"
#include "documents/finding.h"

#include <QWidget>

class QLabel;
class QTreeWidget;
class QTreeWidgetItem;

namespace trellim {

// "Compare with...": the changes from another project folder (the older
// side) to the open project, in a tree of documents and their changes, and
// how the two images differ. Double-click or Enter on a change asks for its
// place in the open project.
class CompareWindow : public QWidget {
    Q_OBJECT

public:
    explicit CompareWindow(QWidget* parent = nullptr);

    // Compares otherFolder (older) with projectFolder (the open project) and shows the result.
    void Compare(const QString& otherFolder, const QString& projectFolder);
    // The same two folders again, after the documents changed.
    void Refresh();

    const ProjectDiff& Diff() const { return diff_; }
    QTreeWidget* Tree() const { return tree_; }
    QLabel* ImageLine() const { return imageLine_; }
    const QString& OtherFolder() const { return otherFolder_; }
    const QString& ProjectFolder() const { return projectFolder_; }

Q_SIGNALS:
    // The user asked to edit a change: its place in the open project.
    void PlaceActivated(const trellim::Finding& finding);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Fill();
    void Activate(QTreeWidgetItem* item);

    QTreeWidget* tree_ = nullptr;
    QLabel* heading_ = nullptr;
    QLabel* imageLine_ = nullptr;
    QString otherFolder_;
    QString projectFolder_;
    ProjectDiff diff_;
};

} // namespace trellim
