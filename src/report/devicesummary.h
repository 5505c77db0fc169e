#pragma once

#include "documents/pdosettings.h"
#include "documents/sdovariables.h"

#include <QList>
#include <QString>

#include <optional>

namespace trellim {

// Modbus keeps holding and input registers apart: register 5 of each is a
// different register.
enum class RegisterKind { Holding, Input };

// One SDO row or PDO word's registers on one device.
struct RegisterUse {
    RegisterKind Kind = RegisterKind::Holding;
    int First = 0;        // first register address
    int Count = 0;        // registers from First on
    bool Read = false;    // the gateway reads them
    bool Written = false; // the gateway writes them
    QString Source;       // "SDO row 3", "Receive PDO 4 word 2" (PdoWordName)
    QString Mnemonic;

    bool operator==(const RegisterUse&) const = default;
};

// What the gateway asks of one Modbus TCP device.
struct DeviceSummary {
    QString Address;          // dotted decimal, "192.168.1.10"
    QList<RegisterUse> Uses;  // by kind, then first register, then document order
    int HoldingRegisters = 0; // distinct holding registers used
    int InputRegisters = 0;   // distinct input registers used

    int TotalRegisters() const { return HoldingRegisters + InputRegisters; }
};

// Per device address, in ascending address order: the registers the SDO rows
// (read as their access text says; Quantity 0 uses none) and the PDO words
// within their PDO's length (transmit words are read, receive words written,
// one holding register each) use. Rows and words whose device address,
// register or access the project check refuses are left out: the check's
// findings name them.
// pdo may be nullopt when the project has no usable PDO mapping.
QList<DeviceSummary> SummariseDevices(const QList<SdoGridRow>& rows, const std::optional<PdoSettings>& pdo);

} // namespace trellim
