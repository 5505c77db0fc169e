#include "sdocsv.h"

#include "delimitedtext.h"
#include "error.h"
#include "integertext.h"
#include "sdochecks.h"
#include "utf8text.h"
#include "xmldocument.h"

#include <QStringDecoder>

#include <algorithm>

#include <optional>

namespace trellim {

namespace {

constexpr std::size_t kAllColumns = SdoCsvColumns.size() + SdoCsvValueColumns.size();

QStringList CellsOf(const SdoGridRow& row, const ValueFormats& formats)
{
    ValueFormatTexts texts;
    const auto index = ParseIntegerText(row.Index);
    if (index && *index >= 0 && *index <= 0xFFFF) {
        if (const ValueFormatTexts* entry = formats.ForSdo(static_cast<std::uint16_t>(*index)))
            texts = CanonicalValueFormatTexts(*entry);
    }
    return {row.Index,  row.Address, row.AddressWord, row.Quantity, row.Access, row.Mnemonic,
            texts.Type, texts.Order, texts.Scale,     texts.Offset, texts.Unit};
}

const char* ColumnName(std::size_t column)
{
    return column < SdoCsvColumns.size() ? SdoCsvColumns[column] : SdoCsvValueColumns[column - SdoCsvColumns.size()];
}

SdoGridRow RowOf(const QStringList& cells, const std::array<int, kAllColumns>& cellOfColumn)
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

// The 1-based line of a byte offset; CR LF, CR and LF each end a line, as the
// delimited text reader counts them.
int LineOfOffset(QByteArrayView bytes, qsizetype offset)
{
    int line = 1;
    for (qsizetype i = 0; i < offset; ++i) {
        if (bytes[i] == '\n' || (bytes[i] == '\r' && !(i + 1 < bytes.size() && bytes[i + 1] == '\n')))
            ++line;
    }
    return line;
}

class Importer {
public:
    explicit Importer(const QString& fileName) : fileName_(fileName) {}

    SdoCsvImport Run(const QByteArray& bytes)
    {
        const std::optional<QString> decoded = Decode(bytes);
        if (!decoded)
            return Finish();
        QStringView text(*decoded);
        if (text.startsWith(QChar::ByteOrderMark))
            text = text.sliced(1);
        // Blank lines before the header say nothing about the separator.
        qsizetype start = 0;
        while (start < text.size() && (text[start] == u'\r' || text[start] == u'\n'))
            ++start;
        DelimitedReader reader(text, DetectSeparator(text.sliced(start)));
        QStringList cells;
        int line = 0;
        bool headerFound = false;
        while (!headerFound && reader.Next(cells, line))
            headerFound = !AllEmpty(cells);
        if (reader.Error())
            return NotWellFormed(*reader.Error());
        if (!headerFound) {
            Fail(FindingRule::CsvEmpty, 0, QString(),
                 QStringLiteral("the file is empty; it needs the header line %1").arg(ColumnList()));
            return Finish();
        }
        std::array<int, kAllColumns> cellOfColumn{};
        if (!ReadHeader(cells, line, cellOfColumn))
            return Finish();
        const bool valueColumns = std::any_of(cellOfColumn.begin() + SdoCsvColumns.size(), cellOfColumn.end(),
                                              [](int cell) { return cell >= 0; });

        const qsizetype columns = cells.size();
        int dataRows = 0;
        while (reader.Next(cells, line)) {
            if (reader.Error())
                return NotWellFormed(*reader.Error());
            if (AllEmpty(cells))
                continue;
            // The table is full: whatever follows cannot be taken, so it is not read.
            if (++dataRows > SdoGridRowCount) {
                Fail(FindingRule::CsvRowLimit, line, QString(),
                     QStringLiteral("the file holds more than %1 rows, the most the SDO table takes; "
                                    "this line and the rest of the file were not read")
                         .arg(SdoGridRowCount));
                break;
            }
            if (cells.size() != columns) {
                Fail(FindingRule::CsvCellCount, line, QString(),
                     QStringLiteral("the line has %1 cells, the header %2").arg(cells.size()).arg(columns));
                continue;
            }
            const SdoGridRow row = RowOf(cells, cellOfColumn);
            if (row.Index.isEmpty()) {
                // In the grid an empty index ends the table; here it would drop every row after it.
                Fail(FindingRule::CsvIndexEmpty, line, SdoColumnTitles[SdoIndexColumn],
                     QStringLiteral("the CANOpen Index is empty; every row needs one"));
                continue;
            }
            grid_ << row;
            gridLines_ << line;
            if (valueColumns)
                texts_ << ValueTextsOf(cells, cellOfColumn, line);
        }
        Check();
        if (valueColumns && result_.Failures.isEmpty())
            TakeFormats();
        return Finish();
    }

private:
    std::optional<QString> Decode(const QByteArray& bytes)
    {
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text = decoder(bytes);
        if (decoder.hasError()) {
            // Not the first U+FFFD of the text: the file may hold that character itself.
            const qsizetype bad = FirstInvalidUtf8(bytes);
            Fail(FindingRule::CsvEncoding, bad < 0 ? 0 : LineOfOffset(bytes, bad), QString(),
                 QStringLiteral("the file is not UTF-8 text; save it as CSV in UTF-8"));
            return std::nullopt;
        }
        return text;
    }

    // An open quote swallows the rest of the file: nothing read can be trusted.
    // Nothing after an open quote can be trusted: only this is reported, at
    // the line where its row starts.
    SdoCsvImport NotWellFormed(const Finding& error)
    {
        result_.Failures.clear();
        Fail(error.Rule, error.Place.Row, QString(),
             QStringLiteral("the file is not well-formed: %1").arg(error.Message));
        return Finish();
    }

