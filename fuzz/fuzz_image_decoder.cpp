// DecodeImage on any bytes: never fails, and everything it reports lies
// inside the file.
#include "fuzzsupport.h"

#include "image/imagedecoder.h"

using namespace trellim;

// Every check compares what DecodeImage reports against the input's own size. The decoder must
// accept any bytes, and each record, word or field it names must sit inside the file.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = fuzz::InputBytes(data, size);
    const DecodedImage image = DecodeImage(bytes);
    if (image.length != bytes.size())
        fuzz::Fail("the decoded length is not the file's");
    for (const DecodedSdoRecord& record : image.sdoRecords) {
        // A record must start after the header and fit whole. With kSdoRecordSize bytes per
        // record, the last allowed offset is bytes.size() minus kSdoRecordSize.
        if (record.offset < kImageHeaderSize || record.offset + kSdoRecordSize > bytes.size())
            fuzz::Fail("an SDO record lies outside the file");
    }
    // Transmit and receive words are joined so that one test covers both. PDO and word numbers
    // must both lie in 1 to 4.
    for (const DecodedPdoWord& word : image.transmitWords + image.receiveWords) {
        if (word.offset < kImageHeaderSize || word.offset >= bytes.size() || word.pdo < 1 || word.pdo > 4
            || word.word < 1 || word.word > 4)
            fuzz::Fail("a PDO word lies outside the file or the PDOs");
    }
    for (const DecodedGeneralField& field : image.general) {
        if (field.offset < 0 || field.offset + field.width > bytes.size())
            fuzz::Fail("a general field lies outside the file", field.name.toUtf8());
    }
    // Complete implies a valid layout and exactly the length CompleteImageLength gives for the
    // decoded SDO rows.
    if (image.Complete() && (!image.layoutValid || CompleteImageLength(image.sdoRows) != bytes.size()))
        fuzz::Fail("an image decoded complete has the wrong length");
    return 0;
}
