// "Report..."'s runner: the work off the event loop under a progress dialog,
// and its Cancel, which leaves no file.

#include "app/reportrun.h"

#include "report/reportproject.h"

#include <QApplication>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>

using namespace trellim;
using namespace trellim::fixtures;
using namespace trellim::reporttest;

namespace {

// Runs check on the progress dialog once the run's event loop turns.
void OnProgressDialog(QWidget& parent, const std::function<void(QProgressDialog&)>& check)
{
    // With a zero delay, the check runs on the first turn of whatever event loop comes next.
    // Because RunReport is called synchronously, that is the loop RunReport runs itself. check is
    // copied into the lambda; parent is used as the timer's context.
    QTimer::singleShot(0, &parent, [&parent, check] {
        // The dialog is found by its object name among the parent's descendants.
        auto* progress = parent.findChild<QProgressDialog*>(QStringLiteral("ReportProgress"));
        // A failed QVERIFY here only returns from the lambda, but QTest still records the failure.
        QVERIFY(progress);
        check(*progress);
    });
}

} // namespace

class ReportRunTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void Run_WritesUnderAProgressDialog()
    {
        QTemporaryDir dir;
        const QString folder = WriteProject(dir, Project{});
        const QString path = dir.filePath("r.pdf");
        QWidget parent;
        bool shown = false;
        // Records whether the dialog was visible at the moment the check ran, while the work was
        // still under way.
        OnProgressDialog(parent, [&](QProgressDialog& progress) { shown = progress.isVisible(); });

        const ReportRunOutcome outcome = RunReport(&parent, folder, path, ReportFormat::Pdf, ReportPageSize::A4);

        QCOMPARE(outcome, ReportRunOutcome::Written);
        QVERIFY(shown);
        QVERIFY(ReadFile(path).startsWith("%PDF-"));
        // No progress dialog remains under the parent once RunReport returns.
        QVERIFY(!parent.findChild<QProgressDialog*>());
    }

    void Run_Cancel_WritesNothingAndLeavesAnEarlierFile()
    {
        QTemporaryDir dir;
        // The largest project makes the work last long enough for the click to land before it
        // finishes.
        const QString folder = WriteProject(dir, LargestProject());
        const QString path = dir.filePath("r.pdf");
        // A file already at the target path must survive a cancelled run unchanged.
        WriteFile(path, "earlier");
        QWidget parent;
        OnProgressDialog(parent, [](QProgressDialog& progress) {
            // Clicks the first push button inside the progress dialog, its Cancel button.
            QTest::mouseClick(progress.findChild<QPushButton*>(), Qt::LeftButton);
        });

        const ReportRunOutcome outcome = RunReport(&parent, folder, path, ReportFormat::Pdf, ReportPageSize::A4);

        QCOMPARE(outcome, ReportRunOutcome::Cancelled);
        // The worker ends on its own; its result is dropped.
        QTRY_VERIFY_WITH_TIMEOUT(!qApp->findChild<QThread*>(QStringLiteral("ReportWorker")), 60000);
        // The earlier bytes are still there, so the cancelled run never wrote to the path.
        QCOMPARE(ReadFile(path), QByteArray("earlier"));
    }
};

QTEST_MAIN(ReportRunTest)
#include "test_report_run.moc"
