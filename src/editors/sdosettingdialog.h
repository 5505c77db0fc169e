#pragma once

#include "documents/sdovariables.h"
#include "gui/dialogframe.h"
#include "gui/findingplaces.h"

#include <QList>

#include <optional>

class QPushButton;
class QTableView;
class QUndoStack;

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
// writes the whole document; "Cancel" and the close box write nothing. The
// grid keeps spreadsheet habits: block copy and paste, Delete, undo/redo,
// row commands, find, CSV import and export; Tab leaves it for the buttons.
class SdoSettingDialog : public FramedDialog {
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
    QUndoStack* UndoStack() const { return undoStack_; }
    GridClipboard* Clipboard();
    // "Read from devices" and its progress, in the bottom strip.
    SdoReadPanel* ReadPanel() { return Built(readPanel_); }
    // Insert, delete, move and fill rows; the grid's context menu.
    SdoRowOperations* RowOperations() { return Built(rowOperations_); }
    // Ctrl+F, F3, Shift+F3.
    SdoFindBar* FindBar() { return Built(findBar_); }
    // "Import CSV..." and "Export CSV...".
    SdoCsvButtons* CsvButtons() { return Built(csvButtons_); }
    // The records the last "OK" collected, in grid order.
    const QList<SdoRecord>& SdoRows() const { return SdoRows_; }
    // Puts the focus on the field or cell of a finding about this dialog's document, as a
    // failed check does, without a message: the main window opens the dialog at a problem.
    void FocusFinding(const Finding& finding);

public Q_SLOTS:
    // Empties the grid and reads var.xml into it; tells the user when rows of
    // the file could not be read.
    void FormShow() override;
    // "OK": saves as Ctrl+S does, then closes; stays open when nothing was saved.
    void Accept();

    // Closing the dialog, by any way, stops a running read from the devices.
    void done(int result) override;

protected:
    void BuildContents() override;
    // Every edit of the grid is a step on the undo stack, which a showing clears.
    bool HasUnsavedChanges() override;
    // Checks, collects and writes var.xml. On a failed check or write it shows
    // why and keeps the grid as typed. When reading left rows of the file out,
    // it asks before it replaces the file.
    bool SaveDocument() override;

private:
    const Workspace* workspace_;
    QUndoStack* undoStack_;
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
    FindingPlaces places_;
    QList<SdoRecord> SdoRows_;
    // Why the showing did not load every row of var.xml, until a save replaces it.
    std::optional<Finding> loadStop_;
};

} // namespace trellim
