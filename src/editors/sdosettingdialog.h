#pragma once

#include "documents/sdovariables.h"
#include "documents/valueformats.h"
#include "editors/documenteditor.h"

#include <QList>

#include <optional>

class QPushButton;
class QTableView;

namespace trellim {

class GridClipboard;
class SdoCsvButtons;
class SdoReadPanel;
class SdoFindBar;
class SdoRowOperations;
class SdoTableModel;
class UndoableGrid;
struct Workspace;

// "SDO Setting": edits var.xml in a grid of SdoGridRowCount rows. Each
// showing reloads the document; "OK" checks the grid, collects SdoRows and
// writes the whole document; "Cancel" and the close box write nothing.
// Right of var.xml's columns, each row's Type, Order, Scale, Offset and Unit
// come from decoding.xml beside it and go back there, keyed by the row's
// CANopen index, with the same showing and saving. The
// grid keeps spreadsheet habits: block copy and paste, Delete, undo/redo,
// row commands, find, CSV import and export, a device maker's register map
// imported through a preview; Tab leaves it for the buttons.
class SdoSettingDialog : public DocumentEditor {
    Q_OBJECT

public:
    explicit SdoSettingDialog(const Workspace* workspace, QWidget* parent = nullptr);
    ~SdoSettingDialog() override;

    // The grid's rows as plain values, and back. Like the getters below,
    // they make the grid when no showing has yet.
    QList<SdoGridRow> Values();
    void ShowValues(const QList<SdoGridRow>& rows);

    SdoTableModel* Model() { return Built(model_); }
    QTableView* Grid() { return Built(grid_); }
    GridClipboard* Clipboard();
    // "Read from devices" and its progress, in the bottom strip.
    SdoReadPanel* ReadPanel() { return Built(readPanel_); }
    // Insert, delete, move and fill rows; the grid's context menu.
    SdoRowOperations* RowOperations() { return Built(rowOperations_); }
    // Ctrl+F, F3, Shift+F3.
    SdoFindBar* FindBar() { return Built(findBar_); }
    // "Import CSV...", "Export CSV..." and "Import register map...".
    SdoCsvButtons* CsvButtons() { return Built(csvButtons_); }
    // The records the last "OK" collected, in grid order.
    const QList<SdoRecord>& SdoRows() const { return sdoRows_; }
    // The SDO entries of decoding.xml for those records: each row's format
    // cells by its index, rows without one left out.
    ValueFormats SavedValueFormats() const;

public Q_SLOTS:
    // Closing the dialog, by any way, stops a running read from the devices.
    void done(int result) override;

protected:
    void BuildContents() override;
    // Empties the grid and reads var.xml into it; tells the user when rows of
    // the file could not be read.
    void ReadDocument() override;
    // Checks the grid and collects SdoRows.
    std::optional<Finding> CheckValues() override;
    // Writes var.xml, then decoding.xml when its entries changed; on a failed
    // write it says why and keeps the grid as typed. When reading left rows of
    // var.xml out, or entries of decoding.xml, it asks before it replaces the
    // file.
    bool WriteDocument() override;

private:
    QString ValueFormatsPath() const;

    const Workspace* workspace_;
    // Made by BuildContents.
    SdoTableModel* model_ = nullptr;
    QTableView* grid_ = nullptr;
    QPushButton* okButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    UndoableGrid* undoableGrid_ = nullptr;
    SdoReadPanel* readPanel_ = nullptr;
    SdoRowOperations* rowOperations_ = nullptr;
    SdoFindBar* findBar_ = nullptr;
    SdoCsvButtons* csvButtons_ = nullptr;
    QList<SdoRecord> sdoRows_;
    // Why the showing did not load every row of var.xml, until a save replaces it.
    std::optional<Finding> loadStop_;
};

} // namespace trellim
