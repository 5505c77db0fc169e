/*
 * Shows how another project folder differs from the open project, and turns a chosen change into a
 * place to edit. Compare stores the two folders and calls Refresh. Refresh computes diff_ with
 * CompareProjects, and Fill rebuilds the whole tree from it: one bold item per document, in a
 * fixed order, holding the notes, then the changes, then the row-order text. Only change items
 * carry their index into diff_.Changes. Activate reads that index back on a double-click, or on
 * Return or Enter caught by eventFilter, and emits PlaceActivated. Refresh does nothing until
 * Compare has given a project folder.
 */
#include "comparewindow.h"

#include "documents/documentnames.h"
#include "documents/valueformats.h"
#include "gui/guardedaction.h"

#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace trellim {

namespace {

// The index of a change in ProjectDiff::Changes, on the items that show one.
constexpr int kChangeRole = Qt::UserRole + 1;

QString FolderShown(const QString& folder)
{
    return QDir::toNativeSeparators(folder);
}

// For example, Counted(1, "change", "changes") gives "1 change", and a count of 0 or 3 takes the
// plural form.
QString Counted(qsizetype count, const QString& one, const QString& many)
{
    return QStringLiteral("%1 %2").arg(count).arg(count == 1 ? one : many);
}

} // namespace

CompareWindow::CompareWindow(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("CompareWindow"));
    setWindowTitle(QStringLiteral("Compare"));

    heading_ = new QLabel(this);
    heading_->setObjectName(QStringLiteral("CompareHeading"));
    heading_->setWordWrap(true);
    heading_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    tree_ = new QTreeWidget(this);
    tree_->setObjectName(QStringLiteral("ChangeTree"));
    tree_->setAccessibleName(QStringLiteral("Changes"));
    tree_->setHeaderHidden(true);
    tree_->setColumnCount(1);
    tree_->setUniformRowHeights(true);
    tree_->setTextElideMode(Qt::ElideMiddle);
    tree_->setToolTip(QStringLiteral("Double-click or Enter opens the dialog at the change in the open project"));
    // The filter catches Return and Enter on the tree, so a key can activate the current change as
    // a double-click does.
    tree_->installEventFilter(this);
    connect(tree_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) { Activate(item); });

    imageLine_ = new QLabel(this);
    imageLine_->setObjectName(QStringLiteral("ImageLine"));
    imageLine_->setWordWrap(true);
    imageLine_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* refresh = new QPushButton(QStringLiteral("Refresh"), this);
    refresh->setObjectName(QStringLiteral("RefreshButton"));
    refresh->setToolTip(QStringLiteral("Compare the two folders again (F5)"));
    refresh->setAutoDefault(false);
    OnClicked(refresh, [this] { Refresh(); });
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("CloseButton"));
    close->setAutoDefault(false);
    OnClicked(close, [this] { this->close(); });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(refresh);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading_);
    layout->addWidget(tree_, 1);
    layout->addWidget(imageLine_);
    layout->addLayout(buttons);

    // Refresh and Close are the platform's standard keys, and Escape is added so the window also
    // closes the way a dialog does.
    connect(new QShortcut(QKeySequence::Refresh, this), &QShortcut::activated, this, [this] { Refresh(); });
    connect(new QShortcut(QKeySequence::Close, this), &QShortcut::activated, this, &QWidget::close);
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this, &QWidget::close);

    resize(760, 480);
}

void CompareWindow::Compare(const QString& otherFolder, const QString& projectFolder)
{
    otherFolder_ = otherFolder;
    projectFolder_ = projectFolder;
    Refresh();
}

void CompareWindow::Refresh()
{
    // Before any Compare the project folder is empty, so there is nothing to compare.
    if (projectFolder_.isEmpty())
        return;
    // The texts name the sides by their folders' names; the heading gives the whole paths.
    QString oldName = QDir(otherFolder_).dirName();
    QString newName = QDir(projectFolder_).dirName();
    // With both folders named alike, for example two copies of one project, the folder names would
    // not tell the sides apart in the change texts, so fixed labels are used instead.
    if (oldName == newName) {
        oldName = QStringLiteral("the other project");
        newName = QStringLiteral("the open project");
    }
    diff_ = CompareProjects(otherFolder_, projectFolder_, oldName, newName);
    Fill();
}

