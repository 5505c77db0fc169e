#include "reportrun.h"

#include "documents/error.h"
#include "documents/savefile.h"
#include "report/reportcontent.h"
#include "report/reporthtml.h"
#include "report/reportoutline.h"
#include "report/reportpdf.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QMetaObject>
#include <QPointer>
#include <QProgressDialog>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace trellim {

namespace {

// What the worker hands back; shared, as a cancelled worker outlives the run.
struct ReportWork {
    std::atomic<bool> Cancelled{false};
    QByteArray Bytes;
    std::optional<QString> Failure;
};

// Runs on the worker: QtGui only (QTextDocument, QPdfWriter, fonts), on
// objects this thread makes and owns; nothing of the GUI thread is touched.
void MakeReport(ReportWork& work, const QString& folder, ReportFormat format, ReportPageSize pageSize,
                const std::function<void(int step)>& stepDone)
{
    try {
        const ReportContent content = GatherReportContent(folder, QDateTime::currentDateTime());
        stepDone(1);
        if (work.Cancelled)
            return;
        const ReportOutline outline = BuildReportOutline(content);
        work.Bytes =
            format == ReportFormat::Html ? RenderReportHtml(outline) : RenderReportPdf(outline, pageSize).Bytes;
        stepDone(2);
    } catch (const Error& error) {
        work.Failure = error.message();
    } catch (const std::exception& error) {
        work.Failure = QString::fromLocal8Bit(error.what());
    }
}

} // namespace

ReportRunOutcome RunReport(QWidget* parent, const QString& folder, const QString& path, ReportFormat format,
                           ReportPageSize pageSize)
{
    QProgressDialog progress(QStringLiteral("Reading the project..."), QStringLiteral("Cancel"), 0, 3, parent);
    progress.setObjectName(QStringLiteral("ReportProgress"));
    progress.setWindowTitle(QStringLiteral("Report"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(0);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    progress.setValue(0);
    progress.show();

    const auto work = std::make_shared<ReportWork>();
    QPointer<QProgressDialog> shown(&progress);
    const auto stepDone = [shown, path](int step) {
        // Queued to the dialog's thread; dropped once the dialog is gone.
        QMetaObject::invokeMethod(qApp, [shown, step, path] {
            if (!shown)
                return;
            shown->setValue(step);
            shown->setLabelText(step == 1 ? QStringLiteral("Laying out the report...")
                                          : QStringLiteral("Writing %1...").arg(QDir::toNativeSeparators(path)));
        });
    };
    QThread* worker = QThread::create(
        [work, folder, format, pageSize, stepDone] { MakeReport(*work, folder, format, pageSize, stepDone); });
    // A cancelled worker runs on to its end: the application waits for it
    // when it quits rather than destroy a running thread.
    worker->setObjectName(QStringLiteral("ReportWorker"));
    worker->setParent(qApp);
    QObject::connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, worker, [worker] { worker->wait(); });

    QEventLoop loop;
    QObject::connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
    QObject::connect(&progress, &QProgressDialog::canceled, &loop, &QEventLoop::quit);
    worker->start();
    loop.exec();

    if (progress.wasCanceled()) {
        work->Cancelled = true;
        return ReportRunOutcome::Cancelled;
    }
    if (work->Failure)
        throw Error(*work->Failure);
    SaveFileWhole(path, work->Bytes);
    return ReportRunOutcome::Written;
}

} // namespace trellim
