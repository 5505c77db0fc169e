#include "sdocsv.h"

#include "delimitedtext.h"
#include "error.h"
#include "sdochecks.h"

#include <QStringDecoder>

#include <optional>

namespace trellim {

namespace {

QStringList CellsOf(const SdoGridRow& row)
{
    return {row.Index, row.Address, row.AddressWord, row.Quantity, row.Access, row.Mnemonic};
}

SdoGridRow RowOf(const QStringList& cells, const std::array<int, 6>& cellOfColumn)
{
    const auto cell = [&](std::size_t column) { return cells.value(cellOfColumn[column]); };
    return SdoGridRow{cell(0), cell(1), cell(2), cell(3), cell(4), cell(5)};
}

bool AllEmpty(const QStringList& cells)
{
    for (const QString& cell : cells) {
        if (!cell.isEmpty())
            return false;
    }
    return true;
}

QString ColumnList()
{
    QStringList names;
    for (const char* name : SdoCsvColumns)
        names << QLatin1String(name);
    return names.join(u',');
}

class Importer {
public:
    explicit Importer(const QString& fileName) : fileName_(fileName) {}

    SdoCsvImport Run(const QByteArray& bytes)
    {
        const std::optional<QString> text = Decode(bytes);
        if (!text)
            return std::move(result_);
        // Blank lines before the header say nothing about the separator.
        qsizetype start = 0;
        while (start < text->size() && (text->at(start) == u'\r' || text->at(start) == u'\n'))
            ++start;
        const QChar separator = DetectSeparator(text->mid(start));
        const DelimitedParse parse = ReadDelimited(*text, separator);
        if (parse.Error) {
            // The line where the open quote starts; nothing after it can be trusted.
            Fail(parse.Error->Place.Row, QString(),
                 QStringLiteral("the file is not well-formed: %1").arg(parse.Error->Message));
            return std::move(result_);
        }
        qsizetype header = 0;
        while (header < parse.Rows.size() && AllEmpty(parse.Rows[header]))
            ++header;
        if (header == parse.Rows.size()) {
            Fail(0, QString(), QStringLiteral("the file is empty; it needs the header line %1").arg(ColumnList()));
            return std::move(result_);
        }
        std::array<int, 6> cellOfColumn{};
        if (!ReadHeader(parse.Rows[header], parse.Lines[header], cellOfColumn))
            return std::move(result_);

        const qsizetype columns = parse.Rows[header].size();
        for (qsizetype i = header + 1; i < parse.Rows.size(); ++i) {
            const QStringList& cells = parse.Rows[i];
            const int line = parse.Lines[i];
            if (AllEmpty(cells))
                continue;
            ++dataRows_;
            if (dataRows_ == SdoGridRowCount + 1)
                firstLineBeyond_ = line;
            if (cells.size() != columns) {
                Fail(line, QString(), QStringLiteral("the line has %1 cells, the header %2").arg(cells.size()).arg(columns));
                continue;
            }
            const SdoGridRow row = RowOf(cells, cellOfColumn);
            if (row.Index.isEmpty()) {
                // In the grid an empty index ends the table; here it would drop every row after it.
                Fail(line, SdoColumnTitles[SdoIndexColumn], QStringLiteral("the CANOpen Index is empty; every row needs one"));
                continue;
            }
            grid_ << row;
            gridLines_ << line;
        }
        Check();
        std::stable_sort(result_.Failures.begin(), result_.Failures.end(),
                         [](const Finding& a, const Finding& b) { return a.Place.Row < b.Place.Row; });
        return std::move(result_);
    }

private:
    std::optional<QString> Decode(const QByteArray& bytes)
    {
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text = decoder(bytes);
        if (decoder.hasError()) {
            const qsizetype bad = text.indexOf(QChar::ReplacementCharacter);
            const int line = static_cast<int>(text.left(bad < 0 ? text.size() : bad).count(u'\n')) + 1;
            Fail(line, QString(), QStringLiteral("the file is not UTF-8 text; save it as CSV in UTF-8"));
            return std::nullopt;
        }
        if (text.startsWith(QChar::ByteOrderMark))
            text.remove(0, 1);
        return text;
    }

