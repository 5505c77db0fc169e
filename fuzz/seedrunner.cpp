// The main() of a fuzz target in the normal build: feeds the target the
// empty input and then every file of the seed folders (or the files) named
// on the command line, once each, as libFuzzer starts its run. A broken
// expectation aborts as in the fuzz build; a target that does not compile
// fails the build. Usage: <target> SEED_FOLDER_OR_FILE...
#include "fuzzsupport.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QStringList>

#include <cstdio>

namespace {

QStringList SeedFiles(const QString& path)
{
    if (!QFileInfo(path).isDir())
        return {path};
    QStringList files;
    QDirIterator folder(path, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (folder.hasNext())
        files << folder.next();
    files.sort();
    return files;
}

void Run(const QByteArray& input)
{
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.constData()), static_cast<size_t>(input.size()));
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s SEED_FOLDER_OR_FILE...\n", argv[0]);
        return 2;
    }
    Run({});
    int seeds = 0;
    for (int i = 1; i < argc; ++i) {
        for (const QString& path : SeedFiles(QString::fromLocal8Bit(argv[i]))) {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "cannot read %s: %s\n", qPrintable(path), qPrintable(file.errorString()));
                return 1;
            }
            // Named first: an abort in the target then says which seed it was.
            std::printf("%s\n", qPrintable(path));
            std::fflush(stdout);
            Run(file.readAll());
            ++seeds;
        }
    }
    // A folder that went missing or empty would otherwise pass unnoticed.
    if (seeds == 0) {
        std::fprintf(stderr, "no seed found\n");
        return 1;
    }
    std::printf("%d seeds and the empty input ran\n", seeds);
    return 0;
}
