#pragma once

#include "documents/pdosettings.h"
#include "gui/dialogframe.h"
#include "gui/findingplaces.h"

#include <array>

class QComboBox;
class QPushButton;
class QTabWidget;
class QTableView;
class QUndoStack;

namespace trellim {

class PdoTableModel;
struct Workspace;

// "PDO Setting": the four transmit and four receive PDOs of the current
// project, each a grid of four words with its length. Created once and
// reused; every showing reloads pdo.xml from the workspace's PdoPath, and
// "OK" checks the grids and saves the whole document there. The grids keep
// spreadsheet habits: block copy, cut and paste, Delete, undo/redo. Every
// edit of a cell, a paste, a clear and a change of a Dimension is one step
// on the dialog's undo stack, which a showing clears.
class PdoSettingDialog : public FramedDialog {
    Q_OBJECT
public:
    explicit PdoSettingDialog(const Workspace* workspace, QWidget* parent = nullptr);
    ~PdoSettingDialog() override;

    // The grids and selectors as a document value, and back. Like Grid,
    // they build the pages when no showing has yet.
    PdoSettings Values();
    void ShowValues(const PdoSettings& settings);

    QTableView* Grid(PdoDirection direction, int pdo);
    PdoTableModel* Model(PdoDirection direction, int pdo);
    QUndoStack* UndoStack() const { return undoStack_; }
    // Puts the focus on the field or cell of a finding about this dialog's document, as a
    // failed check does, without a message: the main window opens the dialog at a problem.
    void FocusFinding(const Finding& finding);

public Q_SLOTS:
    void FormShow() override;
    void SetUpPdoGrids();
    void LoadPdoDocument();
    // Shows the first fault, with its cell selected; true when every cell passes.
    bool ValidatePdoGrids();
    void Accept(); // OK: saves as Ctrl+S does, then closes

protected:
    // The two pages with their eight grids, the watch and the buttons.
    void BuildContents() override;
    void showEvent(QShowEvent* event) override;
    bool HasUnsavedChanges() override;
    // Checks the grids and writes pdo.xml; on a failed check or write it shows why and
    // keeps the edits.
    bool SaveDocument() override;

private:
    struct PdoWidgets {
        PdoTableModel* model = nullptr;
        QTableView* grid = nullptr;
        QComboBox* length = nullptr;
        int lengthShown = -1;          // what length showed before its latest change
        QComboBox* selector = nullptr; // PDO 1 and 2 only; never shown
    };

    QWidget* MakePage(PdoDirection direction);
    QWidget* MakePanel(PdoDirection direction, int pdo);
    PdoWidgets& Widgets(PdoDirection direction, int pdo);
    const PdoWidgets& Widgets(PdoDirection direction, int pdo) const;
    // Sets a length selector without making an undo step of it.
    void SetLength(PdoWidgets& widgets, int position);

    const Workspace* workspace_;
    QUndoStack* undoStack_;
    FindingPlaces places_;
    // Made by BuildContents.
    QTabWidget* pages_ = nullptr;
    std::array<PdoWidgets, 2 * PdoCount> pdos_; // transmit 1..4, receive 1..4
    QPushButton* okButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    bool settingLength_ = false;
};

} // namespace trellim
