#pragma once

#include "documents/finding.h"

#include <QString>

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <variant>

namespace trellim {

class XmlDocument;

// The kbit/s texts of the CAN bit rates; CAN_Baud stores the 0-based position.
inline constexpr std::array<const char*, 8> BaudRateTable = {"20", "50", "100", "125", "250", "500", "800", "1000"};

// The 24 values of pargen.xml as the general parameter dialog holds them. Typed fields are
// raw text (checked only on OK); tick boxes are bool; list and spin box values are ints.
// A default-made value holds the defaults, the texts GeneralParameterFields gives.
struct GeneralParameters {
    int CanDevId = 1;                          // CAN_Dev_ID, 1..127
    int CanBaud = 0;                           // CAN_Baud: position in BaudRateTable, -1 = no selection
    bool CanStart = false;                     // CAN_Start
    bool CanNetStart = false;                  // CAN_Net_Start
    QString CanNsDelay = QStringLiteral("10"); // CAN_NS_Delay, as typed
    bool CanTpdoSync = false;                  // CAN_TPDO_Sync
    bool CanTpdoOnChange = false;              // CAN_TPDO_On_Change
    int CanTpdoTransType = 255;                // CAN_TPDO_TransType, 0..255
    std::array<QString, 4> TcpIp{QStringLiteral("192"), QStringLiteral("168"), QStringLiteral("0"),
                                 QStringLiteral("10")}; // TCP_IP_1..4
    std::array<QString, 4> TcpSub{QStringLiteral("255"), QStringLiteral("255"), QStringLiteral("255"),
                                  QStringLiteral("0")}; // TCP_SUB_1..4
    QString TimeOut = QStringLiteral("1000");           // Time_Out
    QString Port = QStringLiteral("502");               // Port
    bool EnableGat = false;                             // Enable_Gat
    std::array<QString, 4> TcpGat{QStringLiteral("192"), QStringLiteral("168"), QStringLiteral("0"),
                                  QStringLiteral("1")}; // TCP_GAT_1..4
    QString DelayTcpMr = QStringLiteral("100");         // Delay_TCP_MR

