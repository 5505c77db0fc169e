// The SDO setting dialog with the largest table (1400 full rows), offscreen:
// showing it (clear + load var.xml), "OK" (check + collect + write var.xml)
// and pasting a 1400 x 6 block from the clipboard. Each is run RUNS times;
// the figures are min / median / max in milliseconds, first without and then
// with the repaint that follows, as wall time and as the process's CPU time
// (the latter is the figure to trust on a machine shared with other work).
//
//   bench_sdo_dialog [RUNS]

#include "documents/sdovariables.h"
#include "editors/gridclipboard.h"
#include "editors/sdosettingdialog.h"
#include "editors/sdotablemodel.h"
#include "gui/cellblock.h"
#include "gui/messages.h"
#include "workspace/workspace.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QTableView>
#include <QTemporaryDir>
#include <QUndoStack>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

using namespace trellim;

namespace {

QByteArray LargestTable()
{
    QByteArray xml = "<C_TO_Customer_Protocol>";
    for (int row = 0; row < SdoGridRowCount; ++row) {
        xml += "<row Index=\"" + QByteArray::number(0x2000 + row)
               + "\" IP_Add_B1=\"192\" IP_Add_B2=\"168\" IP_Add_B3=\"1\" IP_Add_B4=\"125\" Address_Word=\""
               + QByteArray::number(row) + "\" Quantity=\"255\" Read_Write=\"" + QByteArray::number(row % 3)
               + "\" Mnemonic=\"Variable number " + QByteArray::number(row + 1) + "\"/>";
    }
    return xml + "</C_TO_Customer_Protocol>";
}

// Fails loudly: a benchmark that times a refused "OK" measures nothing.
class FailingSink : public MessageSink {
public:
    void Show(MessageKind, const QString&, const QString& text) override
    {
        qFatal("unexpected message: %s", qPrintable(text));
    }
    UnsavedChangesAnswer AskAboutUnsavedChanges(const QString&, const QString& text) override
    {
        qFatal("unexpected question: %s", qPrintable(text));
    }
};

void Report(const char* what, int runs, const std::function<void()>& prepare, const std::function<void()>& action)
{
    for (const bool repaint : {false, true}) {
        std::vector<double> times;
        std::vector<double> cpuTimes;
        for (int run = 0; run < runs; ++run) {
            prepare();
            QApplication::processEvents();
            QElapsedTimer timer;
            timer.start();
            const std::clock_t cpuStart = std::clock();
            action();
            if (repaint)
                QApplication::processEvents();
            cpuTimes.push_back(1000.0 * static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC);
            times.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        }
        std::sort(times.begin(), times.end());
        std::sort(cpuTimes.begin(), cpuTimes.end());
        std::printf("%-28s %-12s wall min %7.3f median %7.3f max %7.3f | cpu median %7.3f ms\n", what,
                    repaint ? "+ repaint" : "", times.front(), times[times.size() / 2], times.back(),
                    cpuTimes[cpuTimes.size() / 2]);
    }
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 50;
    Messages::Install(std::make_shared<FailingSink>());

    QTemporaryDir folder;
    Workspace workspace;
    workspace.VariablesPath = folder.filePath(QStringLiteral("var.xml"));
    const QByteArray table = LargestTable();
    QFile file(workspace.VariablesPath);
    if (!file.open(QIODevice::WriteOnly) || file.write(table) != table.size())
        qFatal("cannot write %s", qPrintable(workspace.VariablesPath));
    file.close();

    SdoSettingDialog dialog(&workspace);
    dialog.show();
    QApplication::processEvents();

    std::printf("var.xml: %lld bytes, %d rows; %d runs each\n", static_cast<long long>(table.size()), SdoGridRowCount,
                runs);
    Report(
        "show (clear + load)", runs, [] {}, [&] { dialog.FormShow(); });
    Report(
        "OK (check + collect + save)", runs, [&] { dialog.show(); }, [&] { dialog.Accept(); });
    if (dialog.SdoRows().size() != SdoGridRowCount)
        qFatal("OK collected %lld rows", static_cast<long long>(dialog.SdoRows().size()));

    CellBlock block;
    for (int row = 0; row < SdoGridRowCount; ++row)
        block.append({QStringLiteral("$%1").arg(0x3000 + row, 4, 16, QLatin1Char('0')).toUpper(),
                      QStringLiteral("10.0.%1.%2").arg(row / 256).arg(row % 256), QString::number(row * 2),
                      QStringLiteral("1"), AccessCodeTexts[static_cast<std::size_t>(row % 3)],
                      QStringLiteral("Pasted %1").arg(row)});
    QApplication::clipboard()->setText(CellBlockText(block));
    dialog.Grid()->setCurrentIndex(dialog.Model()->index(0, 0));
    // Each paste changes every cell: the previous one is undone first.
    Report(
        "paste 1400 x 6 cells", runs,
        [&] {
            dialog.UndoStack()->clear();
            dialog.FormShow();
        },
        [&] { dialog.Clipboard()->Paste(); });
    if (dialog.Model()->Text(SdoGridRowCount - 1, 5) != QStringLiteral("Pasted 1399"))
        qFatal("the paste did not reach the last row");
    return 0;
}
