#pragma once

#include "documents/generalparameters.h"

#include <QList>
#include <QString>

namespace trellim {

class XmlDocument;

// A field of pargen.xml whose value the reading rules replaced: the element
// is missing, holds elements instead of a text, holds a text that is not a
// number where one is read, or a number the field cannot take.
struct GeneralParameterFallback {
    const GeneralParameterField* Field = nullptr;
    QString Holds;        // what the file holds: "no CAN_Dev_ID element", "elements, not a text", "'x', not a number"
    QString Used;         // the value used instead, as pargen.xml would hold it
    bool Missing = false; // the element is missing (Holds then says "no <element> element")
};

// The fallbacks of the values GeneralParametersFromDocument gives for
// document, in table order; none when every field is read as it stands.
QList<GeneralParameterFallback> GeneralParameterFallbacks(const XmlDocument& document);

// One line for a status: "2 values replaced: CAN_Dev_ID holds elements, not a
// text (1 used); no Port element (502 used)"; empty when there are none.
QString GeneralParameterFallbackLine(const QList<GeneralParameterFallback>& fallbacks);

// ReadGeneralParameters, also giving the fallbacks of the values read (none when there is no
// file or a Stop).
GeneralParametersRead ReadGeneralParameters(const QString& path, GeneralParameters& values,
                                            QList<GeneralParameterFallback>& fallbacks);

} // namespace trellim
