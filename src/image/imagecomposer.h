#pragma once

#include "documents/error.h"
#include "documents/finding.h"
#include "image/imagelayout.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>

namespace trellim {

class XmlDocument;
struct SdoTableRead;

// What a composition produced. A composition that stops early still leaves
// `Length` valid bytes (at least the 16-byte header); `Stop` then names the
// document, row or PDO word and field that stopped it, and its message ends
// with the byte at which the image ends.
struct CompositionOutcome {
    std::optional<Finding> Stop; // nullopt when the composition is complete
    int Length = 0;
    int SdoRows = 0;   // N, the rows taken from var.xml (0 when it could not be read)
    Findings Warnings; // things worth knowing that did not stop the composition

    bool Complete() const { return !Stop; }
};

// A failure of one composition step: where it happened, with a message that
// names the document and the field, without the final byte offset (the
// caller knows where the image ends).
using CompositionFailure = FindingError;

// Composes the configuration image bank.bin from var.xml, pdo.xml and
// pargen.xml. One object lives as long as the tool: ImageBuffer starts
// zero-filled and is never cleared, so a composition that stops early keeps
// the header words written by an earlier one.
class ImageComposer {
public:
    static constexpr int ImageCapacity = 16384; // above the largest image, 14,277 bytes

    ImageComposer();

    // Reads the three documents from these paths and composes the image.
    // Never throws: a failure ends the composition at the field (SDO table,
    // general block) or at the block start (PDO blocks) where it happened.
    CompositionOutcome ComposeImage(const QString& variablesPath, const QString& pdoPath,
                                    const QString& generalParametersPath);
    // As above, with var.xml as read already (ReadSdoTable).
    CompositionOutcome ComposeImage(const SdoTableRead& variables, const QString& pdoPath,
                                    const QString& generalParametersPath);

    // The first ImageLength bytes of ImageBuffer.
    QByteArray Image() const;

    // Writes Image() to bankPath through QSaveFile, replacing an earlier file.
    // Throws Error with the path and the system's reason when it cannot; an
    // earlier file then stays whole. Does not create folders.
    void WriteImageFile(const QString& bankPath) const;

    const std::array<std::uint8_t, ImageCapacity>& ImageBuffer() const { return buffer_; }
    int ImageLength() const { return length_; }

private:
    // The steps of ComposeImage; each throws CompositionFailure on its first
    // failure. ComposeSdoTable stores the SDO records from position_,
    // advancing it field by field (so a failure leaves it at the failing
    // field), and returns N.
    int ComposeSdoTable(const SdoTableRead& variables);
    void ComposeGeneralBlock(const QString& generalParametersPath, int sdoRows);
    int ComposePdoBlock(const XmlDocument& document, int position, bool transmit);

    void Put8(int offset, std::int32_t value);
    void Put16(int offset, std::int32_t value);
    void Put32(int offset, std::uint32_t value);

    std::array<std::uint8_t, ImageCapacity> buffer_{};
    int length_ = 0;
    int position_ = 0;
    std::array<std::uint8_t, PdoCount> tpdoDimensions_{};
    std::array<std::uint8_t, PdoCount> rpdoDimensions_{};
    Findings warnings_;
};

} // namespace trellim
