#include "sdocsvimportjob.h"

#include "documents/error.h"
#include "documents/fileaccess.h"
#include "documents/sdocsv.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <memory>

namespace trellim {

namespace {

// The steps of the work, as the progress box counts them.
enum Step { kReading, kChecking, kBuildingRows, kStepCount };

struct Job {
    std::atomic<bool> cancelled = false;
    std::atomic<int> step = kReading;
    SdoCsvImportOutcome outcome;
};

// Each step lets go of what the one before it needed, so that at most two
// forms of the table are held at once.
void Run(Job& job, const QString& path)
{
    try {
        SdoCsvImport imported;
        {
            const QByteArray bytes = ReadRegularFile(path, SdoCsvMaxBytes);
            if (job.cancelled)
                return;
            job.step = kChecking;
            imported = ImportSdoCsv(bytes, QFileInfo(path).fileName());
        }
        if (!imported.Failures.isEmpty()) {
            job.outcome.Failures = std::move(imported.Failures);
            job.outcome.FailureCount = imported.FailureCount;
            return;
        }
        if (job.cancelled)
            return;
        job.step = kBuildingRows;
        // The rows exactly as the dialog shows them once var.xml is saved and read again.
        const QByteArray document = SdoVariablesBytes(imported.SdoRows);
        job.outcome.Formats = std::move(imported.Formats);
        imported = {};
        job.outcome.Rows = SdoVariablesFromBytes(document, SdoGridRowCount).Rows;
    } catch (const Error& error) {
        job.outcome.Error = error.message();
    }
}

constexpr int kProgressDelayMilliseconds = 400;
constexpr int kProgressTickMilliseconds = 100;

} // namespace

SdoCsvImportOutcome RunSdoCsvImport(const QString& path, QWidget* window)
{
    auto job = std::make_shared<Job>();
    QThread* worker = QThread::create([job, path] { Run(*job, path); });

    QProgressDialog progress(QStringLiteral("Importing %1...").arg(QFileInfo(path).fileName()),
                             QStringLiteral("&Cancel"), 0, kStepCount, window);
    progress.setObjectName(QStringLiteral("ImportProgress"));
    progress.setWindowTitle(QStringLiteral("Import CSV"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    progress.setMinimumDuration(kProgressDelayMilliseconds);
    QTimer tick;
    tick.setInterval(kProgressTickMilliseconds);
    QObject::connect(&tick, &QTimer::timeout, &progress, [&progress, &job] { progress.setValue(job->step); });

    QEventLoop loop;
    bool finished = false;
    QObject::connect(worker, &QThread::finished, &loop, [&finished, &loop] {
        finished = true;
        loop.quit();
    });
    QObject::connect(&progress, &QProgressDialog::canceled, &loop, &QEventLoop::quit);
    worker->start();
    // A modal progress box answers events in setValue: Cancel may come here already.
    progress.setValue(0);
    tick.start();
    if (!progress.wasCanceled() && !finished)
        loop.exec();

    SdoCsvImportOutcome cancelled;
    cancelled.Cancelled = true;
    if (!finished) {
        // The worker ends on its own; the job it shares is dropped with it.
        job->cancelled = true;
        QObject::connect(worker, &QThread::finished, worker, &QObject::deleteLater);
        return cancelled;
    }
    worker->wait();
    delete worker;
    return progress.wasCanceled() ? cancelled : std::move(job->outcome);
}

} // namespace trellim
