/*
 * Runs the general parameter dialog's OK checks over the values as typed and collects one error
 * finding for each failing check. Fields with a nonzero CheckStep are sorted by that step, so
 * findings come in step order rather than table order. A field with a RangeMessage gets one range
 * test; any other checked field goes through the transmission-type rules. A local Checker gathers
 * the findings and places each one at the field's element of the general parameters file.
 */
#include "generalparameterchecks.h"

#include "documentnames.h"
#include "integertext.h"

#include <algorithm>
#include <vector>

namespace trellim {

namespace {

class Checker {
public:
    void Range(const char* element, const QString& text, std::int32_t low, std::int32_t high, const char* message)
    {
        // Text that ParseIntegerText rejects becomes -1. Every checked range in the table starts
        // at 0 or 1, so -1 always fails: "abc" for TCP_IP_1 fails just as "256" does.
        const std::int32_t value = ParseIntegerText(text).value_or(-1);
        Fail(value < low || value > high, FindingRule::GeneralRange, element, message);
    }

    void Fail(bool failed, FindingRule rule, const char* element, const char* message)
    {
        if (!failed)
            return;
        findings.append(Finding(Severity::Error, rule,
                                FindingPlace::In(GeneralParametersFileName).AtElement(QString::fromLatin1(element)),
                                QString::fromLatin1(message)));
    }

    Findings findings;
};

} // namespace

Findings CheckGeneralParameters(const GeneralParameters& values)
{
    std::vector<const GeneralParameterField*> checked;
    for (const GeneralParameterField& field : GeneralParameterFields) {
        if (field.CheckStep > 0)
            checked.push_back(&field);
    }
    std::sort(checked.begin(), checked.end(), [](const GeneralParameterField* a, const GeneralParameterField* b) {
        return a->CheckStep < b->CheckStep;
    });

    Checker check;
    for (const GeneralParameterField* field : checked) {
        // In the table, CAN_TPDO_TransType is the only checked field without a RangeMessage, so it
        // alone reaches the rules below.
        if (field->RangeMessage) {
            check.Range(field->Element, GeneralParameterText(values, *field), field->Low, field->High,
                        field->RangeMessage);
            continue;
        }
        // The transmission type: 0 to 240 and 252 when sending on SYNC, 252 to 255 otherwise.
        const int transType = values.CanTpdoTransType;
        // The three tests are independent. 245 with Sync unticked fails both the reserved test and
        // the last one, giving two findings; with Sync ticked it fails only this one.
        check.Fail(transType >= 241 && transType <= 251, FindingRule::GeneralTransmissionType, field->Element,
                   "Trasmission Type Error!! The values from 241 to 251 are reserved.");
        check.Fail(values.CanTpdoSync && transType >= 253 && transType <= 255, FindingRule::GeneralTransmissionType,
                   field->Element,
                   "Trasmission Type Error!! If Sync is checked the possible values are from 0 to 240 and 252.");
        check.Fail(!values.CanTpdoSync && transType < 252, FindingRule::GeneralTransmissionType, field->Element,
                   "Trasmission Type Error!! If Sync is not checked the possible values are from 252 to 255.");
    }
    return check.findings;
}

} // namespace trellim
