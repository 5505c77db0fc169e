/*
 * Keeps at most one worker thread and one waiting folder: Review queues a folder, StartWaiting
 * runs it on a low-priority thread, and Finish, on the owner's thread, collects the result and
 * starts the queued folder.
 */
#include "projectreviewer.h"

#include <QThread>

#include <utility>

namespace trellim {

ProjectReviewer::ProjectReviewer(QObject* parent) : QObject(parent) {}

ProjectReviewer::~ProjectReviewer()
{
    if (!thread_)
        return;
    cancelled_ = true;
    thread_->wait();
    delete thread_;
}

void ProjectReviewer::Review(const QString& folder)
{
    waiting_ = folder;
    if (!thread_) {
        StartWaiting();
        return;
    }
    // The same folder just waits; another folder cancels the running review, so its result is
    // dropped.
    if (folder != runningFolder_)
        cancelled_ = true;
}

void ProjectReviewer::StartWaiting()
{
    runningFolder_ = *std::exchange(waiting_, std::nullopt);
    cancelled_ = false;
    thread_ = QThread::create([this, folder = runningFolder_] { result_ = ReviewProject(folder, cancelled_); });
    connect(thread_, &QThread::finished, this, &ProjectReviewer::Finish);
    // The review is background work: the window's thread goes first.
    thread_->start(QThread::LowPriority);
}

void ProjectReviewer::Finish()
{
    thread_->wait();
    delete std::exchange(thread_, nullptr);
    // Copied before StartWaiting, which resets cancelled_ and runningFolder_.
    const bool cancelled = cancelled_;
    const QString folder = runningFolder_;
    ProjectReview review = std::move(result_);
    result_ = {};
    // The next review starts first, so that a receiver sees it running.
    if (waiting_)
        StartWaiting();
    if (!cancelled)
        Q_EMIT Reviewed(folder, review);
}

} // namespace trellim
