#include "editors/pdowatch.h"

#include "documents/valueformats.h"
#include "editors/pdosettingdialog.h"
#include "probe/probeplan.h"
#include "watch/watchpanel.h"

#include <QAbstractItemModel>
#include <QDir>
#include <QFileInfo>
#include <QTableView>

#include <memory>

namespace trellim {

namespace {

// Edits of a grid's cells stop watching the words of their rows.
void StopOnEdits(PdoSettingDialog* dialog, WatchPanel* panel)
{
    for (const PdoDirection direction : {PdoDirection::Transmit, PdoDirection::Receive}) {
        for (int pdo = 1; pdo <= PdoCount; ++pdo) {
            QObject::connect(dialog->Grid(direction, pdo)->model(), &QAbstractItemModel::dataChanged, panel,
                             [panel, direction, pdo](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                                 if (!panel->IsWatching())
                                     return;
                                 const int first = topLeft.row() + 1;
                                 const int last = bottomRight.row() + 1;
                                 panel->StopEdited([&](const FindingPlace& place) {
                                     return place.Direction == direction && place.Pdo == pdo && place.Word >= first
                                            && place.Word <= last;
                                 });
                             });
        }
    }
}

} // namespace

WatchPanel* AddPdoWatch(PdoSettingDialog* dialog, std::function<QString()> generalParametersPath)
{
    // The grids are made at the first showing: their edits are followed from
    // the first watch on.
    auto following = std::make_shared<bool>(false);
    auto* panel = new WatchPanel(
        dialog,
        [dialog] {
            ProbePlan plan;
            AddPdoWords(plan, dialog->Values());
            return plan;
        },
        generalParametersPath);
    // Each word as decoding.xml in the project folder says, read when the watch starts.
    panel->SetFormatSource([generalParametersPath](const QList<ProbeRequest>& requests) {
        const ValueFormatsRead read =
            ReadValueFormats(QDir(QFileInfo(generalParametersPath()).path()).filePath(ValueFormatsFileName));
        QList<std::optional<ValueFormat>> formats;
        formats.reserve(requests.size());
        for (const ProbeRequest& request : requests)
            formats.append(
                UsablePdoWordFormat(read.Formats, {request.Place.Direction, request.Place.Pdo, request.Place.Word}));
        return formats;
    });
    QObject::connect(panel, &WatchPanel::Starting, panel, [dialog, panel, following] {
        if (!*following) {
            *following = true;
            StopOnEdits(dialog, panel);
        }
    });
    return panel;
}

} // namespace trellim
