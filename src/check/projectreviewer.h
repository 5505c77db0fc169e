#pragma once

#include "check/projectreview.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <optional>

class QThread;

namespace trellim {

// Reviews projects on a worker thread, one review at a time, so that a large
// project never holds up the event loop. A request while a review of the
// same folder runs waits for it and follows it (the latest request only);
// one for another folder cancels the running review, whose result is then
// dropped. Results arrive in the order of the reviews, on the thread that
// owns the reviewer.
class ProjectReviewer : public QObject {
    Q_OBJECT

public:
    explicit ProjectReviewer(QObject* parent = nullptr);
    // Cancels a running review and waits for its thread.
    ~ProjectReviewer() override;

    void Review(const QString& folder);
    // A review runs or waits.
    bool IsBusy() const { return thread_ != nullptr; }

Q_SIGNALS:
    void Reviewed(const QString& folder, const trellim::ProjectReview& review);

private:
    void StartWaiting();
    void Finish();

    QThread* thread_ = nullptr;
    QString runningFolder_;
    std::optional<QString> waiting_;
    std::atomic_bool cancelled_{false};
    ProjectReview result_; // written by the worker, read once its thread has ended
};

} // namespace trellim
