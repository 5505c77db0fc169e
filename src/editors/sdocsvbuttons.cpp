/*
 * A row of three buttons for the SDO grid: CSV import, CSV export and register-map import. Each
 * button opens a file dialog that starts in folder_() and passes the chosen path to ImportFile,
 * ExportFile or ImportMapFile. Both imports build one list of cell edits covering every row the
 * model has, with eleven texts per row (six SDO cells, then five format cells). They hand that
 * list to undoableGrid_->Edit as a single step. Export and the CSV import's fallback take formats
 * from the grid by SDO index, through GridFormats.
 */
#include "sdocsvbuttons.h"

#include "documents/error.h"
#include "documents/fileaccess.h"
#include "documents/integertext.h"
#include "documents/registermap.h"
#include "documents/savefile.h"
#include "documents/sdochecks.h"
#include "documents/sdocsv.h"
#include "editors/registermapimportdialog.h"
#include "editors/sdocsvimportjob.h"
#include "editors/sdotablemodel.h"
#include "editors/undoablegrid.h"
#include "gui/messages.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPushButton>

namespace trellim {

namespace {

const QString kCsvFilter = QStringLiteral("CSV files (*.csv);;All files (*)");
// The map filter accepts .csv, .xlsx and .txt files.
const QString kMapFilter = QStringLiteral("Register maps (*.csv *.xlsx *.txt);;All files (*)");

QString FailureText(const Finding& failure)
{
    QString where;
    if (failure.Place.Row > 0)
        where = QStringLiteral("Line %1").arg(failure.Place.Row);
    if (!failure.Place.Field.isEmpty())
        where += (where.isEmpty() ? QString() : QStringLiteral(", ")) + failure.Place.Field;
    return where.isEmpty() ? OneLine(failure.Message) : where + QStringLiteral(": ") + OneLine(failure.Message);
}

// The grid's format cells by the index of their row, the first row of an
// index winning, rows without a readable index left out.
ValueFormats GridFormats(const SdoTableModel& model)
{
    ValueFormats formats;
    for (int row = 0; row < model.rowCount(); ++row) {
        const auto index = ParseIntegerText(model.Rows().at(row).Index);
        // The index must lie within 0..0xFFFF to fit the uint16 key; a later row whose index was
        // already seen is skipped, so the first row wins.
        if (index && *index >= 0 && *index <= 0xFFFF && !formats.Sdo.contains(static_cast<std::uint16_t>(*index)))
            formats.SetSdo(static_cast<std::uint16_t>(*index), model.Formats().at(row));
    }
    return formats;
}

} // namespace

SdoCsvButtons::SdoCsvButtons(SdoTableModel* model, UndoableGrid* undoableGrid, std::function<QString()> folder,
                             QWidget* parent)
    : QWidget(parent),
      model_(model),
      undoableGrid_(undoableGrid),
      folder_(std::move(folder)),
      import_(new QPushButton(QStringLiteral("&Import CSV..."), this)),
      export_(new QPushButton(QStringLiteral("E&xport CSV..."), this)),
      importMap_(new QPushButton(QStringLiteral("Import register &map..."), this)),
      mapPreviewRunner_([](RegisterMapImportDialog& preview) { return preview.exec(); })
{
    setObjectName(QStringLiteral("CsvButtons"));
    import_->setObjectName(QStringLiteral("ImportCsv"));
    // With autoDefault off, pressing Enter in the surrounding dialog never starts an import or
    // export.
    import_->setAutoDefault(false);
    import_->setToolTip(QStringLiteral("Replaces the table with the rows of a CSV file (as trellim-cli sdo import "
                                       "reads it). Nothing is saved until OK; Ctrl+Z takes it back."));
    export_->setObjectName(QStringLiteral("ExportCsv"));
    export_->setAutoDefault(false);
    export_->setToolTip(QStringLiteral("Writes the rows shown to a CSV file (as trellim-cli sdo export writes it)."));
    importMap_->setObjectName(QStringLiteral("ImportRegisterMap"));
    importMap_->setAutoDefault(false);
    importMap_->setToolTip(QStringLiteral("Makes rows of a device maker's register map (CSV or .xlsx), shown in a "
                                          "preview first. Nothing is saved until OK; Ctrl+Z takes it back."));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(import_);
    layout->addWidget(export_);
    layout->addWidget(importMap_);

    connect(import_, &QPushButton::clicked, this, [this] {
        const QString path =
            QFileDialog::getOpenFileName(window(), QStringLiteral("Import CSV"), folder_(), kCsvFilter);
        if (!path.isEmpty())
            ImportFile(path);
    });
    connect(importMap_, &QPushButton::clicked, this, [this] {
        const QString path =
            QFileDialog::getOpenFileName(window(), QStringLiteral("Import register map"), folder_(), kMapFilter);
        if (!path.isEmpty())
            ImportMapFile(path);
    });
    connect(export_, &QPushButton::clicked, this, [this] {
        // Proposes sdo.csv in the start folder as the export file name.
        const QString proposed = QDir(folder_()).filePath(QStringLiteral("sdo.csv"));
        const QString path = QFileDialog::getSaveFileName(window(), QStringLiteral("Export CSV"), proposed, kCsvFilter);
        if (!path.isEmpty())
            ExportFile(path);
    });
}

bool SdoCsvButtons::ImportFile(const QString& path)
{
    const SdoCsvImportOutcome imported = RunSdoCsvImport(path, window());
    // A cancelled read ends quietly, with no message and no change to the grid.
    if (imported.Cancelled)
        return false;
    if (!imported.Error.isEmpty()) {
        Messages::Error(imported.Error);
        return false;
    }
    // Any failing line refuses the whole file. FailureCount can be larger than the number of
    // listed failures, for example 30 counted with 20 kept, which adds "... and 10 more".
    if (!imported.Failures.isEmpty()) {
        QStringList lines;
        for (const Finding& failure : imported.Failures)
            lines.append(FailureText(failure));
        if (imported.FailureCount > imported.Failures.size())
            lines.append(QStringLiteral("... and %1 more").arg(imported.FailureCount - imported.Failures.size()));
        Messages::ErrorWithList(QStringLiteral("Nothing was imported from %1; fix these lines and import it again:")
                                    .arg(QFileInfo(path).fileName()),
                                lines);
        return false;
    }
    // The file's formats when it has the value columns; otherwise each row
    // keeps the format its index has in the grid now, as decoding.xml keeps
    // its entries for trellim-cli sdo import.
    const ValueFormats formats = imported.Formats ? *imported.Formats : GridFormats(*model_);
    // Edits cover every row the model has now. Rows past the end of the imported list get a
    // default-constructed row from value(), so old contents there are replaced by that row's
    // texts.
    GridCellEdits edits;
    edits.reserve(static_cast<qsizetype>(model_->rowCount()) * model_->columnCount());
    for (int row = 0; row < model_->rowCount(); ++row) {
        const SdoGridRow cells = imported.Rows.value(row);
        ValueFormatTexts format;
        // An index that cannot be read or is out of range leaves that row's format cells at their
        // defaults.
        if (const auto index = ParseIntegerText(cells.Index); index && *index >= 0 && *index <= 0xFFFF) {
            if (const ValueFormatTexts* texts = formats.ForSdo(static_cast<std::uint16_t>(*index)))
                format = *texts;
        }
        // The order must match the model's columns: Index through Mnemonic in columns 0 to 5, then
        // the five format cells.
        const QStringList texts{cells.Index,  cells.Address,  cells.AddressWord, cells.Quantity,
                                cells.Access, cells.Mnemonic, format.Type,       format.Order,
                                format.Scale, format.Offset,  format.Unit};
        for (int column = 0; column < texts.size(); ++column)
            edits.append({row, column, texts[column]});
    }
    // A single Edit call makes the whole import one undo step.
    undoableGrid_->Edit(edits, QStringLiteral("Import CSV"));
    return true;
}

bool SdoCsvButtons::ImportMapFile(const QString& path)
{
    QByteArray bytes;
    RegisterMapRead first;
    try {
        // A read error or an over-size file arrives as Error, is reported, and leaves the grid
        // unchanged.
        bytes = ReadRegularFile(path, RegisterMapMaxBytes);
        first = ReadRegisterMapFile(bytes, path);
    } catch (const Error& error) {
        Messages::Error(error.message());
        return false;
    }
    // The table up to its last filled row: appended to, its indexes skipped.
    QList<SdoGridRow> table = model_->Rows();
    QList<ValueFormatTexts> formats = model_->Formats();
    while (!table.isEmpty() && !IsFilledSdoRow(table.last()))
        table.removeLast();
    formats = formats.mid(0, table.size());

    RegisterMapImportDialog preview(path, bytes, first, table, formats, window());
    // Nothing changes if the preview is not accepted or gives no rows.
    if (mapPreviewRunner_(preview) != QDialog::Accepted || preview.GridRows().isEmpty())
        return false;
    GridCellEdits edits;
    edits.reserve(static_cast<qsizetype>(model_->rowCount()) * model_->columnCount());
    // The preview's rows and formats are matched by position; past their end, value() gives
    // defaults, as in ImportFile.
    for (int row = 0; row < model_->rowCount(); ++row) {
        const SdoGridRow cells = preview.GridRows().value(row);
        const ValueFormatTexts format = preview.GridFormats().value(row);
        const QStringList texts{cells.Index,  cells.Address,  cells.AddressWord, cells.Quantity,
                                cells.Access, cells.Mnemonic, format.Type,       format.Order,
                                format.Scale, format.Offset,  format.Unit};
        for (int column = 0; column < texts.size(); ++column)
            edits.append({row, column, texts[column]});
    }
    undoableGrid_->Edit(edits, QStringLiteral("Import register map"));
    return true;
}

bool SdoCsvButtons::ExportFile(const QString& path)
{
    // Only trailing unfilled rows are dropped. For example, 10 rows whose last 3 are unfilled
    // write 7 rows, and an unfilled row between filled ones is kept.
    QList<SdoGridRow> rows = model_->Rows();
    while (!rows.isEmpty() && !IsFilledSdoRow(rows.last()))
        rows.removeLast();
    try {
        // The rows are written as UTF-8, with each index's format taken from the first grid row
        // that has that index.
        SaveFileWhole(path, WriteSdoCsv(rows, GridFormats(*model_)).toUtf8());
    } catch (const Error& error) {
        Messages::Error(error.message());
        return false;
    }
    return true;
}

} // namespace trellim
