#include "app/application.h"
#include "common/messagerecorder.h"
#include "documents/error.h"
#include "gui/guardedaction.h"

#include <QEvent>
#include <QPushButton>
#include <QTest>

using namespace trellim;

namespace {

// An object whose event handling fails on its first event.
class FailingReceiver : public QObject {
public:
    int events = 0;

    bool event(QEvent* event) override
    {
        if (event->type() != QEvent::User)
            return QObject::event(event);
        if (++events == 1)
            throw Error(QStringLiteral("Port vanished"));
        return true;
    }
};

} // namespace

// An error escaping a handler is shown once as the unexpected-error box and
// the application goes on.
class ApplicationTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void Guarded_ErrorInButtonHandler_ShowsUnexpectedBoxAndGoesOn()
    {
        // Caught inside the handler: nothing unwinds through the button's
        // event code, so nothing of it is lost (a leak checker sees none).
        QPushButton button;
        int clicks = 0;
        connect(&button, &QPushButton::clicked, &button, Guarded([&] {
            if (++clicks == 1)
                throw Error(QStringLiteral("Port vanished"));
        }));
        ScopedMessageRecorder messages;

        QTest::mouseClick(&button, Qt::LeftButton);
        QTest::mouseClick(&button, Qt::LeftButton);

        QCOMPARE(clicks, 2);
        QCOMPARE(messages->Texts(), QStringList{"Port vanished."});
        QCOMPARE(messages->entries.first().kind, MessageKind::Unexpected);
    }

    void Notify_ErrorEscapingEventHandler_ShowsUnexpectedBoxAndGoesOn()
    {
        // The net for handlers that do not catch: any receiver, any event.
        FailingReceiver receiver;
        ScopedMessageRecorder messages;

        QEvent first(QEvent::User);
        QCoreApplication::sendEvent(&receiver, &first);
        QEvent second(QEvent::User);
        const bool handled = QCoreApplication::sendEvent(&receiver, &second);

        QCOMPARE(receiver.events, 2);
        QVERIFY(handled);
        QCOMPARE(messages->Texts(), QStringList{"Port vanished."});
        QCOMPARE(messages->entries.first().kind, MessageKind::Unexpected);
    }
};

int main(int argc, char** argv)
{
    TrellimApplication app(argc, argv);
    ApplicationTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_application.moc"
