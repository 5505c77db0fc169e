#pragma once

#include "documents/pdosettings.h"
#include "documents/valueformats.h"
#include "editors/documenteditor.h"

#include <array>

class QComboBox;
class QPushButton;
class QTabWidget;
class QTableView;

namespace trellim {

class PdoTableModel;
struct Workspace;

// "PDO Setting": the four transmit and four receive PDOs of the current
// project, each a grid of four words with its length. Created once and
// reused; every showing reloads pdo.xml from the workspace's PdoPath, and
// "OK" checks the grids and saves the whole document there. The grids keep
// spreadsheet habits: block copy, cut and paste, Delete, undo/redo. Every
// edit of a cell, a paste, a clear and a change of a Dimension is one step
// on the dialog's undo stack, which a showing clears. Each word's Type, Order,
// Scale, Offset and Unit come from decoding.xml beside pdo.xml and go back
// there with the same showing and saving.
class PdoSettingDialog : public DocumentEditor {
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
    // The PDO word entries of decoding.xml the grids hold: the format cells
    // of each mapped word, words without a format left out.
    ValueFormats SavedValueFormats();

protected:
    // The two pages with their eight grids, the watch and the buttons.
    void BuildContents() override;
    void showEvent(QShowEvent* event) override;
    // Reads pdo.xml; an early stop keeps what was read and says why. Each showing starts
    // at the first PDO of each page.
    void ReadDocument() override;
    std::optional<Finding> CheckValues() override;
    // Writes pdo.xml, then decoding.xml when its entries changed; on a failed
    // write it says why and keeps the edits. When reading left entries of
    // decoding.xml out, it asks before it replaces the file.
    bool WriteDocument() override;

private:
    QString ValueFormatsPath() const;
    struct PdoWidgets {
        PdoTableModel* model = nullptr;
        QTableView* grid = nullptr;
        QComboBox* length = nullptr;
        int lengthShown = -1;          // length as last seen: where its next change starts from
        QComboBox* selector = nullptr; // PDO 1 and 2 only; never shown
    };

    // The hidden selectors' items, as each showing starts them.
    void SetUpSelectors();
    QWidget* MakePage(PdoDirection direction);
    QWidget* MakePanel(PdoDirection direction, int pdo);
    PdoWidgets& Widgets(PdoDirection direction, int pdo);
    const PdoWidgets& Widgets(PdoDirection direction, int pdo) const;
    // Sets a length selector without making an undo step of it.
    void SetLength(PdoWidgets& widgets, int position);

    const Workspace* workspace_;
    // Made by BuildContents.
    QTabWidget* pages_ = nullptr;
    std::array<PdoWidgets, 2 * PdoCount> pdos_; // transmit 1..4, receive 1..4
    QPushButton* okButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    bool settingLength_ = false;
};

} // namespace trellim
