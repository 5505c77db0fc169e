/*
 * Runs a modal save dialog for an .eds file, opened in the given folder. It proposes a file name
 * from that folder's last component and returns the chosen path with native separators, or
 * nullopt.
 */
#include "edspathasker.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace trellim {

std::optional<QString> EdsSaveDialogAsker::Ask(QWidget* parent, const QString& folder)
{
    QFileDialog dialog(parent, QString(), folder, QStringLiteral("Electronic Data Sheet (*.eds)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QStringLiteral("eds"));
    // The project folder is named after the project: propose <project>.eds.
    const QString project = QDir(folder).dirName();
    if (!project.isEmpty())
        dialog.selectFile(project + QStringLiteral(".eds"));
    // A rejected dialog and an empty selection both count as a cancel.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return QDir::toNativeSeparators(dialog.selectedFiles().constFirst());
}

} // namespace trellim
