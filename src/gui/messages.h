#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class QWidget;

namespace trellim {

inline const QString kApplicationTitle = QStringLiteral("Firmware Trellim");

// The kinds of message box, by title and icon. Besides these the tool asks
// about unsaved changes, asks questions whose buttons name the answers and
// shows a message over a list of lines. Every dialog goes through Messages;
// tests install a recorder in place of the real boxes.
enum class MessageKind {
    Plain,      // title: application title, no icon
    Error,      // title "Error", error icon
    Unexpected, // title: application title, error icon; text ends in "."
    Warning,    // title "Warning", warning icon: done, but worth knowing
    Question,   // title: application title, question icon, Yes and No
};

// What to do with a dialog's edits when it is closed without "OK".
enum class UnsavedChangesAnswer {
    Save,        // as "OK": check, save and close, or stay on a failure
    Discard,     // close and write nothing
    KeepEditing, // stay open as it is
};

// A question whose buttons name its answers.
struct ChoiceQuestion {
    QString Text;
    QStringList Answers; // the buttons, left to right; "&" marks a key
    int DefaultAnswer = 0;
    int CancelAnswer = 0; // what Escape and the close box choose
};

class MessageSink {
public:
    virtual ~MessageSink() = default;
    virtual void Show(MessageKind kind, const QString& title, const QString& text) = 0;
    virtual UnsavedChangesAnswer AskAboutUnsavedChanges(const QString& title, const QString& text) = 0;
    // A yes/no question; true for Yes. A sink that cannot ask answers No.
    virtual bool AskYesNo(const QString& title, const QString& text);
    // The index of the answer chosen. A sink that cannot ask answers CancelAnswer.
    virtual int Choose(const QString& /*title*/, const ChoiceQuestion& question) { return question.CancelAnswer; }
    // A message over a list of lines, such as the lines of a file that failed.
    // Unless a sink shows them apart, the lines follow the text after a blank line.
    virtual void ShowList(MessageKind kind, const QString& title, const QString& text, const QStringList& lines)
    {
        Show(kind, title, text + QStringLiteral("\n\n") + lines.join(u'\n'));
    }
};

// Shows QMessageBox dialogs over the active window.
class MessageBoxSink : public MessageSink {
public:
    void Show(MessageKind kind, const QString& title, const QString& text) override;
    UnsavedChangesAnswer AskAboutUnsavedChanges(const QString& title, const QString& text) override;
    bool AskYesNo(const QString& title, const QString& text) override;
    int Choose(const QString& title, const ChoiceQuestion& question) override;
    // The lines in a list that scrolls, in a box that fits the screen.
    void ShowList(MessageKind kind, const QString& title, const QString& text, const QStringList& lines) override;
};

class Messages {
public:
    static void Plain(const QString& text);
    static void Error(const QString& text);
    static void Warning(const QString& text);
    // An error box whose lines (any number) scroll under its text.
    static void ErrorWithList(const QString& text, const QStringList& lines);
    // Adds a full stop when the text does not end in one.
    static void Unexpected(const QString& text);
    // Asks whether the edits of the dialog titled dialogTitle are to be
    // saved, discarded or kept for more editing.
    static UnsavedChangesAnswer AskAboutUnsavedChanges(const QString& dialogTitle);
    // Asks question in a box titled title; returns the index of the answer chosen.
    static int Choose(const QString& title, const ChoiceQuestion& question);
    // Asks the question with Yes and No, No the default; true for Yes.
    static bool Question(const QString& text);

    // Replaces the sink (tests); returns the previous one.
    static std::shared_ptr<MessageSink> Install(std::shared_ptr<MessageSink> sink);
};

} // namespace trellim