void CompareWindow::Fill()
{
    // The title names the open project by its folder name only, but the other side by its whole
    // path.
    setWindowTitle(QStringLiteral("Compare %1 with %2").arg(QDir(projectFolder_).dirName(), FolderShown(otherFolder_)));
    heading_->setText(QStringLiteral("Changes from %1 to the open project %2:")
                          .arg(FolderShown(otherFolder_), FolderShown(projectFolder_)));

    // The tree is rebuilt from nothing each time, so the selection is lost and is set again to the
    // first item below.
    tree_->clear();
    QFont bold = tree_->font();
    bold.setBold(true);
    QFont italic = tree_->font();
    italic.setItalic(true);
    // A document with no change, no note and no row-order text gets no item at all.
    for (const QString& document : {GeneralParametersFileName, VariablesFileName, PdoFileName, ValueFormatsFileName}) {
        const QList<DocumentNote> notes = diff_.NotesOf(document);
        // Row-order text is asked for only for the variables document.
        const QString order = document == VariablesFileName ? diff_.RowOrderText() : QString();
        QList<qsizetype> changes;
        // Indexes are collected rather than copies of the changes, so each item can point back
        // into diff_.Changes. Refresh replaces the diff and the tree together, which keeps the
        // stored indexes matching.
        for (qsizetype i = 0; i < diff_.Changes.size(); ++i) {
            if (diff_.Changes.at(i).Place.Document == document)
                changes << i;
        }
        if (changes.isEmpty() && notes.isEmpty() && order.isEmpty())
            continue;
        auto* top = new QTreeWidgetItem(tree_);
        // The item reads, for example, "name (2 changes)", and just the document name when it only
        // has notes or row-order text.
        top->setText(0, changes.isEmpty()
                            ? document
                            : QStringLiteral("%1 (%2)").arg(document, Counted(changes.size(), QStringLiteral("change"),
                                                                              QStringLiteral("changes"))));
        top->setFont(0, bold);
        for (const DocumentNote& note : notes) {
            auto* item = new QTreeWidgetItem(top, {note.Text});
            item->setFont(0, italic);
            item->setToolTip(0, note.Text);
        }
        for (const qsizetype i : changes) {
            const ProjectChange& change = diff_.Changes.at(i);
            auto* item = new QTreeWidgetItem(top, {ChangeText(change)});
            // Only change items carry this role. Headers, notes and the row-order line have none,
            // so activating them does nothing.
            item->setData(0, kChangeRole, static_cast<int>(i));
            item->setToolTip(0, ChangeText(change));
        }
        if (!order.isEmpty()) {
            auto* item = new QTreeWidgetItem(top, {order});
            item->setFont(0, italic);
        }
    }
    // An empty tree gets one line. Equal() picks whether the whole projects match or only the
    // listed documents do, with the image line below still saying how the images compare.
    if (tree_->topLevelItemCount() == 0) {
        auto* same = new QTreeWidgetItem(tree_, {diff_.Equal() ? QStringLiteral("The two projects are the same.")
                                                               : QStringLiteral("The documents are the same.")});
        // Enabled without the selectable flag, so the line cannot be chosen as a change.
        same->setFlags(Qt::ItemIsEnabled);
    }
    tree_->expandAll();
    // A top-level item always exists at this point, as the step above guarantees one.
    tree_->setCurrentItem(tree_->topLevelItem(0));
    imageLine_->setText(QStringLiteral("Image: ") + ImageText(diff_));
}

void CompareWindow::Activate(QTreeWidgetItem* item)
{
    if (!item)
        return;
    const QVariant index = item->data(0, kChangeRole);
    if (!index.isValid())
        return;
    // The place is a copy, so adjusting its word leaves diff_ unchanged.
    FindingPlace place = diff_.Changes.at(index.toInt()).Place;
    // A PDO's length is in no word's row: its first word brings its grid into view.
    if (place.Pdo > 0 && place.Word == 0)
        place.Word = 1;
    // The place travels as a warning finding with no rule and an empty message, the form the
    // PlaceActivated signal takes.
    Q_EMIT PlaceActivated(Finding(Severity::Warning, FindingRule::None, place, QString()));
}

bool CompareWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Return and Enter are consumed by returning true, so the tree does not handle them as well.
    // Every other event goes on to the base filter.
    if (watched == tree_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            Activate(tree_->currentItem());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace trellim
