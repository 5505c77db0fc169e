#pragma once

#include "gui/messages.h"

#include <QList>

namespace trellim {

// Records messages instead of showing them; installed for the lifetime of
// the recorder. Used by the tests.
class MessageRecorder : public MessageSink {
public:
    struct Entry {
        MessageKind kind;
        QString title;
        QString text;
    };

    void Show(MessageKind kind, const QString& title, const QString& text) override
    {
        entries.append({kind, title, text});
    }

    // Questions are kept apart from the messages; each gets unsavedAnswer.
    UnsavedChangesAnswer AskAboutUnsavedChanges(const QString&, const QString& text) override
    {
        questions.append(text);
        return unsavedAnswer;
    }

    // Yes/no questions are recorded with the messages, as kind Question,
    // and each gets yesNoAnswer.
    bool AskYesNo(const QString& title, const QString& text) override
    {
        entries.append({MessageKind::Question, title, text});
        return yesNoAnswer;
    }

    // Recorded in questions too; each takes the first of chosenAnswers (an
    // answer's text without its "&"), the question's cancel answer when none is left.
    int Choose(const QString&, const ChoiceQuestion& question) override
    {
        questions.append(question.Text);
        if (chosenAnswers.isEmpty())
            return question.CancelAnswer;
        const QString wanted = chosenAnswers.takeFirst();
        for (int answer = 0; answer < question.Answers.size(); ++answer) {
            if (QString(question.Answers[answer]).remove(u'&') == wanted)
                return answer;
        }
        qFatal("the question \"%s\" has no answer \"%s\"", qPrintable(question.Text), qPrintable(wanted));
    }

    QStringList Texts() const
    {
        QStringList texts;
        for (const Entry& entry : entries)
            texts.append(entry.text);
        return texts;
    }

    QList<Entry> entries;
    QStringList questions;
    UnsavedChangesAnswer unsavedAnswer = UnsavedChangesAnswer::Discard;
    QStringList chosenAnswers;
    bool yesNoAnswer = false;
};

// Installs a recorder for one scope and restores the previous sink after.
class ScopedMessageRecorder {
public:
    ScopedMessageRecorder() : recorder_(std::make_shared<MessageRecorder>()), previous_(Messages::Install(recorder_)) {}
    ~ScopedMessageRecorder() { Messages::Install(previous_); }
    ScopedMessageRecorder(const ScopedMessageRecorder&) = delete;
    ScopedMessageRecorder& operator=(const ScopedMessageRecorder&) = delete;

    MessageRecorder& operator*() { return *recorder_; }
    MessageRecorder* operator->() { return recorder_.get(); }

private:
    std::shared_ptr<MessageRecorder> recorder_;
    std::shared_ptr<MessageSink> previous_;
};

} // namespace trellim
