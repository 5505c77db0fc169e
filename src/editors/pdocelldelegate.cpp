/*
 * Paints, edits and explains the cells of a PDO grid. BeyondDimension asks the wordsCarried
 * callback on every call, so a change of the PDO's dimension shows at the next repaint without the
 * delegate being told. initStyleOption uses it to dim rows and ToolTipText to add a note.
 * createEditor gives the type column and the one after it editable combo boxes; setEditorData and
 * setModelData move text between combo and model, and the other columns keep the standard editors.
 * helpEvent shows ToolTipText's lines, or hides any tip when there are none.
 */
#include "editors/pdocelldelegate.h"

#include "documents/valuedecoding.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QHelpEvent>
#include <QToolTip>

namespace trellim {

PdoCellDelegate::PdoCellDelegate(std::function<int()> wordsCarried, int firstEditableColumn, QObject* parent)
    : QStyledItemDelegate(parent),
      wordsCarried_(std::move(wordsCarried)),
      firstEditableColumn_(firstEditableColumn)
{}

QWidget* PdoCellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                       const QModelIndex& index) const
{
    // The standard editor is used when no type column is set, or when the cell is neither the type
    // column nor the order column right after it.
    if (typeColumn_ < 0 || (index.column() != typeColumn_ && index.column() != typeColumn_ + 1))
        return QStyledItemDelegate::createEditor(parent, option, index);
    auto* combo = new QComboBox(parent);
    const bool type = index.column() == typeColumn_;
    combo->setObjectName(type ? QStringLiteral("TypeEditor") : QStringLiteral("OrderEditor"));
    // Editable with NoInsert: a name not in the list may be typed and reaches the model as typed,
    // but it is not added to the list.
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->addItem(QString()); // the default
    if (type) {
        for (const ValueType value : {ValueType::UInt16, ValueType::Int16, ValueType::UInt32, ValueType::Int32,
                                      ValueType::Float32, ValueType::Hex, ValueType::Bits})
            combo->addItem(ValueTypeName(value));
    } else {
        for (const ValueOrder value :
             {ValueOrder::ABCD, ValueOrder::CDAB, ValueOrder::BADC, ValueOrder::DCBA, ValueOrder::AB, ValueOrder::BA})
            combo->addItem(ValueOrderName(value));
    }
    return combo;
}

void PdoCellDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        const QString text = index.data(Qt::EditRole).toString();
        // findText gives -1 for a text not in the list, which clears the selection; setEditText
        // then still shows the model's text, so a typed name survives reopening the editor.
        combo->setCurrentIndex(combo->findText(text));
        combo->setEditText(text);
        return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

void PdoCellDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        // An editable combo's currentText is its edit text, so a typed name and a picked one reach
        // the model alike.
        model->setData(index, combo->currentText(), Qt::EditRole);
        return;
    }
    QStyledItemDelegate::setModelData(editor, model, index);
}

bool PdoCellDelegate::BeyondDimension(const QModelIndex& index) const
{
    const int carried = wordsCarried_();
    // Row r is word r+1. With 3 words carried, rows 3 and up are beyond, in columns at or right of
    // firstEditableColumn. A count of -1 dims nothing.
    return carried >= 0 && index.row() >= carried && index.column() >= firstEditableColumn_;
}

void PdoCellDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    if (BeyondDimension(index)) {
        // The text takes the disabled text colour and the cell takes the window colour, so
        // beyond-dimension cells look greyed but remain editable.
        option->palette.setColor(QPalette::Text, option->palette.color(QPalette::Disabled, QPalette::Text));
        option->palette.setColor(QPalette::Base, option->palette.color(QPalette::Window));
        option->backgroundBrush = option->palette.brush(QPalette::Window);
    }
}

QString PdoCellDelegate::ToolTipText(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStringList lines;
    const QString text = index.data(Qt::DisplayRole).toString();
    // The text's room is the cell less the style's margins on both sides.
    if (!text.isEmpty() && option.fontMetrics.horizontalAdvance(text) > option.rect.width() - 8)
        lines << text;
    // Why the model refuses the cell's text, where it says.
    if (const QString reason = index.data(Qt::ToolTipRole).toString(); !reason.isEmpty())
        lines << reason;
    if (BeyondDimension(index)) {
        // Bytes are words times two. With 2 words carried, row index 2 reads "Word 3 is beyond the
        // PDO's dimension (4 bytes)".
        lines << QStringLiteral("Word %1 is beyond the PDO's dimension (%2 bytes): it is saved, but the PDO "
                                "does not carry it.")
                     .arg(index.row() + 1)
                     .arg(wordsCarried_() * 2);
    }
    // The lines present (clipped text, refusal reason, dimension note) are joined one per line;
    // none gives an empty string.
    return lines.join(u'\n');
}

bool PdoCellDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                const QModelIndex& index)
{
    // Other help events, such as What's This, and invalid indexes are handled by the base class.
    if (event->type() != QEvent::ToolTip || !index.isValid())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const QString text = ToolTipText(option, index);
    if (text.isEmpty()) {
        // An empty text hides any tip still showing from another cell; the event is ignored and
        // false is returned.
        QToolTip::hideText();
        event->ignore();
        return false;
    }
    // Passing the cell's rect keeps the tip up only while the pointer stays within this cell.
    QToolTip::showText(event->globalPos(), text, view->viewport(), option.rect);
    return true;
}

} // namespace trellim
