/*
 * Shows a modal tree of folders confined to one root folder, and returns the chosen folder only
 * when it is the root or lies below it. A QFileSystemModel that lists directories is rooted at the
 * root's parent, and RootedFolderFilter hides the root's siblings, so the tree's single top entry
 * is the root. BrowseForFolder wraps a chooser around a path held by the caller, dropping a path
 * that no longer names a folder before offering it as the start.
 */
#include "folderchooser.h"

#include "workspace/folders.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTreeView>
#include <QVBoxLayout>

namespace trellim {

namespace {

// What the paths below a folder start with: a root of the file system ("/",
// "C:/") ends in its separator already.
QString BelowPrefix(const QString& folder)
{
    // For "/home/u" the prefix is "/home/u/", and for "/" it stays "/", so prefix tests never see
    // a doubled separator.
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

// Keeps the root folder and everything below it; hides its siblings.
class RootedFolderFilter : public QSortFilterProxyModel {
public:
    explicit RootedFolderFilter(QString root, QObject* parent)
        : QSortFilterProxyModel(parent),
          root_(std::move(root)),
          below_(BelowPrefix(root_))
    {}

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override
    {
        const auto* model = static_cast<QFileSystemModel*>(sourceModel());
        const QString path = model->filePath(model->index(sourceRow, 0, sourceParent));
        // Three cases pass: the root itself, anything below it, and an ancestor of the root such
        // as "/home" for "/home/u". A sibling such as "/home/ux" fails all three.
        return path == root_ || path.startsWith(below_) || root_.startsWith(path + u'/');
    }

private:
    QString root_;
    QString below_; // what the paths below the root start with
};

} // namespace

std::optional<QString> TreeFolderChooser::Choose(QWidget* parent, const QString& title, const QString& root,
                                                 const QString& startPath)
{
    const QString rootPath = QDir::cleanPath(QDir::fromNativeSeparators(root));
    // The model and the tree are rooted at the parent, so the root folder appears as a row that
    // can be selected.
    const QString rootParent = QFileInfo(rootPath).path();

    QDialog dialog(parent);
    dialog.setWindowTitle(title);
    dialog.resize(420, 380);

    auto* model = new QFileSystemModel(&dialog);
    model->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    model->setRootPath(rootParent);
    auto* filter = new RootedFolderFilter(rootPath, &dialog);
    filter->setSourceModel(model);

    auto* tree = new QTreeView(&dialog);
    tree->setObjectName(QStringLiteral("folderTree"));
    tree->setModel(filter);
    tree->setRootIndex(filter->mapFromSource(model->index(rootParent)));
    // Only the name column stays visible.
    for (int column = 1; column < model->columnCount(); ++column)
        tree->hideColumn(column);
    tree->header()->hide();

    const QString selected = startPath.isEmpty() ? rootPath : QDir::cleanPath(QDir::fromNativeSeparators(startPath));
    // A start path outside the root is filtered out and maps to an invalid index, and then nothing
    // is preselected.
    const QModelIndex start = filter->mapFromSource(model->index(selected));
    if (start.isValid()) {
        // The ancestors of the start folder are expanded so the selected row is visible.
        for (QModelIndex up = start.parent(); up.isValid(); up = up.parent())
            tree->expand(up);
        tree->setCurrentIndex(start);
        tree->scrollTo(start);
    }
    // The root is expanded even when there is no start selection.
    tree->expand(filter->mapFromSource(model->index(rootPath)));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    QObject::connect(tree, &QTreeView::doubleClicked, &dialog, &QDialog::accept);

    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(tree);
    layout->addWidget(buttons);

    // Closing with nothing selected counts as a cancel.
    if (dialog.exec() != QDialog::Accepted || !tree->currentIndex().isValid())
        return std::nullopt;
    const QString picked = model->filePath(filter->mapToSource(tree->currentIndex()));
    // The choice is checked against the root again with the same prefix rule, so only the root or
    // a folder below it is returned.
    if (picked != rootPath && !picked.startsWith(BelowPrefix(rootPath)))
        return std::nullopt;
    return QDir::toNativeSeparators(picked);
}

bool BrowseForFolder(FolderChooser& chooser, QWidget* parent, const QString& title, const QString& root, QString& path)
{
    // A path that no longer names a folder is cleared, so the chooser starts at the root instead.
    if (!FolderExists(path))
        path.clear();
    // On a cancel, path keeps its value from this point, which may be the cleared one; it changes
    // only when a folder is picked.
    const auto picked = chooser.Choose(parent, title, root, path);
    if (!picked)
        return false;
    path = WithNativeSeparators(*picked);
    return true;
}

} // namespace trellim
