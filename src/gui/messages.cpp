/*
 * Routes every message and question to the user through one process-wide MessageSink, by default a
 * MessageBoxSink that shows modal Qt dialogs over the active window. The Messages statics fix each
 * box's kind and title, then call the current sink. Install swaps that sink for another, such as a
 * test recorder, and hands back the previous one so that it can be restored. Each MessageBoxSink
 * method blocks in exec() until its box is closed.
 */
#include "gui/messages.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace trellim {

namespace {

std::shared_ptr<MessageSink>& CurrentSink()
{
    // Created on first use, so a sink exists before any Install and lives until the program exits.
    static std::shared_ptr<MessageSink> sink = std::make_shared<MessageBoxSink>();
    return sink;
}

} // namespace

void MessageBoxSink::Show(MessageKind kind, const QString& title, const QString& text)
{
    // Every kind other than Plain and Warning gets the critical icon here.
    const QMessageBox::Icon icon = kind == MessageKind::Plain     ? QMessageBox::NoIcon
                                   : kind == MessageKind::Warning ? QMessageBox::Warning
                                                                  : QMessageBox::Critical;
    QMessageBox box(icon, title, text, QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
}

UnsavedChangesAnswer MessageBoxSink::AskAboutUnsavedChanges(const QString& title, const QString& text)
{
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::NoButton, QApplication::activeWindow());
    QPushButton* save = box.addButton(QStringLiteral("&Save"), QMessageBox::AcceptRole);
    QPushButton* discard = box.addButton(QStringLiteral("&Discard"), QMessageBox::DestructiveRole);
    QPushButton* keep = box.addButton(QStringLiteral("&Keep editing"), QMessageBox::RejectRole);
    box.setDefaultButton(save);
    box.setEscapeButton(keep);
    box.exec();
    // Escape and the close box click the escape button, Keep editing, so any answer other than
    // Save or Discard leaves the dialog open.
    if (box.clickedButton() == save)
        return UnsavedChangesAnswer::Save;
    if (box.clickedButton() == discard)
        return UnsavedChangesAnswer::Discard;
    return UnsavedChangesAnswer::KeepEditing;
}

bool MessageSink::AskYesNo(const QString&, const QString&)
{
    // The base sink cannot ask, so it gives the answer that changes nothing.
    return false;
}

bool MessageBoxSink::AskYesNo(const QString& title, const QString& text)
{
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No,
                    QApplication::activeWindow());
    // No is the default, so pressing Enter does not confirm.
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

int MessageBoxSink::Choose(const QString& title, const ChoiceQuestion& question)
{
    QMessageBox box(QMessageBox::Question, title, question.Text, QMessageBox::NoButton, QApplication::activeWindow());
    QList<QPushButton*> buttons;
    for (const QString& answer : question.Answers)
        buttons.append(box.addButton(answer, QMessageBox::ActionRole));
    // QList::value gives nullptr for an index out of range, and then no default or escape button
    // is set.
    box.setDefaultButton(buttons.value(question.DefaultAnswer));
    box.setEscapeButton(buttons.value(question.CancelAnswer));
    box.exec();
    const qsizetype chosen = buttons.indexOf(box.clickedButton());
    // When no answer button was clicked, the cancel answer counts. For example, Answers
    // {"&Replace", "&Skip"} with CancelAnswer 1 gives 1 when the user presses Escape.
    return chosen >= 0 ? static_cast<int>(chosen) : question.CancelAnswer;
}

