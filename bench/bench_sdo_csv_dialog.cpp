// "Import CSV..." of the SDO setting dialog on a 16 MiB file, offscreen:
// the time until the grid shows the rows (or the failures' box), the longest
// time the window did not answer meanwhile (a 10 ms timer's longest gap), and
// how far the process's peak resident memory rose over what it held with the
// dialog shown. With "cli", the same process does instead what
// `trellim-cli sdo import` does (read, import, compose var.xml's text) on its
// main thread, for the figure to compare with. One run per shape and way, as
// the peak is the process's (reset through /proc/self/clear_refs, Linux):
//
//   QT_QPA_PLATFORM=offscreen bench_sdo_csv_dialog long-mnemonic|long-rows|failing [cli]
//
// long-mnemonic: one row whose mnemonic fills the file; long-rows: 1400 rows of
// 12 KB mnemonics; failing: a million short rows that fail their checks.
// Compare with `/usr/bin/time -f "%e s %M KB" trellim-cli sdo import PROJECT FILE`
// on the file the program leaves in /tmp (its path is printed).

#include "documents/fileaccess.h"
#include "documents/sdocsv.h"
#include "editors/sdocsvbuttons.h"
#include "editors/sdosettingdialog.h"
#include "gui/messages.h"
#include "workspace/workspace.h"

#include "benchfigures.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>

using namespace trellim;
using namespace trellim::bench;

namespace {

constexpr qsizetype kFileBytes = 16 * 1024 * 1024;
const QByteArray kHeader = "Index,Address,AddressWord,Quantity,ReadWrite,Mnemonic\n";
const QByteArray kRowStart = ",10.0.0.1,0,1,RO - Input Register (Fun 4),";

QByteArray Csv(const QByteArray& shape)
{
    QByteArray csv = kHeader;
    csv.reserve(kFileBytes);
    if (shape == "long-mnemonic") {
        csv += "$2000" + kRowStart;
        csv += QByteArray(kFileBytes - csv.size() - 1, 'a') + '\n';
    } else if (shape == "long-rows") {
        const qsizetype perRow = (kFileBytes - csv.size()) / 1400;
        for (int row = 0; row < 1400; ++row) {
            const QByteArray start = "$" + QByteArray::number(0x2000 + row, 16).toUpper() + kRowStart;
            csv += start + QByteArray(perRow - start.size() - 1, 'b') + '\n';
        }
    } else {
        const QByteArray failing = "1,2,3,4,5,6\n";
        csv += failing.repeated((kFileBytes - csv.size()) / failing.size());
    }
    return csv;
}

// Prints the boxes' first line instead of showing them.
class PrintingSink : public MessageSink {
public:
    void Show(MessageKind, const QString&, const QString& text) override
    {
        std::printf("message: %s\n", qPrintable(text.section(u'\n', 0, 0)));
    }
    UnsavedChangesAnswer AskAboutUnsavedChanges(const QString&, const QString&) override
    {
        return UnsavedChangesAnswer::Discard;
    }
};

QByteArray StatusLine(const char* key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        return "unknown";
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(qstrlen(key)).trimmed();
    }
    return "unknown";
}

// Starts the peak resident memory again from what is resident now.
void ResetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1)
        std::printf("(the peak could not be reset: it counts from the start)\n");
}

qint64 Kilobytes(const QByteArray& figure)
{
    return figure.split(' ').first().toLongLong();
}

bool ImportAsTheCliDoes(const QString& path)
{
    const SdoCsvImport imported = ImportSdoCsv(ReadRegularFile(path, SdoCsvMaxBytes), path);
    if (!imported.Failures.isEmpty())
        return false;
    return !SdoVariablesBytes(imported.SdoRows).isEmpty();
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const QByteArray shape = argc > 1 ? QByteArray(argv[1]) : QByteArray("long-mnemonic");
    const bool asTheCli = argc > 2 && QByteArray(argv[2]) == "cli";
    Messages::Install(std::make_shared<PrintingSink>());

    const QString csvPath = QDir::temp().filePath(QStringLiteral("bench_sdo_%1.csv").arg(QString::fromLatin1(shape)));
    {
        QFile file(csvPath);
        if (!file.open(QIODevice::WriteOnly) || file.write(Csv(shape)) < 0)
            qFatal("cannot write %s", qPrintable(csvPath));
    }
    QTemporaryDir project;
    Workspace workspace;
    workspace.ProjectFolder = project.path();
    UpdateDocumentPaths(workspace);
    SdoSettingDialog dialog(&workspace);
    dialog.show();
    for (int i = 0; i < 10; ++i)
        app.processEvents();
    ResetPeak();
    const qint64 shownKb = Kilobytes(StatusLine("VmRSS:"));
    std::printf("%s (%s)\n", qPrintable(csvPath), asTheCli ? "as trellim-cli sdo import" : "dialog");

    QElapsedTimer sinceTick;
    double longestGap = 0;
    QTimer tick;
    tick.setInterval(10);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        longestGap = std::max(longestGap, MillisecondsSince(sinceTick));
        sinceTick.restart();
    });
    QElapsedTimer timer;
    timer.start();
    sinceTick.start();
    tick.start();
    const bool imported = asTheCli ? ImportAsTheCliDoes(csvPath) : dialog.CsvButtons()->ImportFile(csvPath);
    const double importMs = MillisecondsSince(timer);
    // The grid painted with the new rows.
    dialog.repaint();
    app.processEvents();
    const double paintedMs = MillisecondsSince(timer);
    longestGap = std::max(longestGap, MillisecondsSince(sinceTick));

    std::printf("import %s: %.0f ms, painted after %.0f ms; window unanswered at most %.0f ms\n",
                imported ? "taken" : "refused", importMs, paintedMs, longestGap);
    std::printf("memory: %lld kB resident with the dialog shown, peak %lld kB more during the import\n",
                static_cast<long long>(shownKb), static_cast<long long>(Kilobytes(PeakResident()) - shownKb));
    return 0;
}
