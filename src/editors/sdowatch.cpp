#include "editors/sdowatch.h"

#include "editors/sdoreadpanel.h"
#include "editors/sdotablemodel.h"
#include "probe/probeplan.h"
#include "watch/watchpanel.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTableView>

#include <memory>

namespace trellim {

WatchPanel* AddSdoWatch(SdoTableModel* model, QTableView* grid, SdoReadPanel* reader,
                        std::function<QString()> generalParametersPath)
{
    // The texts each watched row had when the watch started: a row whose
    // texts change no longer maps what is read.
    auto started = std::make_shared<QHash<int, SdoGridRow>>();
    QWidget* dialog = grid->window();
    auto* panel = new WatchPanel(
        dialog,
        [model, grid, started] {
            started->clear();
            ProbePlan plan;
            for (int row : SdoReadPanel::RowsToRead(*model, grid->selectionModel())) {
                const SdoGridRow& texts = model->Rows().at(row);
                started->insert(row, texts);
                AddSdoRow(plan, texts, row + 1);
            }
            return plan;
        },
        std::move(generalParametersPath));
    // Values show as the row's format cells say, as typed: saved or not.
    panel->SetFormatSource([model](const QList<ProbeRequest>& requests) {
        QList<std::optional<ValueFormat>> formats;
        formats.reserve(requests.size());
        for (const ProbeRequest& request : requests) {
            const ValueFormatTexts texts = model->Formats().value(request.Place.Row - 1);
            formats.append(texts.Empty() ? std::nullopt : ResolveValueFormat(texts).Format);
        }
        return formats;
    });
    panel->Toggle()->setMinimumWidth(reader->ReadButton()->sizeHint().width() / 2);
    if (auto* layout = qobject_cast<QBoxLayout*>(reader->layout()))
        layout->insertWidget(layout->indexOf(reader->ReadButton()) + 1, panel->Toggle());

    // One "Hex" box for the values read and those watched.
    panel->FollowHexBox(reader->HexToggle());
    reader->HexToggle()->setToolTip(
        QStringLiteral("Shows the values read and watched in hexadecimal ($0011) instead of decimal (17)."));

    // One reader of the rows at a time: each ends the other. What the last
    // read found is not what the watch finds now: its line goes.
    QObject::connect(panel, &WatchPanel::Starting, reader, [reader] {
        reader->Cancel();
        reader->Summary()->clear();
        reader->Summary()->setToolTip(QString());
    });
    QObject::connect(reader->ReadButton(), &QPushButton::clicked, panel, &WatchPanel::Stop);

    QObject::connect(model, &QAbstractItemModel::dataChanged, panel,
                     [model, panel, started](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                         if (!panel->IsWatching())
                             return;
                         // A format shows the same registers another way: the watch goes on.
                         if (bottomRight.column() >= SdoTypeColumn)
                             panel->RefreshFormats();
                         QList<int> edited;
                         for (int row = topLeft.row(); row <= bottomRight.row(); ++row) {
                             const auto texts = started->constFind(row);
                             if (texts != started->cend() && *texts != model->Rows().value(row))
                                 edited << row + 1;
                         }
                         if (!edited.isEmpty())
                             panel->StopEdited(
                                 [&edited](const FindingPlace& place) { return edited.contains(place.Row); });
                     });
    // Rows that move no longer match their numbers.
    QObject::connect(model, &QAbstractItemModel::modelReset, panel, &WatchPanel::Stop);
    QObject::connect(model, &QAbstractItemModel::layoutChanged, panel, &WatchPanel::Stop);
    QObject::connect(model, &QAbstractItemModel::rowsInserted, panel, &WatchPanel::Stop);
    QObject::connect(model, &QAbstractItemModel::rowsRemoved, panel, &WatchPanel::Stop);
    return panel;
}

} // namespace trellim
