#include "probe/proberesult.h"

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
    return QStringLiteral("failed");
}

QString ProbeResultText(const ProbeRequest& request, const ProbeResult& result)
{
    if (!result.Answered())
        return QStringLiteral("error: %1: %2").arg(RegistersText(request), result.Reason);
    QStringList values;
    values.reserve(result.Values.size());
    for (const std::uint16_t value : result.Values)
        values << QString::number(value);
    return QStringLiteral("ok: %1 x%2: %3").arg(RegistersText(request)).arg(request.Quantity).arg(values.join(u' '));
}

std::optional<Finding> ProbeFinding(const ProbeRequest& request, const ProbeResult& result)
{
    if (result.Answered())
        return std::nullopt;
    return Finding(Severity::Error, FindingRule::ProbeRead, request.Place,
                   QStringLiteral("%1: %2").arg(RegistersText(request), result.Reason));
}

} // namespace trellim
