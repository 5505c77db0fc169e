#pragma once

// A folder made unreadable for a test and readable again at the end.

#include <QFile>
#include <QFileInfo>
#include <QString>

namespace trellim::fixtures {

class FolderLock {
public:
    explicit FolderLock(const QString& folder) : folder_(folder), rights_(QFile::permissions(folder))
    {
        QFile::setPermissions(folder_, QFileDevice::Permissions());
    }
    ~FolderLock() { Unlock(); }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // False where taking the rights does not stop this process from reading
    // (root, or a system without such rights): tests of the lock skip then.
    bool Locked() const { return !QFileInfo(folder_).isReadable(); }

    void Unlock() const { QFile::setPermissions(folder_, rights_); }

private:
    QString folder_;
    QFileDevice::Permissions rights_;
};

} // namespace trellim::fixtures
