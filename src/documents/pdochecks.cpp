#include "pdochecks.h"

#include "documentnames.h"
#include "integertext.h"

namespace trellim {

namespace {

bool IsWordValue(const QString& text)
{
    const auto value = ParseIntegerText(text);
    return value && *value >= 0 && *value <= 0xFFFF;
}

} // namespace

Findings CheckPdoSettings(const PdoSettings& settings)
{
    Findings findings;
    for (const PdoDirection direction : {PdoDirection::Transmit, PdoDirection::Receive}) {
        const bool transmit = direction == PdoDirection::Transmit;
        for (int pdo = 1; pdo <= PdoCount; ++pdo) {
            // The PDO's number in the message is its place on the page.
            const QString prefix = (transmit ? QStringLiteral("Error in Transmit PDO%1!! ")
                                             : QStringLiteral("Error in Recive PDO%1!! "))
                                       .arg(pdo);
            for (int w = 1; w <= PdoWordCount; ++w) {
                const PdoWordCells& word = settings.Pdo(direction, pdo).Words[static_cast<std::size_t>(w - 1)];
                const auto add = [&](const QString& column, const QString& message) {
                    findings.append(Finding(Severity::Error,
                                            FindingPlace::In(PdoFileName).AtPdo(direction, pdo, w).AtColumn(column),
                                            prefix + message));
                };

                DeviceAddressBytes octets{};
                if (!word.AddDev.isEmpty() && !ParseDeviceAddress(word.AddDev, octets))
                    add(PdoAddDevColumn, QStringLiteral("Address Device TCP [") + word.AddDev
                                             + QStringLiteral("] must be a valid TCP IP Address (Ex. 192.168.1.125). "));
                if (!word.AddData.isEmpty() && !IsWordValue(word.AddData))
                    add(PdoAddDataColumn, QStringLiteral("Address Data must be between 0 and $FFFF. "));
                if (transmit && !word.DeltaSend.isEmpty() && !IsWordValue(word.DeltaSend))
                    add(PdoDeltaSendColumn, QStringLiteral("Value of Delta Send must be between 0 and $FFFF. "));
            }
        }
    }
    return findings;
}

} // namespace trellim
