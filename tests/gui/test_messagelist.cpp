// The message box over a list of lines, as the real sink shows it: however
// many lines, the box fits the screen and the lines scroll inside it.

#include "gui/messages.h"

#include <QApplication>
#include <QDialog>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

using namespace trellim;

// Shows a real list box through MessageBoxSink::ShowList and inspects it from a zero-delay timer
// set up before the call. The timer finds the active modal widget, checks its object name, waits
// until it is exposed, records its frame size, the listed text and the vertical scroll range, then
// accepts it so the call can return. The test then requires the box to fit the primary screen's
// available area, the list to hold every line joined by newlines, and scrolling only for the long
// list.
class MessageListTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void ShowList_FitsTheScreen_LinesScroll_data()
    {
        QTest::addColumn<int>("lines");
        QTest::addColumn<bool>("scrolls");
        QTest::newRow("two lines") << 2 << false;
        QTest::newRow("the 100 an import lists, and one more") << 101 << true;
    }

    void ShowList_FitsTheScreen_LinesScroll()
    {
        QFETCH(int, lines);
        QFETCH(bool, scrolls);
        QStringList texts;
        for (int line = 1; line <= lines; ++line)
            texts.append(
                QStringLiteral("Line %1, CANOpen Index: Error!! CANOpen Index must be between 0x2000 and 0x5FFF.")
                    .arg(line + 1));
        MessageBoxSink sink;
        QSize shown;
        int scrollRange = -1;
        QString listed;
        QTimer::singleShot(0, this, [&] {
            auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            QVERIFY(box);
            QCOMPARE(box->objectName(), QStringLiteral("MessageListBox"));
            QVERIFY(QTest::qWaitForWindowExposed(box));
            shown = box->frameGeometry().size();
            auto* list = box->findChild<QPlainTextEdit*>("MessageList");
            listed = list->toPlainText();
            scrollRange = list->verticalScrollBar()->maximum();
            box->accept();
        });

        sink.ShowList(MessageKind::Error, "Error",
                      "Nothing was imported from bad.csv; fix these lines and import it again:", texts);

        const QRect room = QApplication::primaryScreen()->availableGeometry();
        QVERIFY2(shown.height() <= room.height() && shown.width() <= room.width(),
                 qPrintable(QStringLiteral("%1 x %2").arg(shown.width()).arg(shown.height())));
        QCOMPARE(listed, texts.join(u'\n'));
        // A scroll maximum above zero means the list scrolls; two lines must fit without it.
        QCOMPARE(scrollRange > 0, scrolls);
    }
};

QTEST_MAIN(MessageListTest)
#include "test_messagelist.moc"