    bool operator==(const GeneralParameters&) const = default;
};

// The root element of pargen.xml.
inline constexpr const char* GeneralParameterRoot = "General_Parameter";

// What a field of pargen.xml holds and how the general parameter dialog shows it.
enum class GeneralFieldKind {
    Spin, // a spin box value: read into Low..High
    List, // a list position: outside Low..High reads as no selection (-1)
    Tick, // a tick box: "1" is ticked, any other text is not
    Text, // a typed text, kept as typed and checked on OK
};

// Where a field's value lives in GeneralParameters.
using GeneralFieldValue = std::variant<int*, bool*, QString*>;

// One of the 24 fields of pargen.xml: its element, where GeneralParameters
// holds it, its default, the range OK checks, where the image stores it and
// the dialog's widget for it with its label.
struct GeneralParameterField {
    const char* Element;
    GeneralFieldKind Kind;
    GeneralFieldValue (*Value)(GeneralParameters& values);
    const char* DefaultText; // as pargen.xml holds the default
    std::int32_t Low;        // Spin, List: the values the dialog can show; Text: the values OK takes
    std::int32_t High;
    const char* RangeMessage; // what OK says for a Text outside Low..High; nullptr: not checked there
    int CheckStep;            // when OK checks the field (1 first); 0: never
    int ImageOffset;          // from the start of the image's general block
    int ImageWidth;           // bytes: 1 or 2
    int ImageAdjustment;      // added to the value before it is stored
    const char* Widget;       // the objectName of the dialog's widget
    // What the dialog calls it, and the report after it: a tick box's text or the label
    // of its field ("Delay " with the blank the dialog shows). The bytes of an address
    // share their row's label; the gateway's bytes take the "Gateway" tick box's.
    const char* Label;
};

#define TRELLIM_FIELD(member) [](GeneralParameters& v) -> GeneralFieldValue { return &v.member; }

// Every field in the order pargen.xml holds them.
inline constexpr std::array<GeneralParameterField, 24> GeneralParameterFields{{
    {"CAN_Dev_ID", GeneralFieldKind::Spin, TRELLIM_FIELD(CanDevId), "1", 1, 127, nullptr, 0, 0, 1, 0, "SE_Dev_ID",
     "Device ID"},
    // pargen.xml counts baud rates from 0, the device from 1.
    {"CAN_Baud", GeneralFieldKind::List, TRELLIM_FIELD(CanBaud), "0", 0, 7, nullptr, 0, 1, 1, 1, "CB_CAN_Baud",
     "Baud Rate"},
    {"CAN_Start", GeneralFieldKind::Tick, TRELLIM_FIELD(CanStart), "0", 0, 1, nullptr, 0, 2, 1, 0, "CB_OaS",
     "Set Operational State at Start-Up"},
    {"CAN_Net_Start", GeneralFieldKind::Tick, TRELLIM_FIELD(CanNetStart), "0", 0, 1, nullptr, 0, 3, 1, 0, "CB_NetStart",
     "Network Start at Start-Up"},
    {"CAN_NS_Delay", GeneralFieldKind::Text, TRELLIM_FIELD(CanNsDelay), "10", 0, 255,
     "Delay Error!! The value have to be between 0 and 255 seconds.", 1, 4, 1, 0, "E_NS_Delay", "Delay "},
    {"CAN_TPDO_Sync", GeneralFieldKind::Tick, TRELLIM_FIELD(CanTpdoSync), "0", 0, 1, nullptr, 0, 5, 1, 0, "CB_Sync",
     "Send TPDOs on SYNC"},
    {"CAN_TPDO_On_Change", GeneralFieldKind::Tick, TRELLIM_FIELD(CanTpdoOnChange), "0", 0, 1, nullptr, 0, 6, 1, 0,
     "CB_AutoTPDO", "Send TPDOs on Change"},
    // Its default and its rules on OK depend on CAN_TPDO_Sync: the reader and
    // CheckGeneralParameters have them.
    {"CAN_TPDO_TransType", GeneralFieldKind::Spin, TRELLIM_FIELD(CanTpdoTransType), "255", 0, 255, nullptr, 2, 7, 1, 0,
     "SE_TT", "Transmission Type"},
    {"TCP_IP_1", GeneralFieldKind::Text, TRELLIM_FIELD(TcpIp[0]), "192", 0, 255,
     "IP 1 Error!! The value have to be between 0 and 255.", 5, 8, 1, 0, "E_IP1", "IP Address"},
    {"TCP_IP_2", GeneralFieldKind::Text, TRELLIM_FIELD(TcpIp[1]), "168", 0, 255,
     "IP 2 Error!! The value have to be between 0 and 255.", 6, 9, 1, 0, "E_IP2", "IP Address"},
    {"TCP_IP_3", GeneralFieldKind::Text, TRELLIM_FIELD(TcpIp[2]), "0", 0, 255,
     "IP 3 Error!! The value have to be between 0 and 255.", 7, 10, 1, 0, "E_IP3", "IP Address"},
    {"TCP_IP_4", GeneralFieldKind::Text, TRELLIM_FIELD(TcpIp[3]), "10", 0, 255,
     "IP 4 Error!! The value have to be between 0 and 255.", 8, 11, 1, 0, "E_IP4", "IP Address"},
    {"TCP_SUB_1", GeneralFieldKind::Text, TRELLIM_FIELD(TcpSub[0]), "255", 0, 255,
     "SubNet Mask 1 Error!! The value have to be between 0 and 255.", 9, 12, 1, 0, "E_SM1", "SubNet Mask"},
    {"TCP_SUB_2", GeneralFieldKind::Text, TRELLIM_FIELD(TcpSub[1]), "255", 0, 255,
     "SubNet Mask 2 Error!! The value have to be between 0 and 255.", 10, 13, 1, 0, "E_SM2", "SubNet Mask"},
    {"TCP_SUB_3", GeneralFieldKind::Text, TRELLIM_FIELD(TcpSub[2]), "255", 0, 255,
     "SubNet Mask 3 Error!! The value have to be between 0 and 255.", 11, 14, 1, 0, "E_SM3", "SubNet Mask"},
    {"TCP_SUB_4", GeneralFieldKind::Text, TRELLIM_FIELD(TcpSub[3]), "0", 0, 255,
     "SubNet Mask 4 Error!! The value have to be between 0 and 255.", 12, 15, 1, 0, "E_SM4", "SubNet Mask"},
    {"Time_Out", GeneralFieldKind::Text, TRELLIM_FIELD(TimeOut), "1000", 1, std::numeric_limits<std::int32_t>::max(),
     "TimeOut Error!! The vaule have to be major of zero.", 18, 16, 2, 0, "E_Time", "TimeOut (ms)"},
    {"Port", GeneralFieldKind::Text, TRELLIM_FIELD(Port), "502", 0, 65535,
     "Port Error!! The value have to be between 0 and 65535 seconds.", 17, 18, 2, 0, "E_Port", "Port"},
    {"Enable_Gat", GeneralFieldKind::Tick, TRELLIM_FIELD(EnableGat), "0", 0, 1, nullptr, 0, 20, 1, 0, "CB_Gat",
     "Gateway"},
    {"TCP_GAT_1", GeneralFieldKind::Text, TRELLIM_FIELD(TcpGat[0]), "192", 0, 255,
     "Gateway 1 Error!! The value have to be between 0 and 255.", 13, 21, 1, 0, "E_GAT1", "Gateway"},
    {"TCP_GAT_2", GeneralFieldKind::Text, TRELLIM_FIELD(TcpGat[1]), "168", 0, 255,
     "Gateway 2 Error!! The value have to be between 0 and 255.", 14, 22, 1, 0, "E_GAT2", "Gateway"},
    {"TCP_GAT_3", GeneralFieldKind::Text, TRELLIM_FIELD(TcpGat[2]), "0", 0, 255,
     "Gateway 3 Error!! The value have to be between 0 and 255.", 15, 23, 1, 0, "E_GAT3", "Gateway"},
    {"TCP_GAT_4", GeneralFieldKind::Text, TRELLIM_FIELD(TcpGat[3]), "1", 0, 255,
     "Gateway 4 Error!! The value have to be between 0 and 255.", 16, 24, 1, 0, "E_GAT4", "Gateway"},
    // Stored after the SDO row count and the PDO lengths.
    {"Delay_TCP_MR", GeneralFieldKind::Text, TRELLIM_FIELD(DelayTcpMr), "100", 0, 5000,
     "Delay TPDO ModReq Error!! The value have to be between 0 and 5000 ms.", 19, 35, 2, 0, "E_Delay_TPDO_MR",
     "Delay TPDO ModReq"},
}};

#undef TRELLIM_FIELD

// The element names in table order.
inline constexpr std::array<const char*, 24> GeneralParameterElements = [] {
    std::array<const char*, 24> names{};
    for (std::size_t i = 0; i < names.size(); ++i)
        names[i] = GeneralParameterFields[i].Element;
    return names;
}();

// The field of an element name; nullptr for any other name.
const GeneralParameterField* GeneralParameterFieldOf(const QString& element);

// The field of an element name the code names: an unknown name does not compile
// where the call is a constant expression, and throws std::out_of_range otherwise.
constexpr const GeneralParameterField& GeneralParameterFieldNamed(std::string_view element)
{
    std::size_t i = 0;
    while (i < GeneralParameterFields.size() && element != GeneralParameterFields[i].Element)
        ++i;
    return GeneralParameterFields.at(i);
}

// The label of the field of an element name, as the dialog shows it.
QString GeneralParameterLabel(std::string_view element);

// The value of a field as pargen.xml holds it.
QString GeneralParameterText(const GeneralParameters& values, const GeneralParameterField& field);

// Every value at its default (CAN_TPDO_TransType 255, as Sync is not ticked).
GeneralParameters GeneralParameterDefaults();

struct GeneralParametersRead {
    bool FileFound = false;      // a file was at the path
    std::optional<Finding> Stop; // it could not be read or is not well-formed: the parser's text
};

// Reads pargen.xml over values. No file at path, or a Stop: values untouched. Otherwise every
// field gets its element's value or its fallback. Never throws.
GeneralParametersRead ReadGeneralParameters(const QString& path, GeneralParameters& values);

// The values a loaded document gives: elements looked up by name (first match, any order),
// each unusable or missing one replaced by its fallback; no General_Parameter gives defaults.
GeneralParameters GeneralParametersFromDocument(const XmlDocument& document);

// Clears document and builds General_Parameter with the 24 elements in table order.
void BuildGeneralParametersDocument(XmlDocument& document, const GeneralParameters& values);

// Writes pargen.xml, replacing the file; throws Error with the system's text on failure
// (the previous file then stays whole).
void WriteGeneralParameters(const QString& path, const GeneralParameters& values);

} // namespace trellim
