#pragma once

#include <QWidget>

class QAction;
class QLabel;
class QLineEdit;
class QTableView;
class QToolButton;

namespace trellim {

class SdoTableModel;

// A find bar under the SDO grid: Ctrl+F shows it, Enter and F3 find the next
// cell whose "CANOpen Index", "Address Device TCP", "Address Word" or
// "Mnemonic" holds the text, Shift+F3 the previous one (the search goes round
// the table), Escape hides it and gives the grid back the focus. A number
// also finds the index or word of that value in any form ("8197" finds
// "$2005"). The bar says when nothing matches.
class SdoFindBar : public QWidget {
    Q_OBJECT

public:
    // Ctrl+F, F3 and Shift+F3 work anywhere in window.
    SdoFindBar(QTableView* grid, SdoTableModel* model, QWidget* window, QWidget* parent = nullptr);

    // Shows the bar with its text selected, ready for typing.
    void Open();
    // Selects the next or previous matching cell after the grid's current
    // one; false, and the bar says so, when no cell matches.
    bool FindNext();
    bool FindPrevious();

    // "Find..." (Ctrl+F), for menus as well.
    QAction* FindAction() const { return find_; }
    QLineEdit* Field() const { return field_; }
    QLabel* Status() const { return status_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool Find(int step);
    bool Matches(int row, int column, const QString& text) const;

    QTableView* grid_;
    SdoTableModel* model_;
    QLineEdit* field_;
    QToolButton* previous_;
    QToolButton* next_;
    QToolButton* close_;
    QLabel* status_;
    QAction* find_;
};

} // namespace trellim
