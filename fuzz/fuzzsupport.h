#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// Each target defines this; libFuzzer calls it in the fuzz build, the seed
// runner (seedrunner.cpp) in the normal build.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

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

// A folder of this process for documents the code under test reads by path,
// removed at exit. The path is never destroyed: the removal at exit runs
// after the destructors of statics made later than it was registered.
inline const QString& ScratchFolder()
{
    static const QString* const folder = [] {
        const auto* path = new QString(QDir::tempPath() + QStringLiteral("/trellim-fuzz-")
                                       + QString::number(QCoreApplication::applicationPid()));
        QDir().mkpath(*path);
        std::atexit([] { QDir(ScratchFolder()).removeRecursively(); });
        return path;
    }();
    return *folder;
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
