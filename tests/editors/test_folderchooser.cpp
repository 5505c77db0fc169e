/*
 * Tests the tree-based folder chooser by driving its modal dialog from a zero-delay timer.
 * RunChooser queues a callback and then blocks in Choose. The callback finds the active modal
 * dialog and its "folderTree" view, lets the test inspect the tree, and then accepts or rejects.
 * The tests check that the tree shows only the given root, that the start folder is the current
 * item, that cancelling yields no value, and that BrowseForFolder empties a start path that does
 * not exist.
 */
#include "editors/folderchooser.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

using namespace trellim;

namespace {

// Reads the column-0 display text of each row directly under the tree's root index, that is, the
// names the user sees at the top level.
QStringList TopLevelNames(QTreeView* tree)
{
    QStringList names;
    const QModelIndex root = tree->rootIndex();
    for (int row = 0; row < tree->model()->rowCount(root); ++row)
        names << tree->model()->index(row, 0, root).data().toString();
    return names;
}

// Runs the chooser and, once its tree is up, hands it to inspect() and then
// accepts or rejects the dialog.
std::optional<QString> RunChooser(const QString& root, const QString& start,
                                  const std::function<void(QTreeView*)>& inspect, bool accept)
{
    // A zero-delay single shot fires only once an event loop runs, which here is the modal loop
    // inside Choose below. Queuing it before Choose is what lets the callback find the dialog. The
    // by-reference captures stay valid because Choose does not return until the callback has
    // closed the dialog.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        auto* tree = dialog->findChild<QTreeView*>(QStringLiteral("folderTree"));
        QVERIFY(tree);
        inspect(tree);
        accept ? dialog->accept() : dialog->reject();
    });
    TreeFolderChooser chooser;
    return chooser.Choose(nullptr, QStringLiteral("Select directory of project"), root, start);
}

} // namespace

class FolderChooserTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void Choose_ShowsOnlyRootAndPreselectsStart()
    {
        QTemporaryDir exe;
        QVERIFY(QDir(exe.path()).mkpath("PROJECTS/a/b"));
        QVERIFY(QDir(exe.path()).mkpath("MASTER"));
        const QString root = QDir::toNativeSeparators(exe.filePath("PROJECTS"));
        const QString start = QDir::toNativeSeparators(exe.filePath("PROJECTS/a/b"));
        QStringList topLevel;
        QString current;

        const auto picked = RunChooser(
            root, start,
            [&](QTreeView* tree) {
                // The file system model fills in asynchronously, so QTRY_COMPARE polls until the
                // single top-level entry has appeared before any value is read.
                QTRY_COMPARE(TopLevelNames(tree), QStringList{"PROJECTS"});
                topLevel = TopLevelNames(tree);
                current = tree->currentIndex().data().toString();
            },
            true);

        QCOMPARE(topLevel, QStringList{"PROJECTS"});
        QCOMPARE(current, QStringLiteral("b"));
        // Nothing is clicked, so accepting returns the preselected start path in native
        // separators.
        QCOMPARE(picked, std::optional<QString>(start));
    }

    // Rooted at the file system's root, any folder can be picked.
    void Choose_FileSystemRoot_ShowsItsFolders()
    {
        QTemporaryDir exe;
        QVERIFY(QDir(exe.path()).mkpath("OLD"));
        const QString start = QDir::toNativeSeparators(exe.filePath("OLD"));
        QString current;

        const auto picked = RunChooser(
            QDir::rootPath(), start,
            [&](QTreeView* tree) {
                // Rooted at the file system's root, the start folder lies several levels down, so
                // both checks poll until the model has loaded that far and made "OLD" current.
                QTRY_VERIFY(!TopLevelNames(tree).isEmpty());
                QTRY_COMPARE(tree->currentIndex().data().toString(), QStringLiteral("OLD"));
                current = tree->currentIndex().data().toString();
            },
            true);

        QCOMPARE(current, QStringLiteral("OLD"));
        QCOMPARE(picked, std::optional<QString>(start));
    }

    void Choose_Cancelled_ReturnsNothing()
    {
        QTemporaryDir exe;
        QVERIFY(QDir(exe.path()).mkpath("PROJECTS"));

        // The start path is empty and the dialog is rejected, so Choose yields no value.
        const auto picked = RunChooser(
            exe.filePath("PROJECTS"), QString(), [](QTreeView*) {}, false);

        QVERIFY(!picked);
    }

    void BrowseForFolder_MissingStartPath_IsEmptiedEvenWhenCancelled()
    {
        // A stub chooser that records the start path it is handed and always cancels.
        struct Cancel : FolderChooser {
            QString seenStart = QStringLiteral("unset");
            std::optional<QString> Choose(QWidget*, const QString&, const QString&, const QString& start) override
            {
                seenStart = start;
                return std::nullopt;
            }
        } chooser;
        QString path = QStringLiteral("/no/such/folder");

        // "/no/such/folder" does not exist, so BrowseForFolder passes an empty start to Choose
        // and, although Choose returns nothing, also clears the caller's path.
        const bool picked = BrowseForFolder(chooser, nullptr, "t", "/", path);

        QVERIFY(!picked);
        QCOMPARE(chooser.seenStart, QString());
        QCOMPARE(path, QString());
    }
};

QTEST_MAIN(FolderChooserTest)
#include "test_folderchooser.moc"
