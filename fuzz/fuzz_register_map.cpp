// A register map as a maker sends it, CSV or .xlsx: reading never fails but
// by a trellim::Error, keeps within the table, lists its refusals in line
// order as it says it does, and the rows it takes are placed in an empty
// table whole or refused whole.
#include "fuzzsupport.h"

#include "documents/error.h"
#include "documents/registermap.h"

#include <algorithm>

using namespace trellim;

namespace {

void Check(const QByteArray& input, const QString& fileName)
{
    RegisterMapRead read;
    try {
        read = ReadRegisterMapFile(input, fileName);
    } catch (const Error& error) {
        if (error.message().isEmpty())
            fuzz::Fail("a refused workbook has no message");
        return;
    }
    if (read.RefusedCount < read.Refused.size() || read.Refused.size() > RegisterMapMaxListedRefusals)
        fuzz::Fail("the refusal count and list disagree");
    if (!std::is_sorted(read.Refused.begin(), read.Refused.end(),
                        [](const Finding& a, const Finding& b) { return a.Place.Row < b.Place.Row; }))
        fuzz::Fail("the refusals are not in line order");
    if (read.Rows.size() > SdoGridRowCount)
        fuzz::Fail("the map took more rows than the table holds");
    if (!read.Header.isEmpty() && read.Columns.size() != MapFieldCount)
        fuzz::Fail("a header without its columns");
    if (!read.Refused.isEmpty() || read.Rows.isEmpty())
        return;
    const RegisterMapSdo placed =
        RegisterMapToSdo(read.Rows, {}, {}, QStringLiteral("10.0.0.1"), 0x2000, false, fileName);
    if (placed.Failures.isEmpty()
        && (placed.GridRows.size() != read.Rows.size() || placed.SdoRows.size() != read.Rows.size()
            || placed.Indexes.size() != read.Rows.size()))
        fuzz::Fail("a placed map lost or gained rows");
    if (!placed.Failures.isEmpty() && !placed.GridRows.isEmpty())
        fuzz::Fail("a refused map still gives rows");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input = fuzz::InputBytes(data, size);
    Check(input, QStringLiteral("fuzz.csv"));
    Check(input, QStringLiteral("fuzz.xlsx"));
    return 0;
}
