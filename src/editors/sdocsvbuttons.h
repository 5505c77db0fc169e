#pragma once

#include <QWidget>

#include <functional>

class QPushButton;

namespace trellim {

class RegisterMapImportDialog;
class SdoTableModel;
class UndoableGrid;

// "Import CSV..." and "Export CSV..." of the SDO dialog, through the same
// reader and writer as `trellim-cli sdo import/export`. An import replaces
// the grid's rows as one undoable step and writes nothing (the dialog's "OK"
// saves); the file is read on a worker thread, with a progress box and
// Cancel after a short while; a file with failing lines changes nothing and
// lists them all in one box. An export writes the rows the grid shows, up to its last filled
// row, whatever the document on disk holds. "Import register map..." reads a
// device maker's register list (CSV or .xlsx), shows it in a preview and on
// OK puts its rows, with their formats, in the grid as one undoable step.
class SdoCsvButtons : public QWidget {
    Q_OBJECT

public:
    // folder gives the folder the file dialogs start in.
    SdoCsvButtons(SdoTableModel* model, UndoableGrid* undoableGrid, std::function<QString()> folder,
                  QWidget* parent = nullptr);

    // What the buttons do once a file is chosen; false when the file was
    // not taken (cancelled, or the user has been told why) or not written.
    bool ImportFile(const QString& path);
    bool ExportFile(const QString& path);
    bool ImportMapFile(const QString& path);

    // Runs the map's preview and returns its result; exec() unless a test
    // drives the preview itself.
    using MapPreviewRunner = std::function<int(RegisterMapImportDialog&)>;
    void SetMapPreviewRunner(MapPreviewRunner runner) { mapPreviewRunner_ = std::move(runner); }

    QPushButton* ImportButton() const { return import_; }
    QPushButton* ExportButton() const { return export_; }
    QPushButton* ImportMapButton() const { return importMap_; }

private:
    SdoTableModel* model_;
    UndoableGrid* undoableGrid_;
    std::function<QString()> folder_;
    QPushButton* import_;
    QPushButton* export_;
    QPushButton* importMap_;
    MapPreviewRunner mapPreviewRunner_;
};

} // namespace trellim
