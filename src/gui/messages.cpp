#include "gui/messages.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace trellim {

namespace {

std::shared_ptr<MessageSink>& CurrentSink()
{
    static std::shared_ptr<MessageSink> sink = std::make_shared<MessageBoxSink>();
    return sink;
}

} // namespace

void MessageBoxSink::Show(MessageKind kind, const QString& title, const QString& text)
{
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
    if (box.clickedButton() == save)
        return UnsavedChangesAnswer::Save;
    if (box.clickedButton() == discard)
        return UnsavedChangesAnswer::Discard;
    return UnsavedChangesAnswer::KeepEditing;
}

bool MessageSink::AskYesNo(const QString&, const QString&)
{
    return false;
}

bool MessageBoxSink::AskYesNo(const QString& title, const QString& text)
{
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No,
                    QApplication::activeWindow());
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

int MessageBoxSink::Choose(const QString& title, const ChoiceQuestion& question)
{
    QMessageBox box(QMessageBox::Question, title, question.Text, QMessageBox::NoButton, QApplication::activeWindow());
    QList<QPushButton*> buttons;
    for (const QString& answer : question.Answers)
        buttons.append(box.addButton(answer, QMessageBox::ActionRole));
    box.setDefaultButton(buttons.value(question.DefaultAnswer));
    box.setEscapeButton(buttons.value(question.CancelAnswer));
    box.exec();
    const qsizetype chosen = buttons.indexOf(box.clickedButton());
    return chosen >= 0 ? static_cast<int>(chosen) : question.CancelAnswer;
}

void Messages::Plain(const QString& text)
{
    CurrentSink()->Show(MessageKind::Plain, kApplicationTitle, text);
}

void Messages::Error(const QString& text)
{
    CurrentSink()->Show(MessageKind::Error, QStringLiteral("Error"), text);
}

void Messages::Warning(const QString& text)
{
    CurrentSink()->Show(MessageKind::Warning, QStringLiteral("Warning"), text);
}

void Messages::Unexpected(const QString& text)
{
    QString shown = text;
    if (!shown.endsWith(u'.'))
        shown += u'.';
    CurrentSink()->Show(MessageKind::Unexpected, kApplicationTitle, shown);
}

UnsavedChangesAnswer Messages::AskAboutUnsavedChanges(const QString& dialogTitle)
{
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
    std::swap(CurrentSink(), sink);
    return sink;
}

} // namespace trellim
