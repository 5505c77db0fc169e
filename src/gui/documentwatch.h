#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QFileSystemWatcher;
class QTimer;

namespace trellim {

// Tells when another program changes a document a dialog shows: from Start
// the file's content (or its absence) is what the dialog shows, and Changed
// is emitted once the file holds something else. The file and its folder are
// both watched, so that a file replaced whole (saved through a temporary
// file, deleted and made again) is noticed too.
class DocumentWatch : public QObject {
    Q_OBJECT

public:
    explicit DocumentWatch(QObject* parent = nullptr);

    // Takes what path holds now as shown, and watches it from now on.
    void Start(const QString& path);
    void Stop();
    bool Active() const { return !path_.isEmpty(); }
    QString Path() const { return path_; }

    // Takes what the file holds now as shown: after the dialog saved or read it again.
    void TakeAsShown();
    // Reads the file: whether it holds other than what was taken as shown.
    bool ChangedOnDisk() const;

Q_SIGNALS:
    // Once for each new content found on disk.
    void Changed();

private:
    void Look();

    QFileSystemWatcher* watcher_;
    QTimer* settle_;
    QString path_;
    QByteArray shown_;    // fingerprint of what the dialog shows
    QByteArray reported_; // fingerprint of the last content Changed was emitted for
};

} // namespace trellim
