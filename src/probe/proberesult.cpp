/*
 * Turns the outcome of one probed request into a user line, a machine key or an error finding, and
 * picks the value format, if any, that decodes each request's registers. ReadProbeDecoding reads
 * the value formats file once. It reads the variables table only when some SDO entry could use it.
 * A request placed on a PDO word uses that word's format, and one placed on a variables row is
 * matched by that row's index. The text and the finding share RegistersText, so both name a
 * request the same way.
 */
#include "probe/proberesult.h"

#include "documents/documentnames.h"
#include "documents/integertext.h"
#include "documents/sdotable.h"
#include "documents/valueformats.h"

#include <QDir>

namespace trellim {

namespace {

QString RegistersText(const ProbeRequest& request)
{
    return QStringLiteral("%1 word %2").arg(request.Device).arg(request.Address);
}

} // namespace

QString ModbusExceptionText(int code)
{
    const char* name = nullptr;
    // Only the low byte picks the name, matching the number printed below: code 0x102 shows as "02
    // illegal data address". 0x09 and codes above 0x0B give "unknown exception".
    switch (code & 0xFF) {
    case 0x01:
        name = "illegal function";
        break;
    case 0x02:
        name = "illegal data address";
        break;
    case 0x03:
        name = "illegal data value";
        break;
    case 0x04:
        name = "server device failure";
        break;
    case 0x05:
        name = "acknowledge";
        break;
    case 0x06:
        name = "server device busy";
        break;
    case 0x07:
        name = "negative acknowledge";
        break;
    case 0x08:
        name = "memory parity error";
        break;
    case 0x0A:
        name = "gateway path unavailable";
        break;
    case 0x0B:
        name = "gateway target device failed to respond";
        break;
    default:
        name = "unknown exception";
        break;
    }
    // A byte: a code kept sign-extended somewhere on its way must not read "-1".
    return QString::number(code & 0xFF, 16).toUpper().rightJustified(2, u'0') + u' ' + QLatin1String(name);
}

QString ProbeStatusKey(ProbeStatus status)
{
    switch (status) {
    case ProbeStatus::Answered:
        return QStringLiteral("ok");
    case ProbeStatus::ConnectionRefused:
        return QStringLiteral("connection-refused");
    case ProbeStatus::NoRoute:
        return QStringLiteral("no-route");
    case ProbeStatus::TimedOut:
        return QStringLiteral("time-out");
    case ProbeStatus::Exception:
        return QStringLiteral("exception");
    case ProbeStatus::Failed:
        return QStringLiteral("failed");
    case ProbeStatus::NotTried:
        return QStringLiteral("not-tried");
    }
    // Reached only for a value outside the enumerators, which is keyed as a failure.
    return QStringLiteral("failed");
}

QString ProbeResultText(const ProbeRequest& request, const ProbeResult& result,
                        const std::optional<ValueFormat>& format)
{
    if (!result.Answered())
        return QStringLiteral("error: %1: %2").arg(RegistersText(request), result.Reason);
    QStringList values;
    values.reserve(result.Values.size());
    for (const std::uint16_t value : result.Values)
        values << QString::number(value);
    QString text =
        QStringLiteral("ok: %1 x%2: %3").arg(RegistersText(request)).arg(request.Quantity).arg(values.join(u' '));
    if (format) {
        const QString decoded = ValuesText(DecodeValues(result.Values, *format), *format);
        if (!decoded.isEmpty())
            text += QStringLiteral(" = ") + decoded;
    }
    return text;
}

std::optional<ValueFormat> ProbeDecoding::Of(qsizetype request) const
{
    // Any index outside Formats gives nullopt, and so does every index when HasEntries is false
    // and Formats is empty.
    return request >= 0 && request < Formats.size() ? Formats.at(request) : std::nullopt;
}

ProbeDecoding ReadProbeDecoding(const QString& folder, const QList<ProbeRequest>& requests)
{
    ProbeDecoding decoding;
    const ValueFormatsRead read = ReadValueFormats(QDir(folder).filePath(ValueFormatsFileName));
    if (read.Formats.IsEmpty())
        return decoding;
    decoding.HasEntries = true;
    decoding.Formats.resize(requests.size());
    // The rows as the probe planned them, for their indexes.
    QList<SdoGridRow> rows;
    // With no SDO entries, rows stays empty and no variables-row place can match below.
    if (!read.Formats.Sdo.isEmpty()) {
        const SdoTableRead variables = ReadSdoTable(QDir(folder).filePath(VariablesFileName));
        if (variables.Found)
            rows = SdoGridRead(variables).Rows;
    }
    for (qsizetype i = 0; i < requests.size(); ++i) {
        const FindingPlace& place = requests.at(i).Place;
        // A PDO word place is tried first, and both numbers must be positive, so 0 means no PDO
        // word.
        if (place.Pdo > 0 && place.Word > 0) {
            decoding.Formats[i] = UsablePdoWordFormat(read.Formats, {place.Direction, place.Pdo, place.Word});
        } else if (place.Document == VariablesFileName && place.Row >= 1 && place.Row <= rows.size()) {
            const auto index = ParseIntegerText(rows.at(place.Row - 1).Index);
            // Only an index that parses and fits 16 bits is looked up. A value of 0x10000 is
            // skipped, not truncated to 0.
            if (index && *index >= 0 && *index <= 0xFFFF)
                decoding.Formats[i] = UsableSdoFormat(read.Formats, static_cast<std::uint16_t>(*index));
        }
    }
    return decoding;
}

std::optional<Finding> ProbeFinding(const ProbeRequest& request, const ProbeResult& result)
{
    // Every status but Answered, NotTried included, becomes an Error with the same prefix and
    // Reason as the error line.
    if (result.Answered())
        return std::nullopt;
    return Finding(Severity::Error, FindingRule::ProbeRead, request.Place,
                   QStringLiteral("%1: %2").arg(RegistersText(request), result.Reason));
}

} // namespace trellim
