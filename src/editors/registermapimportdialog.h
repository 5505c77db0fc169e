#pragma once

#include "documents/registermap.h"
#include "documents/sdovariables.h"
#include "documents/valueformats.h"

#include <QDialog>
#include <QList>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTableWidget;
class QWidget;

namespace trellim {

// The preview of a device maker's register map before it goes into the SDO
// grid: the file's header columns, each with the field it is taken as (to
// remap it), the sheet of an .xlsx map, whether plain numbers count from 1,
// the device address and first index the rows get, replace or append, and
// the rows as they will be written, refused lines marked with their reason.
// OK is enabled only when nothing is refused; the rows are then GridRows.
class RegisterMapImportDialog : public QDialog {
    Q_OBJECT

public:
    // path and bytes: the map file; first: what reading it with default
    // options gave; table and tableFormats: the grid's rows up to its last
    // filled one, with their format cells (appended to, and whose indexes
    // are skipped).
    RegisterMapImportDialog(const QString& path, const QByteArray& bytes, const RegisterMapRead& first,
                            const QList<SdoGridRow>& table, const QList<ValueFormatTexts>& tableFormats,
                            QWidget* parent = nullptr);

    // The grid's rows after the import, each with its format cells: the
    // whole table when replacing, the table and the map's rows when appending.
    const QList<SdoGridRow>& GridRows() const { return gridRows_; }
    const QList<ValueFormatTexts>& GridFormats() const { return gridFormats_; }

    // The widgets, for keyboard use and tests.
    QComboBox* Sheet() const { return sheet_; }
    QCheckBox* OneBased() const { return oneBased_; }
    QLineEdit* Device() const { return device_; }
    QLineEdit* FirstIndex() const { return firstIndex_; }
    QRadioButton* Replace() const { return replace_; }
    QRadioButton* Append() const { return append_; }
    QTableWidget* Preview() const { return preview_; }
    QLabel* Summary() const { return summary_; }
    QDialogButtonBox* Buttons() const { return buttons_; }
    // The field each header column is taken as ("(not used)" or a field's title).
    QList<QComboBox*> ColumnCombos() const { return columnCombos_; }

private:
    void Reread();
    void ShowColumns();
    void TakeColumn(int column, int choice);
    void Place();

    QString path_;
    QByteArray bytes_;
    QList<SdoGridRow> table_;
    QList<ValueFormatTexts> tableFormats_;
    RegisterMapOptions options_;
    RegisterMapRead read_;
    QString readError_;
    QList<SdoGridRow> gridRows_;
    QList<ValueFormatTexts> gridFormats_;

    QComboBox* sheet_ = nullptr;
    QCheckBox* oneBased_ = nullptr;
    QLineEdit* device_ = nullptr;
    QLineEdit* firstIndex_ = nullptr;
    QRadioButton* replace_ = nullptr;
    QRadioButton* append_ = nullptr;
    QWidget* columns_ = nullptr;
    QGridLayout* columnsLayout_ = nullptr;
    QList<QComboBox*> columnCombos_;
    QStringList shownHeader_; // the header cells the combos stand for
    QTableWidget* preview_ = nullptr;
    QLabel* summary_ = nullptr;
    QDialogButtonBox* buttons_ = nullptr;
};

} // namespace trellim
