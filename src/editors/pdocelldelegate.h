#pragma once

#include <QStyledItemDelegate>

#include <functional>

namespace trellim {

// Draws a PDO grid's cells: the words beyond the PDO's dimension dimmed (they
// are still edited and saved, but the PDO does not carry them), and gives a
// cell whose text does not fit a tool tip with the whole text.
class PdoCellDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    // wordsCarried: how many words the PDO's dimension carries now; -1 when
    // the dimension is unknown (nothing is dimmed then). Columns before
    // firstEditableColumn are never dimmed.
    PdoCellDelegate(std::function<int()> wordsCarried, int firstEditableColumn, QObject* parent);

    // The cell's tool tip: its whole text when clipped, and a note on a
    // word beyond the dimension; empty when there is nothing to say.
    QString ToolTipText(const QStyleOptionViewItem& option, const QModelIndex& index) const;

    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    bool BeyondDimension(const QModelIndex& index) const;

    std::function<int()> wordsCarried_;
    int firstEditableColumn_;
};

} // namespace trellim
