#include "documentwatch.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QTimer>

namespace trellim {

namespace {

// The file's content in a few bytes; a missing or unreadable file has its own.
QByteArray Fingerprint(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArrayLiteral("absent");
    QCryptographicHash hash(QCryptographicHash::Sha1);
    if (!hash.addData(&file))
        return QByteArrayLiteral("unreadable");
    return hash.result();
}

// An editor writes its file through a temporary file and a rename: the
// folder and the file change a few times in a row; look once they settle.
constexpr int kSettleMilliseconds = 100;

} // namespace

DocumentWatch::DocumentWatch(QObject* parent)
    : QObject(parent),
      watcher_(new QFileSystemWatcher(this)),
      settle_(new QTimer(this))
{
    settle_->setSingleShot(true);
    settle_->setInterval(kSettleMilliseconds);
    connect(settle_, &QTimer::timeout, this, &DocumentWatch::Look);
    connect(watcher_, &QFileSystemWatcher::fileChanged, settle_, qOverload<>(&QTimer::start));
    connect(watcher_, &QFileSystemWatcher::directoryChanged, settle_, qOverload<>(&QTimer::start));
}

void DocumentWatch::Start(const QString& path)
{
    Stop();
    path_ = path;
    TakeAsShown();
    const QString folder = QFileInfo(path).absolutePath();
    if (QFileInfo(folder).isDir())
        watcher_->addPath(folder);
    if (QFileInfo::exists(path))
        watcher_->addPath(path);
}

void DocumentWatch::Stop()
{
    settle_->stop();
    if (!watcher_->files().isEmpty())
        watcher_->removePaths(watcher_->files());
    if (!watcher_->directories().isEmpty())
        watcher_->removePaths(watcher_->directories());
    path_.clear();
    shown_.clear();
    reported_.clear();
}

void DocumentWatch::TakeAsShown()
{
    if (!Active())
        return;
    shown_ = Fingerprint(path_);
    reported_ = shown_;
}

bool DocumentWatch::ChangedOnDisk() const
{
    return Active() && Fingerprint(path_) != shown_;
}

void DocumentWatch::Look()
{
    if (!Active())
        return;
    // A file replaced by a rename is a new file: watch that one.
    if (QFileInfo::exists(path_) && !watcher_->files().contains(path_))
        watcher_->addPath(path_);
    const QByteArray now = Fingerprint(path_);
    if (now == reported_)
        return;
    reported_ = now;
    if (now != shown_)
        Q_EMIT Changed();
}

} // namespace trellim
