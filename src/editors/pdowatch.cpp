/*
 * Builds the watch panel of the PDO dialog. The panel's probe plan is rebuilt from the dialog's
 * current values each time the panel calls for it, and its formats come from the grids' typed
 * format cells. On the panel's first Starting signal, each of the eight grid models gets a
 * dataChanged handler. Edits of word cells stop watching the rows they touch; edits that reach the
 * format columns only refresh the shown formats.
 */
#include "editors/pdowatch.h"

#include "editors/pdosettingdialog.h"
#include "editors/pdotablemodel.h"
#include "probe/probeplan.h"
#include "watch/watchpanel.h"

#include <QAbstractItemModel>
#include <QTableView>

#include <memory>

namespace trellim {

namespace {

// Edits of a grid's cells stop watching the words of their rows.
void StopOnEdits(PdoSettingDialog* dialog, WatchPanel* panel)
{
    // Both directions and PDOs 1..PdoCount: every grid of the dialog.
    for (const PdoDirection direction : {PdoDirection::Transmit, PdoDirection::Receive}) {
        for (int pdo = 1; pdo <= PdoCount; ++pdo) {
            // The panel is the context object, so each handler goes away with the panel.
            QObject::connect(
                dialog->Grid(direction, pdo)->model(), &QAbstractItemModel::dataChanged, panel,
                [dialog, panel, direction, pdo](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                    if (!panel->IsWatching())
                        return;
                    // A format shows the same register another way: the watch goes on.
                    const int typeColumn = dialog->Model(direction, pdo)->TypeColumn();
                    // ApplyEdits widens a format edit to Type..Unit, so any format change ends at
                    // or past typeColumn.
                    if (bottomRight.column() >= typeColumn)
                        panel->RefreshFormats();
                    // A block lying wholly in the format columns touches no word cell; a block
                    // from Mnemonic to Type both refreshes and stops.
                    if (topLeft.column() >= typeColumn)
                        return;
                    // Rows count from 0 and words from 1: rows 1..2 stop words 2..3.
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
        std::move(generalParametersPath));
    // Each word as its format cells say, as typed: saved or not.
    panel->SetFormatSource([dialog](const QList<ProbeRequest>& requests) {
        QList<std::optional<ValueFormat>> formats;
        formats.reserve(requests.size());
        for (const ProbeRequest& request : requests) {
            const FindingPlace& place = request.Place;
            std::optional<ValueFormat> format;
            // Places outside the grids get no format.
            if (place.Pdo >= 1 && place.Pdo <= PdoCount && place.Word >= 1 && place.Word <= PdoWordCount) {
                const ValueFormatTexts& texts =
                    dialog->Model(place.Direction, place.Pdo)->WordFormats()[static_cast<std::size_t>(place.Word - 1)];
                if (!texts.Empty())
                    format = ResolveValueFormat(texts).Format;
            }
            // One entry per request, in request order, empty where no format applies.
            formats.append(format);
        }
        return formats;
    });
    // The shared flag makes only the first Starting connect the handlers; later starts would
    // otherwise connect them again and again.
    QObject::connect(panel, &WatchPanel::Starting, panel, [dialog, panel, following] {
        if (!*following) {
            *following = true;
            StopOnEdits(dialog, panel);
        }
    });
    return panel;
}

} // namespace trellim
