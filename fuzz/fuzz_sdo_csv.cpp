// The CSV import, var.xml and the CSV export agree: a table the import takes
// is saved, read back, exported and imported again to the same table; the
// saved document is one the reader takes whole; the export of the read-back
// table is stable; and the import lists its failures as it says it does.
#include "fuzzsupport.h"

#include "documents/error.h"
#include "documents/sdocsv.h"
#include "documents/sdovariables.h"
#include "documents/xmldocument.h"

#include <algorithm>

using namespace trellim;

namespace {

QByteArray FailureText(const SdoCsvImport& imported)
{
    QStringList lines;
    for (const Finding& failure : imported.Failures)
        lines << QString::number(failure.Place.Row) + u' ' + failure.Message;
    return lines.join(u'\n').toUtf8();
}

// Saves the rows as var.xml bytes and reads them back as the grid shows them.
QList<SdoGridRow> SavedAndReadBack(const QList<SdoRecord>& rows)
{
    QByteArray saved;
    try {
        saved = SdoVariablesBytes(rows);
    } catch (const Error& error) {
        fuzz::Fail("an imported table cannot be saved", error.message().toUtf8());
    }
    if (saved.size() > XmlDocument::kMaxBytes)
        fuzz::Fail("an imported table makes a var.xml the reader refuses as too large");
    const SdoReadResult read = SdoVariablesFromBytes(saved);
    if (read.Stop)
        fuzz::Fail("a saved table does not read back whole", read.Stop->Message.toUtf8());
    if (read.Rows.size() != rows.size())
        fuzz::Fail("a saved table reads back with another number of rows");
    return read.Rows;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input = fuzz::InputBytes(data, size);

    const SdoCsvImport first = ImportSdoCsv(input, QStringLiteral("fuzz.csv"));
    if (first.FailureCount < first.Failures.size()
        || first.Failures.size() != std::min(first.FailureCount, SdoCsvMaxListedFailures))
        fuzz::Fail("the import's failure count and list disagree");
    if (!std::is_sorted(first.Failures.begin(), first.Failures.end(),
                        [](const Finding& a, const Finding& b) { return a.Place.Row < b.Place.Row; }))
        fuzz::Fail("the import's failures are not in line order", FailureText(first));
    if (!first.Failures.isEmpty())
        return 0;
    if (first.SdoRows.size() > SdoGridRowCount)
        fuzz::Fail("the import took more rows than the table holds");

    const QByteArray exported = WriteSdoCsv(SavedAndReadBack(first.SdoRows)).toUtf8();
    const SdoCsvImport second = ImportSdoCsv(exported, QStringLiteral("exported.csv"));
    if (!second.Failures.isEmpty())
        fuzz::Fail("the export of an imported table is refused by the import", exported + '\n' + FailureText(second));
    if (second.SdoRows != first.SdoRows)
        fuzz::Fail("the table changed on its way through var.xml and the export", exported);
    if (WriteSdoCsv(SavedAndReadBack(second.SdoRows)).toUtf8() != exported)
        fuzz::Fail("the export changed on the second round", exported);
    return 0;
}
