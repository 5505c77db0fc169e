#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace trellim::fuzz {

inline QByteArray InputBytes(const uint8_t* data, size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

// Reports a broken expectation and aborts, which libFuzzer records as a finding.
[[noreturn]] inline void Fail(const char* what, const QByteArray& detail = {})
{
    std::fprintf(stderr, "fuzz finding: %s\n%s\n", what, detail.constData());
    std::abort();
}

// A folder of this process for documents the code under test reads by path.
inline const QString& ScratchFolder()
{
    static const QString folder = [] {
        const QString path = QDir::tempPath() + QStringLiteral("/trellim-fuzz-") + QString::number(getpid());
        QDir().mkpath(path);
        std::atexit([] { QDir(ScratchFolder()).removeRecursively(); });
        return path;
    }();
    return folder;
}

// Writes bytes to name in the scratch folder, or removes the file for a null array.
inline QString PutFile(const QString& name, const QByteArray& bytes, bool present = true)
{
    const QString path = ScratchFolder() + u'/' + name;
    QFile::remove(path);
    if (present) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            Fail("cannot write a scratch file");
    }
    return path;
}

} // namespace trellim::fuzz
