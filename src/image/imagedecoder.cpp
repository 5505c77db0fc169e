/*
 * Decodes a bank.bin image into its header words, SDO records, transmit and receive PDO words and
 * general-block fields, and never fails. DecodeImage reads the four header offsets and checks that
 * they describe the block layout. It then passes each block's start to a decoder that walks
 * fixed-size records through Reader and stops at the first record that no longer fits in the
 * bytes. A record that begins inside the file but runs past its end is named in problems, and
 * anything else the file or header lacks is left out and explained there as well.
 */
#include "imagedecoder.h"

#include <algorithm>
#include <climits>

namespace trellim {

namespace {

// Little-endian reads over a borrowed QByteArray. The bytes must outlive the Reader, and every
// caller checks Fits before reading.
class Reader {
public:
    explicit Reader(const QByteArray& bytes) : bytes_(bytes) {}

    // True when all width bytes from offset lie inside the data; a negative offset never fits.
    bool Fits(qint64 offset, qint64 width) const { return offset >= 0 && offset + width <= bytes_.size(); }
    std::uint8_t U8(qint64 offset) const { return static_cast<std::uint8_t>(bytes_[offset]); }
    // Low byte first: the bytes 0x34 and 0x12 give 0x1234.
    std::uint16_t U16(qint64 offset) const { return static_cast<std::uint16_t>(U8(offset) | (U8(offset + 1) << 8)); }
    std::uint32_t U32(qint64 offset) const
    {
        return static_cast<std::uint32_t>(U16(offset)) | (static_cast<std::uint32_t>(U16(offset + 2)) << 16);
    }
    // The four address bytes in file order, as DottedAddress prints them.
    ImageDeviceAddress Address(qint64 offset) const
    {
        return {U8(offset), U8(offset + 1), U8(offset + 2), U8(offset + 3)};
    }

private:
    const QByteArray& bytes_;
};

// A record that starts inside the file but runs past its end.
void NoteCut(DecodedImage& image, qint64 offset, int width, const QString& what)
{
    // A record that starts at or after the end is not reported, and each decoder stops at its
    // first record that does not fit, so each block names at most one cut. With length 41, a
    // 10-byte record at 36 gives "cut after 5 of its 10 bytes".
    if (offset < image.length && offset + width > image.length)
        image.problems << QStringLiteral("%1 at byte %2 is cut after %3 of its %4 bytes")
                              .arg(what)
                              .arg(offset)
                              .arg(image.length - offset)
                              .arg(width);
}

// Reads 10-byte records from start: index u16 at +0, device address at +2, address word u16 at +6,
// quantity at +8 and the read/write code at +9. It stops at the first record that does not fit, so
// sdoRecords holds only whole records.
void DecodeSdoRecords(const Reader& reader, DecodedImage& image, qint64 start, int rows)
{
    for (int r = 0; r < rows; ++r) {
        const qint64 offset = start + qint64(kSdoRecordSize) * r;
        if (!reader.Fits(offset, kSdoRecordSize)) {
            NoteCut(image, offset, kSdoRecordSize, QStringLiteral("SDO row %1").arg(r + 1));
            return;
        }
        DecodedSdoRecord record;
        record.row = r + 1;
        record.offset = static_cast<int>(offset);
        record.index = reader.U16(offset);
        record.device = reader.Address(offset + 2);
        record.addressWord = reader.U16(offset + 6);
        record.quantity = reader.U8(offset + 8);
        record.readWrite = reader.U8(offset + 9);
        image.sdoRecords << record;
    }
}

// Words are stored PDO by PDO, then word by word. Transmit PDO 2 word 3 sits at start + 8 x (1 x 4
// + 2) = start + 48. Each word holds the device address at +0, AddData u16 at +4 and, in transmit
// words only, DeltaSend u16 at +6.
void DecodePdoBlock(const Reader& reader, DecodedImage& image, qint64 start, bool transmit)
{
    const int size = transmit ? kTransmitWordSize : kReceiveWordSize;
    auto& words = transmit ? image.transmitWords : image.receiveWords;
    for (int n = 1; n <= PdoCount; ++n) {
        for (int w = 1; w <= PdoWordCount; ++w) {
            const qint64 offset = start + qint64(size) * ((n - 1) * PdoWordCount + (w - 1));
            if (!reader.Fits(offset, size)) {
                NoteCut(image, offset, size,
                        QStringLiteral("%1 PDO %2 word %3")
                            .arg(transmit ? QStringLiteral("Transmit") : QStringLiteral("Receive"))
                            .arg(n)
                            .arg(w));
                return;
            }
            DecodedPdoWord word;
            word.pdo = n;
            word.word = w;
            word.offset = static_cast<int>(offset);
            word.device = reader.Address(offset);
            word.addData = reader.U16(offset + 4);
            if (transmit)
                word.deltaSend = reader.U16(offset + 6);
            words << word;
        }
    }
}

// Lists the fixed pargen.xml fields below offset 25, then the SDO row count, the four transmit and
// four receive PDO lengths, and Delay_TCP_MR. The fixed-field filter skips Delay_TCP_MR because it
// sits at 35, so it is added here separately.
void DecodeGeneralBlock(const Reader& reader, DecodedImage& image, qint64 start)
{
    QList<DecodedGeneralField> fields;
    for (const GeneralParameterField& field : GeneralParameterFields) {
        if (IsGeneralFixedField(field))
            fields << DecodedGeneralField{QString::fromLatin1(field.Element), field.ImageOffset, field.ImageWidth, 0};
    }
    fields << DecodedGeneralField{QStringLiteral("SDO_Rows"), kGeneralSdoRowsOffset, 2, 0};
    for (int n = 1; n <= PdoCount; ++n)
        fields << DecodedGeneralField{QStringLiteral("TPDO%1_Words").arg(n), kGeneralTpdoDimensionsOffset + n - 1, 1,
                                      0};
    for (int n = 1; n <= PdoCount; ++n)
        fields << DecodedGeneralField{QStringLiteral("RPDO%1_Words").arg(n), kGeneralRpdoDimensionsOffset + n - 1, 1,
                                      0};
    fields << DecodedGeneralField{QStringLiteral("Delay_TCP_MR"), kGeneralDelayOffset, 2, 0};

    // Offsets stay block-relative until this loop rebases each one onto the file. A width of 1
    // reads a byte and any other width reads a u16. The first field that does not fit ends the
    // list, and every field after it is left out too.
    for (DecodedGeneralField& field : fields) {
        const qint64 offset = start + field.offset;
        if (!reader.Fits(offset, field.width)) {
            NoteCut(image, offset, field.width, QStringLiteral("General field %1").arg(field.name));
            return;
        }
        field.offset = static_cast<int>(offset);
        field.value = field.width == 1 ? reader.U8(offset) : reader.U16(offset);
        image.general << field;
    }
}

} // namespace

QString DottedAddress(const ImageDeviceAddress& address)
{
    return QStringLiteral("%1.%2.%3.%4").arg(address[0]).arg(address[1]).arg(address[2]).arg(address[3]);
}

DecodedImage DecodeImage(const QByteArray& bytes)
{
    DecodedImage image;
    // Clamped so that an array larger than INT_MAX still gives a non-negative int length.
    image.length = static_cast<int>(std::min<qsizetype>(bytes.size(), INT_MAX));
    const Reader reader(bytes);

    // Header words stop at the file's end, so a 10-byte file yields two words and the truncation
    // problem below.
    for (int word = 0; word < 4 && reader.Fits(word * 4, 4); ++word)
        image.header << reader.U32(word * 4);
    if (image.header.size() < 4) {
        image.problems << QStringLiteral("The file is truncated: %1 bytes, shorter than the %2-byte header")
                              .arg(image.length)
                              .arg(kImageHeaderSize);
        return image;
    }

    const qint64 sdo = image.header[0];
    const qint64 transmit = image.header[1];
    const qint64 receive = image.header[2];
    const qint64 general = image.header[3];
    // For N = 3 the header reads 16, 46, 174, 270. The header words are widened to qint64, so sums
    // such as transmit + 128 cannot wrap.
    image.layoutValid = sdo == kImageHeaderSize && transmit >= sdo && (transmit - sdo) % kSdoRecordSize == 0
                        && receive == transmit + kTransmitPdoBlockSize && general == receive + kReceivePdoBlockSize;

    if (!image.layoutValid) {
        image.problems << QStringLiteral("The header offsets %1, %2, %3, %4 do not describe an image "
                                         "(expected 16, 16 + 10 x N, then 128 and 96 bytes apart)")
                              .arg(sdo)
                              .arg(transmit)
                              .arg(receive)
                              .arg(general);
        // A composition that stopped in the SDO table leaves the later
        // header words unset; its records can still be read.
        if (sdo == kImageHeaderSize) {
            // With length 41: whole = 2, and reading whole + 1 rows lets the third, partial record
            // at byte 36 be named as cut after 5 bytes.
            const int whole = (image.length - kImageHeaderSize) / kSdoRecordSize;
            image.sdoRows = whole;
            DecodeSdoRecords(reader, image, kImageHeaderSize, whole + 1);
            image.problems << QStringLiteral(
                "The bytes after the header were read as SDO records up to the end of the file");
        }
        return image;
    }

    // A transmit offset of 46 gives 3 rows and expected = 270 + 37 = 307 bytes, the same as
    // CompleteImageLength(3).
    const qint64 rows = (transmit - sdo) / kSdoRecordSize;
    image.sdoRows = static_cast<int>(std::min<qint64>(rows, INT_MAX));
    const qint64 expected = general + kGeneralBlockSize;
    if (rows > SdoGridRowCount)
        image.problems << QStringLiteral("The header describes %1 SDO rows, more than the %2 an image holds")
                              .arg(rows)
                              .arg(SdoGridRowCount);
    if (image.length < expected)
        image.problems << QStringLiteral("The file is truncated: it has %1 bytes, its header describes an "
                                         "image of %2 bytes")
                              .arg(image.length)
                              .arg(expected);
    else if (image.length > expected)
        image.problems << QStringLiteral("The file has %1 bytes, %2 more than the %3 its header describes")
                              .arg(image.length)
                              .arg(image.length - expected)
                              .arg(expected);

    // The row count is capped at what the file can hold plus one, so a huge count in the header
    // does not loop over absent rows. The extra row still reports a record that is only partly
    // present.
    DecodeSdoRecords(reader, image, sdo,
                     static_cast<int>(std::min<qint64>(rows, (image.length - sdo) / kSdoRecordSize + 1)));
    // The PDO and general blocks are decoded even when the file is short; each one stops at its
    // own first missing record.
    DecodePdoBlock(reader, image, transmit, true);
    DecodePdoBlock(reader, image, receive, false);
    DecodeGeneralBlock(reader, image, general);

    // The comparison runs only when SDO_Rows was decoded, that is, when the file reaches 27 bytes
    // past the general block's start.
    for (const DecodedGeneralField& field : image.general) {
        if (field.name == u"SDO_Rows" && field.value != rows)
            image.problems
                << QStringLiteral("The general block counts %1 SDO rows, the header %2").arg(field.value).arg(rows);
    }
    return image;
}

} // namespace trellim