    // The failures in line order, the first SdoCsvMaxListedFailures of them.
    SdoCsvImport Finish()
    {
        Findings& failures = result_.Failures;
        std::stable_sort(failures.begin(), failures.end(),
                         [](const Finding& a, const Finding& b) { return a.Place.Row < b.Place.Row; });
        result_.FailureCount = failures.size();
        if (failures.size() > SdoCsvMaxListedFailures)
            failures.resize(SdoCsvMaxListedFailures);
        return std::move(result_);
    }

    bool ReadHeader(const QStringList& header, int line, std::array<int, kAllColumns>& cellOfColumn)
    {
        cellOfColumn.fill(-1);
        QStringList unknown;
        QStringList repeated;
        for (qsizetype i = 0; i < header.size(); ++i) {
            const QString name = header[i].trimmed();
            std::size_t column = 0;
            while (column < kAllColumns && name.compare(QLatin1String(ColumnName(column)), Qt::CaseInsensitive) != 0)
                ++column;
            if (column == kAllColumns)
                unknown << u'"' + name + u'"';
            else if (cellOfColumn[column] >= 0)
                repeated << QLatin1String(ColumnName(column));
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
        Fail(FindingRule::CsvHeader, line, QString(),
             QStringLiteral("the header line must name the columns %1 (%2)")
                 .arg(ColumnList(), reasons.join(QStringLiteral("; "))));
        return false;
    }

    // The row's value cells, each fault a failure at its line and column.
    ValueFormatTexts ValueTextsOf(const QStringList& cells, const std::array<int, kAllColumns>& cellOfColumn, int line)
    {
        const auto cell = [&](std::size_t column) {
            const int at = cellOfColumn[SdoCsvColumns.size() + column];
            return at >= 0 ? cells.value(at) : QString();
        };
        ValueFormatTexts texts{cell(0), cell(1), cell(2), cell(3), cell(4)};
        const QList<ValueFormatFault> faults = ResolveValueFormat(texts).Faults;
        for (const ValueFormatFault& fault : faults) {
            const FindingRule rule = ValueFormatFaultRule(fault);
            Fail(rule, line, ValueFormatFieldTitle(fault.Field), fault.Message);
        }
        // The other cells are names and numbers by now: only the unit may hold what XML cannot.
        if (!faults.isEmpty())
            return texts;
        try {
            ValueFormats one;
            one.SetSdo(0, texts);
            ValueFormatsBytes(one);
        } catch (const Error& error) {
            Fail(FindingRule::CsvUnit, line, ValueUnitTitle, error.message());
        }
        return CanonicalValueFormatTexts(texts);
    }

    // The formats by the rows' indexes, once every row passed.
    void TakeFormats()
    {
        ValueFormats formats;
        for (qsizetype i = 0; i < result_.SdoRows.size() && i < texts_.size(); ++i)
            formats.SetSdo(result_.SdoRows[i].Index, texts_[i]);
        result_.Formats = std::move(formats);
    }

    void Check()
    {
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
        // A mnemonic with a character XML cannot hold would fail the save of the whole table, and
        // escaping may grow a mnemonic five-fold ("&" is "&amp;"): the document must stay one the
        // tool reads back. A one-row table is the row between the table's start and end tags.
        const qsizetype tableTags = 2 * qsizetype(qstrlen(SdoRootElement)) + 5; // <root></root>
        qsizetype documentSize = tableTags;
        bool sizeFailed = false;
        for (qsizetype i = 0; i < collection.SdoRows.size(); ++i) {
            try {
                documentSize += SdoVariablesBytes({collection.SdoRows[i]}).size() - tableTags;
            } catch (const Error& error) {
                Fail(FindingRule::CsvMnemonic, gridLines_[i], SdoColumnTitles[SdoMnemonicColumn], error.message());
                continue;
            }
            if (!sizeFailed && documentSize > XmlDocument::kMaxBytes) {
                sizeFailed = true;
                Fail(FindingRule::CsvTooLarge, gridLines_[i], SdoColumnTitles[SdoMnemonicColumn],
                     QStringLiteral("up to this row var.xml would take %1 bytes, more than the %2 MiB the tool reads "
                                    "back; shorten the mnemonics (XML writes & < > and quotes as 4 to 6 characters)")
                         .arg(documentSize)
                         .arg(XmlDocument::kMaxBytes / (1024 * 1024)));
            }
        }
        result_.SdoRows = std::move(collection.SdoRows);
    }

    void Fail(FindingRule rule, int line, const QString& column, const QString& message)
    {
        FindingPlace place = FindingPlace::In(fileName_).AtRow(line);
        if (!column.isEmpty())
            place = place.AtColumn(column);
        result_.Failures << Finding(Severity::Error, rule, place, message);
    }

    QString fileName_;
    SdoCsvImport result_;
    QList<SdoGridRow> grid_;
    QList<int> gridLines_;          // the file line of each grid row
    QList<ValueFormatTexts> texts_; // each grid row's value cells, when the file has the columns
};

} // namespace

QString WriteSdoCsv(const QList<SdoGridRow>& rows, const ValueFormats& formats)
{
    DelimitedRows table;
    table.reserve(rows.size() + 1);
    QStringList header;
    for (std::size_t column = 0; column < kAllColumns; ++column)
        header << QLatin1String(ColumnName(column));
    table << header;
    for (const SdoGridRow& row : rows)
        table << CellsOf(row, formats);
    return WriteDelimited(table, u',', QStringLiteral("\r\n"));
}

SdoCsvImport ImportSdoCsv(const QByteArray& bytes, const QString& fileName)
{
    return Importer(fileName).Run(bytes);
}

} // namespace trellim
