#pragma once

#include <QStyledItemDelegate>

#include <functional>

namespace trellim {

// Draws a PDO grid's cells: the words beyond the PDO's dimension dimmed (they
// are still edited and saved, but the PDO does not carry them), and gives a
// cell whose text does not fit a tool tip with the whole text. "Type" and
// "Order" edit in editable drop-downs of the names decoding.xml takes.
class PdoCellDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    // wordsCarried: how many words the PDO's dimension carries now; -1 when
    // the dimension is unknown (nothing is dimmed then). Columns before
    // firstEditableColumn are never dimmed.
    PdoCellDelegate(std::function<int()> wordsCarried, int firstEditableColumn, QObject* parent);

    // The grid's "Type" column; "Order" is the next one. -1: none.
    void SetTypeColumn(int column) { typeColumn_ = column; }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

    // The cell's tool tip: its whole text when clipped, the model's tool tip
    // (why a format cell's text is refused), and a note on a word beyond the
    // dimension; empty when there is nothing to say.
    QString ToolTipText(const QStyleOptionViewItem& option, const QModelIndex& index) const;

    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    bool BeyondDimension(const QModelIndex& index) const;

    std::function<int()> wordsCarried_;
    int firstEditableColumn_;
    int typeColumn_ = -1;
};

} // namespace trellim