void MessageBoxSink::ShowList(MessageKind kind, const QString& title, const QString& text, const QStringList& lines)
{
    QDialog box(QApplication::activeWindow());
    box.setObjectName(QStringLiteral("MessageListBox"));
    box.setWindowTitle(title);
    const QStyle::StandardPixmap pixmap = kind == MessageKind::Warning ? QStyle::SP_MessageBoxWarning
                                          : kind == MessageKind::Plain ? QStyle::SP_MessageBoxInformation
                                                                       : QStyle::SP_MessageBoxCritical;
    const int iconSize = box.style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, &box);
    auto* icon = new QLabel(&box);
    icon->setPixmap(box.style()->standardIcon(pixmap, nullptr, &box).pixmap(iconSize, iconSize));
    icon->setAlignment(Qt::AlignTop);
    auto* label = new QLabel(text, &box);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The lines are not wrapped, so each stays one visual line; the width computed below is sized
    // to fit them.
    auto* list = new QPlainTextEdit(lines.join(u'\n'), &box);
    list->setObjectName(QStringLiteral("MessageList"));
    list->setReadOnly(true);
    list->setLineWrapMode(QPlainTextEdit::NoWrap);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &box);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &box, &QDialog::accept);

    auto* top = new QHBoxLayout;
    top->addWidget(icon);
    top->addSpacing(8);
    top->addWidget(label, 1);
    auto* layout = new QVBoxLayout(&box);
    layout->addLayout(top);
    layout->addWidget(list, 1);
    layout->addWidget(buttons);

    // As tall as the lines need, but no more than half the screen; as wide as
    // the longest line, but no more than two thirds of it.
    box.ensurePolished();
    list->ensurePolished();
    const QScreen* screen = box.screen();
    const QRect room = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    const QFontMetrics metrics = list->fontMetrics();
    int widest = 0;
    // Only the first 200 lines are measured, which bounds the work for a huge list; a longer line
    // further down scrolls sideways.
    for (const QString& line : lines.mid(0, 200))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    // frame is the list's border and document margins on both sides plus 4 px of slack. It is
    // added to both the height and the width.
    const int frame = 2 * list->frameWidth() + 2 * static_cast<int>(list->document()->documentMargin()) + 4;
    list->setMinimumHeight(metrics.lineSpacing() * 3 + frame);
    // For example, with 14 px line spacing, 10 lines and a frame of 12, the list wants 152 px. On
    // a screen 900 px high the cap is 450 px, so 152 px is used.
    const int listHeight = std::min(static_cast<int>(metrics.lineSpacing() * lines.size()) + frame, room.height() / 2);
    const QMargins margins = layout->contentsMargins();
    // The width is the widest measured line plus the frame, the scroll bar, the layout margins and
    // four average characters. It is clamped between 360 px and two thirds of the screen width.
    const int width = std::clamp(widest + frame + list->verticalScrollBar()->sizeHint().width() + margins.left()
                                     + margins.right() + metrics.averageCharWidth() * 4,
                                 360, room.width() * 2 / 3);
    // Fixing the height makes the box's sizeHint take the computed list height when the box is
    // resized next.
    list->setFixedHeight(std::max(list->minimumHeight(), listHeight));
    box.resize(width, box.sizeHint().height());
    // After sizing, the fixed height is released, so the user can resize the box and the list
    // grows or shrinks with it, down to three lines.
    list->setMinimumHeight(metrics.lineSpacing() * 3 + frame);
    list->setMaximumHeight(QWIDGETSIZE_MAX);
    box.exec();
}

void Messages::Plain(const QString& text)
{
    CurrentSink()->Show(MessageKind::Plain, kApplicationTitle, text);
}

void Messages::Error(const QString& text)
{
    CurrentSink()->Show(MessageKind::Error, QStringLiteral("Error"), text);
}

void Messages::ErrorWithList(const QString& text, const QStringList& lines)
{
    CurrentSink()->ShowList(MessageKind::Error, QStringLiteral("Error"), text, lines);
}

void Messages::Warning(const QString& text)
{
    CurrentSink()->Show(MessageKind::Warning, QStringLiteral("Warning"), text);
}

void Messages::Unexpected(const QString& text)
{
    QString shown = text;
    // A text already ending in '.' is left as it is, so "Disk full." does not become "Disk
    // full..".
    if (!shown.endsWith(u'.'))
        shown += u'.';
    CurrentSink()->Show(MessageKind::Unexpected, kApplicationTitle, shown);
}

UnsavedChangesAnswer Messages::AskAboutUnsavedChanges(const QString& dialogTitle)
{
    // The dialog title serves as both the box title and the subject of the question.
    return CurrentSink()->AskAboutUnsavedChanges(
        dialogTitle, QStringLiteral("%1 has changes that are not saved. Save them before closing?").arg(dialogTitle));
}

bool Messages::Question(const QString& text)
{
    return CurrentSink()->AskYesNo(kApplicationTitle, text);
}

int Messages::Choose(const QString& title, const ChoiceQuestion& question)
{
    return CurrentSink()->Choose(title, question);
}

std::shared_ptr<MessageSink> Messages::Install(std::shared_ptr<MessageSink> sink)
{
    // After the swap, the parameter holds the previous sink, which is returned. Installing it
    // again restores the earlier state.
    std::swap(CurrentSink(), sink);
    return sink;
}

} // namespace trellim
