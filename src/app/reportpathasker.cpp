/*
 * Asks for the report's file in a save dialog, starting in proposedPath's folder with its file
 * name filled in, and with an "open when written" tick box added to the dialog's grid.
 */
#include "reportpathasker.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>

namespace trellim {

std::optional<ReportRequest> ReportSaveDialogAsker::Ask(QWidget* parent, const QString& proposedPath)
{
    const QFileInfo proposed(proposedPath);
    QFileDialog dialog(parent, QStringLiteral("Save the project report"), proposed.absolutePath(),
                       QStringLiteral("PDF document (*.pdf);;HTML page (*.html *.htm)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QStringLiteral("pdf"));
    // The tick box needs the dialog's own layout, which a native dialog has not.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.selectFile(proposed.fileName());
    auto* open = new QCheckBox(QStringLiteral("&Open the report when it is written"), &dialog);
    open->setChecked(true);
    // If the layout is not a grid, the box is not shown and the request carries its ticked
    // default.
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout()))
        grid->addWidget(open, grid->rowCount(), 0, 1, grid->columnCount());
    // Choosing the HTML filter makes html the suffix for a name typed without one; any other
    // filter makes it pdf.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& filter) {
        dialog.setDefaultSuffix(filter.startsWith(QStringLiteral("HTML")) ? QStringLiteral("html")
                                                                          : QStringLiteral("pdf"));
    });
    // Cancelling, or accepting with no file, gives nullopt.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return ReportRequest{QDir::toNativeSeparators(dialog.selectedFiles().constFirst()), open->isChecked()};
}

} // namespace trellim
