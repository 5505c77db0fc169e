/*
 * Implements the dump command, which reads a configuration image file, decodes it with DecodeImage
 * and lists its header, SDO records, PDO words and general-block fields. TextListing and
 * JsonListing render the same DecodedImage in two forms, and both show whatever was decoded even
 * when the image is incomplete. RunDumpCommand reads at most kMaxImageFileBytes and prints the
 * listing to stdout. Only after that does it report an incomplete image on stderr and return 1, so
 * a partial listing is still printed.
 */
#include "commands.h"
#include "subcommand.h"

#include "documents/error.h"
#include "documents/fileaccess.h"
#include "image/imagedecoder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

namespace trellim::cli {

namespace {

// Passed to ReadRegularFile as the size limit for the image file; a read error from it ends the
// command with exit code 1.
constexpr qint64 kMaxImageFileBytes = 1024 * 1024;

// Labels for the header words, indexed by header position: the text listing uses the names and
// JSON uses the keys. Both listings index these four-entry arrays with i from image.header, so
// they rely on the header having at most four entries.
const char* const kHeaderNames[4] = {"SDO table", "transmit PDO block", "receive PDO block", "general block"};
const char* const kHeaderKeys[4] = {"sdoTable", "transmitPdoBlock", "receivePdoBlock", "generalBlock"};

// Formats an SDO index as "0x" plus four upper-case hex digits, padded with zeros: 26 gives
// "0x001A", 0x2000 gives "0x2000".
QString IndexText(std::uint16_t index)
{
    return QStringLiteral("0x") + QString::number(index, 16).toUpper().rightJustified(4, u'0');
}

// Picks out the general field whose value is a baud code, by its name; both listings add the rate
// in kbit/s beside the raw value.
bool IsBaud(const DecodedGeneralField& field)
{
    return field.name == u"CAN_Baud";
}

// A zero from BaudCodeKbits is shown as "unknown baud code" rather than "0 kbit/s".
QString BaudText(std::uint32_t code)
{
    const int kbits = BaudCodeKbits(static_cast<int>(code));
    return kbits ? QStringLiteral("%1 kbit/s").arg(kbits) : QStringLiteral("unknown baud code");
}

// A byte offset as "@N" padded to seven columns, for example "@12" followed by four spaces, so the
// columns after it line up from row to row.
QString Offset(int offset)
{
    return QStringLiteral("@%1").arg(offset).leftJustified(7);
}

QString TextListing(const QString& path, const DecodedImage& image)
{
    QString out;
    // A complete image gets a one-line summary. Otherwise each problem follows on its own indented
    // line, before the sections, which still list what was decoded.
    if (image.Complete())
        out += QStringLiteral("%1: %2 bytes, a complete image with %3 SDO rows\n")
                   .arg(path)
                   .arg(image.length)
                   .arg(image.sdoRows);
    else {
        out += QStringLiteral("%1: %2 bytes, NOT a complete image:\n").arg(path).arg(image.length);
        for (const QString& problem : image.problems)
            out += QStringLiteral("  - %1\n").arg(problem);
    }

    out += QStringLiteral("\nHeader (block offsets)\n");
    for (qsizetype i = 0; i < image.header.size(); ++i)
        out += QStringLiteral("  %1 %2 %3\n")
                   .arg(Offset(static_cast<int>(i * 4)))
                   .arg(QString::fromLatin1(kHeaderNames[i]).leftJustified(19))
                   .arg(image.header[i]);

    // Shows the records decoded beside image.sdoRows, so a shortfall in a truncated image can be
    // seen. The column header below is printed only when at least one record exists.
    out += QStringLiteral("\nSDO table: %1 of %2 records decoded\n").arg(image.sdoRecords.size()).arg(image.sdoRows);
    if (!image.sdoRecords.isEmpty())
        out += QStringLiteral("  row    offset  index   device           address quantity access\n");
    for (const DecodedSdoRecord& record : image.sdoRecords) {
        const QString access = AccessCodeText(record.readWrite);
        out += QStringLiteral("  %1 %2 %3 %4 %5 %6 %7\n")
                   .arg(QString::number(record.row).leftJustified(6))
                   .arg(Offset(record.offset))
                   .arg(IndexText(record.index).leftJustified(7))
                   .arg(DottedAddress(record.device).leftJustified(16))
                   .arg(QString::number(record.addressWord).leftJustified(7))
                   .arg(QString::number(record.quantity).leftJustified(8))
                   .arg(access.isEmpty() ? QStringLiteral("%1 (unknown access code)").arg(record.readWrite)
                                         : QStringLiteral("%1 %2").arg(record.readWrite).arg(access));
    }

    // One loop renders the transmit block and then the receive block, choosing the word list and
    // the T or R prefix from transmit.
    for (const bool transmit : {true, false}) {
        const auto& words = transmit ? image.transmitWords : image.receiveWords;
        out += QStringLiteral("\n%1 PDO block: %2 of 16 words decoded\n")
                   .arg(transmit ? QStringLiteral("Transmit") : QStringLiteral("Receive"))
                   .arg(words.size());
        for (const DecodedPdoWord& word : words) {
            out += QStringLiteral("  %1PDO%2 W%3 %4 device %5 Add_Data %6")
                       .arg(QChar(transmit ? u'T' : u'R'))
                       .arg(word.pdo)
                       .arg(word.word)
                       .arg(Offset(word.offset))
                       .arg(DottedAddress(word.device).leftJustified(15))
                       .arg(word.deltaSend ? QString::number(word.addData).leftJustified(5)
                                           : QString::number(word.addData));
            if (word.deltaSend)
                out += QStringLiteral(" Delta_Send %1").arg(*word.deltaSend);
            out += u'\n';
        }
    }

    out += QStringLiteral("\nGeneral block: %1 of 33 fields decoded\n").arg(image.general.size());
    for (const DecodedGeneralField& field : image.general) {
        out += QStringLiteral("  %1 %2 %3").arg(Offset(field.offset), field.name.leftJustified(19)).arg(field.value);
        if (IsBaud(field))
            out += QStringLiteral(" (%1)").arg(BaudText(field.value));
        out += u'\n';
    }
    return out;
}

// Carries the same data as the text listing, with raw numbers beside their text: index and
// indexValue, readWrite and access. It also includes layoutValid, which the text listing does not
// show. Optional data such as deltaSend appears as a key only where it exists.
QJsonDocument JsonListing(const QString& path, const DecodedImage& image)
{
    QJsonObject root;
    root.insert(QStringLiteral("file"), path);
    root.insert(QStringLiteral("length"), image.length);
    root.insert(QStringLiteral("complete"), image.Complete());
    root.insert(QStringLiteral("problems"), QJsonArray::fromStringList(image.problems));

    QJsonObject header;
    for (qsizetype i = 0; i < image.header.size(); ++i)
        header.insert(QString::fromLatin1(kHeaderKeys[i]), static_cast<qint64>(image.header[i]));
    root.insert(QStringLiteral("header"), header);
    root.insert(QStringLiteral("layoutValid"), image.layoutValid);
    root.insert(QStringLiteral("sdoRows"), image.sdoRows);

    QJsonArray records;
    for (const DecodedSdoRecord& record : image.sdoRecords) {
        records.append(QJsonObject{
            {QStringLiteral("row"), record.row},
            {QStringLiteral("offset"), record.offset},
            {QStringLiteral("index"), IndexText(record.index)},
            {QStringLiteral("indexValue"), record.index},
            {QStringLiteral("device"), DottedAddress(record.device)},
            {QStringLiteral("addressWord"), record.addressWord},
            {QStringLiteral("quantity"), record.quantity},
            {QStringLiteral("readWrite"), record.readWrite},
            {QStringLiteral("access"), AccessCodeText(record.readWrite)},
        });
    }
    root.insert(QStringLiteral("sdoRecords"), records);

    for (const bool transmit : {true, false}) {
        QJsonArray words;
        for (const DecodedPdoWord& word : transmit ? image.transmitWords : image.receiveWords) {
            QJsonObject entry{
                {QStringLiteral("pdo"), word.pdo},         {QStringLiteral("word"), word.word},
                {QStringLiteral("offset"), word.offset},   {QStringLiteral("device"), DottedAddress(word.device)},
                {QStringLiteral("addData"), word.addData},
            };
            if (word.deltaSend)
                entry.insert(QStringLiteral("deltaSend"), *word.deltaSend);
            words.append(entry);
        }
        root.insert(transmit ? QStringLiteral("transmitPdoWords") : QStringLiteral("receivePdoWords"), words);
    }

    QJsonObject general;
    // General fields are keyed by name, so QJsonObject::insert keeps only the last field for a
    // name that occurs twice.
    for (const DecodedGeneralField& field : image.general) {
        QJsonObject entry{{QStringLiteral("offset"), field.offset},
                          {QStringLiteral("value"), static_cast<qint64>(field.value)}};
        if (IsBaud(field))
            entry.insert(QStringLiteral("kbits"), BaudCodeKbits(static_cast<int>(field.value)));
        general.insert(field.name, entry);
    }
    root.insert(QStringLiteral("general"), general);
    return QJsonDocument(root);
}

} // namespace

int RunDumpCommand(const QStringList& arguments)
{
    Subcommand command(arguments);
    QCommandLineParser& parser = command.parser();
    parser.setApplicationDescription(
        QStringLiteral("Lists the contents of a configuration image (bank.bin): the header, every SDO\n"
                       "record, every PDO word and every general-block field. A file that is\n"
                       "truncated or whose header does not fit its length is decoded as far as it\n"
                       "goes, and the command exits with 1."));
    const QCommandLineOption json(QStringLiteral("json"), QStringLiteral("Print the listing as JSON."));
    parser.addOption(json);
    if (const auto exitCode = command.Parse(QStringLiteral("FILE"), QStringLiteral("The image file.")))
        return *exitCode;

    const QString path = command.Positional();
    QByteArray bytes;
    // A file that cannot be read, or is over the limit, ends the command with exit code 1 before
    // anything is decoded.
    try {
        // The largest image is 14,277 bytes: anything near a MiB is no image.
        bytes = ReadRegularFile(path, kMaxImageFileBytes);
    } catch (const Error& error) {
        Print(stderr, QStringLiteral("%1: %2\n").arg(command.Name(), error.message()));
        return 1;
    }
    // The whole file is decoded even when it is malformed; the problems come back in
    // image.problems, and Complete() tells the two cases apart below.
    const DecodedImage image = DecodeImage(bytes);

    if (parser.isSet(json))
        Print(stdout, QString::fromUtf8(JsonListing(path, image).toJson(QJsonDocument::Indented)));
    else
        Print(stdout, TextListing(path, image));
    // The listing has already gone to stdout. The problems are repeated on stderr, joined by "; ",
    // so they still show when stdout is redirected or holds JSON.
    if (!image.Complete()) {
        Print(stderr, QStringLiteral("%1: \"%2\" is not a complete image: %3\n")
                          .arg(command.Name(), path, image.problems.join(QStringLiteral("; "))));
        return 1;
    }
    return 0;
}

} // namespace trellim::cli