    bool ReadHeader(const QStringList& header, int line, std::array<int, 6>& cellOfColumn)
    {
        cellOfColumn.fill(-1);
        QStringList unknown;
        QStringList repeated;
        for (qsizetype i = 0; i < header.size(); ++i) {
            const QString name = header[i].trimmed();
            std::size_t column = 0;
            while (column < SdoCsvColumns.size() && name.compare(QLatin1String(SdoCsvColumns[column]), Qt::CaseInsensitive) != 0)
                ++column;
            if (column == SdoCsvColumns.size())
                unknown << u'"' + name + u'"';
            else if (cellOfColumn[column] >= 0)
                repeated << QLatin1String(SdoCsvColumns[column]);
            else
                cellOfColumn[column] = static_cast<int>(i);
        }
        QStringList missing;
        for (std::size_t column = 0; column < SdoCsvColumns.size(); ++column) {
            if (cellOfColumn[column] < 0)
                missing << QLatin1String(SdoCsvColumns[column]);
        }
        if (unknown.isEmpty() && repeated.isEmpty() && missing.isEmpty())
            return true;
        QStringList reasons;
        if (!missing.isEmpty())
            reasons << QStringLiteral("no column %1").arg(missing.join(QStringLiteral(", ")));
        if (!unknown.isEmpty())
            reasons << QStringLiteral("unknown column %1").arg(unknown.join(QStringLiteral(", ")));
        if (!repeated.isEmpty())
            reasons << QStringLiteral("column %1 named twice").arg(repeated.join(QStringLiteral(", ")));
        Fail(line, QString(), QStringLiteral("the header line must name the columns %1 (%2)")
                                  .arg(ColumnList(), reasons.join(QStringLiteral("; "))));
        return false;
    }

    void Check()
    {
        if (dataRows_ > SdoGridRowCount)
            Fail(firstLineBeyond_, QString(),
                 QStringLiteral("the file holds %1 rows; the SDO table takes at most %2").arg(dataRows_).arg(SdoGridRowCount));

        // The grid holds only rows with an index, so CollectSdoRows reads every one of them.
        SdoCollection collection = CollectSdoRows(grid_);
        for (Finding failure : collection.Failures) {
            failure.Place.Row = gridLines_.value(failure.Place.Row - 1);
            failure.Place.Document = fileName_;
            result_.Failures << failure;
        }
        for (Finding failure : CheckSdoDuplicateIndexes(collection.SdoRows, gridLines_)) {
            failure.Place.Document = fileName_;
            result_.Failures << failure;
        }
        // A mnemonic with a character XML cannot hold would fail the save of the whole table.
        for (qsizetype i = 0; i < collection.SdoRows.size(); ++i) {
            try {
                SdoVariablesBytes({collection.SdoRows[i]});
            } catch (const Error& error) {
                Fail(gridLines_[i], SdoColumnTitles[SdoMnemonicColumn], error.message());
            }
        }
        result_.SdoRows = std::move(collection.SdoRows);
    }

    void Fail(int line, const QString& column, const QString& message)
    {
        FindingPlace place = FindingPlace::In(fileName_).AtRow(line);
        if (!column.isEmpty())
            place = place.AtColumn(column);
        result_.Failures << Finding(Severity::Error, place, message);
    }

    QString fileName_;
    SdoCsvImport result_;
    QList<SdoGridRow> grid_;
    QList<int> gridLines_; // the file line of each grid row
    int dataRows_ = 0;
    int firstLineBeyond_ = 0;
};

} // namespace

QString WriteSdoCsv(const QList<SdoGridRow>& rows)
{
    DelimitedRows table;
    table.reserve(rows.size() + 1);
    QStringList header;
    for (const char* name : SdoCsvColumns)
        header << QLatin1String(name);
    table << header;
    for (const SdoGridRow& row : rows)
        table << CellsOf(row);
    return WriteDelimited(table, u',', QStringLiteral("\r\n"));
}

SdoCsvImport ImportSdoCsv(const QByteArray& bytes, const QString& fileName)
{
    return Importer(fileName).Run(bytes);
}

} // namespace trellim
