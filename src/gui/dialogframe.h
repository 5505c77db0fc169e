#pragma once

#include <QDialog>
#include <QFont>

#include <functional>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QShowEvent;

namespace trellim {

class DocumentWatch;

// The tool's window font: family (Verdana unless said), or the nearest sans
// serif this system has.
QFont DialogFont(int points = 8, const QString& family = QStringLiteral("Verdana"));

// How a dialog's OK and Cancel buttons act.
struct OkCancelLook {
    bool EnterPressesOk = false; // OK is the default button; otherwise Enter presses neither
    int MinimumWidth = 0;
};

// OK and Cancel at the right of a row; Lead, when given, takes the room on
// their left instead of an empty stretch.
struct OkCancelRow {
    QPushButton* Ok = nullptr;
    QPushButton* Cancel = nullptr;
    QHBoxLayout* Layout = nullptr;
};

OkCancelRow MakeOkCancelRow(QWidget* parent, const QString& okName, const QString& cancelName, const OkCancelLook& look,
                            QWidget* lead = nullptr);

// Gives the buttons the style's OK and Cancel icons. Looking them up in the
// icon theme takes a while: dialogs do it in BuildContents.
void AddOkCancelIcons(QPushButton* ok, QPushButton* cancel);

// A dialog of the tool: at each new showing (not when restored from
// minimised) it is placed, then FormShow runs. An error escaping FormShow is
// shown as the unexpected-error box and the dialog stays up.
//
// The dialogs are made when the main window is, before it is on screen;
// what takes long to make goes into BuildContents, which runs once, before
// the first showing or when EnsureContents asks for it earlier.
class FramedDialog : public QDialog {
    Q_OBJECT

public:
    enum class Placement {
        OverParent,     // where QDialog puts it: over its parent window
        CentreOfScreen, // in the middle of the screen at every showing
    };

    FramedDialog(QWidget* parent, Qt::WindowFlags flags, Placement placement);

    void EnsureContents();
    void setVisible(bool visible) override;
    // Escape, Cancel and the close box. When the dialog has an OK button and
    // edits that are not saved, the user chooses first: save (OK is pressed),
    // discard, or keep editing.
    void reject() override;

public Q_SLOTS:
    // Brings the dialog's contents up to date for a new showing.
    virtual void FormShow() {}

protected:
    virtual void BuildContents() {}
    // member once BuildContents has made it: what getters of its widgets return.
    template <typename T>
    T* Built(T* const& member)
    {
        EnsureContents();
        return member;
    }
    // The dialog's OK: Ctrl+Return and Ctrl+Enter press it. With saveKey
    // (the editors) Ctrl+S saves and keeps the dialog open.
    void SetOkButton(QPushButton* ok, bool saveKey);
    // Whether anything was changed since the dialog was shown.
    virtual bool HasUnsavedChanges() { return false; }
    void showEvent(QShowEvent* event) override;

    // The editors: the document FormShow reads, path asked at each showing.
    // While the dialog is up, a change another program makes to it is said
    // at once in OutsideChangeLine (which the editor puts in its layout); an
    // editor without edits reads the document again, and Save asks first
    // whether to read it again or to write over it.
    void WatchDocument(std::function<QString()> path);
    QLabel* OutsideChangeLine() const { return outsideChange_; }
    // Checks and writes what the dialog shows, which then counts as unchanged;
    // false, the user told why, when nothing was written.
    virtual bool SaveDocument() { return true; }
    // SaveDocument, asking first when the document changed on disk since it
    // was read. True when written.
    bool Save();

private:
    void ReadDocumentAgain();
    void DocumentChangedOutside();
    void SayOutsideChange(const QString& text);
    void HideOutsideChange();

    Placement placement_;
    bool contentsBuilt_ = false;
    QPushButton* pressedOk_ = nullptr;
    std::function<QString()> documentPath_;
    DocumentWatch* watch_ = nullptr;
    QLabel* outsideChange_ = nullptr;
    int fixedHeightWithoutLine_ = 0; // a fixed-size dialog's height while the line is hidden
    bool asking_ = false;
};

} // namespace trellim
