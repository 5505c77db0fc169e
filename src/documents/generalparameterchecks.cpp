#include "generalparameterchecks.h"

#include "documentnames.h"
#include "integertext.h"

#include <limits>

namespace trellim {

namespace {

class Checker {
public:
    void Range(const char* element, const QString& text, std::int32_t low, std::int32_t high, const char* message)
    {
        const std::int32_t value = ParseIntegerText(text).value_or(-1);
        Fail(value < low || value > high, element, message);
    }

    void Fail(bool failed, const char* element, const char* message)
    {
        if (!failed)
            return;
        findings.append(Finding(Severity::Error,
                                FindingPlace::In(GeneralParametersFileName).AtElement(QString::fromLatin1(element)),
                                QString::fromLatin1(message)));
    }

    Findings findings;
};

} // namespace

Findings CheckGeneralParameters(const GeneralParameters& values)
{
    Checker check;
    check.Range("CAN_NS_Delay", values.CanNsDelay, 0, 255,
                "Delay Error!! The value have to be between 0 and 255 seconds.");

    // Together: 0 to 240 and 252 when sending on SYNC, 252 to 255 otherwise.
    const int transType = values.CanTpdoTransType;
    check.Fail(transType >= 241 && transType <= 251, "CAN_TPDO_TransType",
               "Trasmission Type Error!! The values from 241 to 251 are reserved.");
    check.Fail(values.CanTpdoSync && transType >= 253 && transType <= 255, "CAN_TPDO_TransType",
               "Trasmission Type Error!! If Sync is checked the possible values are from 0 to 240 and 252.");
    check.Fail(!values.CanTpdoSync && transType < 252, "CAN_TPDO_TransType",
               "Trasmission Type Error!! If Sync is not checked the possible values are from 252 to 255.");

    static constexpr const char* ipMessages[4] = {
        "IP 1 Error!! The value have to be between 0 and 255.", "IP 2 Error!! The value have to be between 0 and 255.",
        "IP 3 Error!! The value have to be between 0 and 255.", "IP 4 Error!! The value have to be between 0 and 255."};
    static constexpr const char* maskMessages[4] = {
        "SubNet Mask 1 Error!! The value have to be between 0 and 255.",
        "SubNet Mask 2 Error!! The value have to be between 0 and 255.",
        "SubNet Mask 3 Error!! The value have to be between 0 and 255.",
        "SubNet Mask 4 Error!! The value have to be between 0 and 255."};
    static constexpr const char* gatewayMessages[4] = {
        "Gateway 1 Error!! The value have to be between 0 and 255.",
        "Gateway 2 Error!! The value have to be between 0 and 255.",
        "Gateway 3 Error!! The value have to be between 0 and 255.",
        "Gateway 4 Error!! The value have to be between 0 and 255."};
    for (std::size_t i = 0; i < 4; ++i)
        check.Range(GeneralParameterElements[8 + i], values.TcpIp[i], 0, 255, ipMessages[i]);
    for (std::size_t i = 0; i < 4; ++i)
        check.Range(GeneralParameterElements[12 + i], values.TcpSub[i], 0, 255, maskMessages[i]);
    // The gateway address is checked whether or not the gateway is used.
    for (std::size_t i = 0; i < 4; ++i)
        check.Range(GeneralParameterElements[19 + i], values.TcpGat[i], 0, 255, gatewayMessages[i]);

    check.Range("Port", values.Port, 0, 65535, "Port Error!! The value have to be between 0 and 65535 seconds.");
    check.Range("Time_Out", values.TimeOut, 1, std::numeric_limits<std::int32_t>::max(), "TimeOut Error!! The vaule have to be major of zero.");
    check.Range("Delay_TCP_MR", values.DelayTcpMr, 0, 5000,
                "Delay TPDO ModReq Error!! The value have to be between 0 and 5000 ms.");
    return check.findings;
}

} // namespace trellim
