/*
 * Compares bin/bank.bin with the image the documents compose. CompareBank sets the match, both
 * sizes and the first differing offset. BankDifferenceWords turns that offset into a part of the
 * image through PartAt, and BankDifferenceFinding wraps the words in the project's warning.
 */
#include "bankcomparison.h"

#include "image/imagelayout.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace trellim {

namespace {

// The part of a complete image a byte offset falls in.
QString PartAt(qint64 offset, qint64 imageSize)
{
    // The SDO rows are counted from how far the image exceeds one with no rows. The transmit PDOs
    // start after the header and those rows, followed by the receive PDOs and the general block.
    const qint64 rows = (imageSize - CompleteImageLength(0)) / kSdoRecordSize;
    const qint64 transmitStart = kImageHeaderSize + rows * kSdoRecordSize;
    const qint64 receiveStart = transmitStart + kTransmitPdoBlockSize;
    const qint64 generalStart = receiveStart + kReceivePdoBlockSize;
    if (offset < kImageHeaderSize)
        return QStringLiteral("the header");
    if (offset < transmitStart)
        return QStringLiteral("the SDO table (row %1)").arg((offset - kImageHeaderSize) / kSdoRecordSize + 1);
    if (offset < receiveStart)
        return QStringLiteral("the transmit PDOs");
    if (offset < generalStart)
        return QStringLiteral("the receive PDOs");
    // Any offset past the receive block reads as the general block.
    return QStringLiteral("the general block");
}

} // namespace

BankComparison CompareBank(const QString& bankPath, const QByteArray& composed)
{
    BankComparison comparison;
    comparison.ComposedSize = composed.size();
    const QFileInfo info(bankPath);
    // A link that points at nothing is not NotWritten; it fails the isFile test below as "not a
    // regular file".
    if (!info.exists() && !info.isSymLink())
        return comparison;
    comparison.Match = BankMatch::Unreadable;
    if (!info.isFile()) {
        comparison.Reason =
            info.isDir() ? QStringLiteral("it is a folder") : QStringLiteral("it is not a regular file");
        return comparison;
    }
    QFile file(bankPath);
    if (!file.open(QIODevice::ReadOnly)) {
        comparison.Reason = file.errorString();
        return comparison;
    }
    // One byte past the composition is enough to tell that the file is longer, without reading all
    // of it.
    const QByteArray bytes = file.read(composed.size() + 1);
    if (file.error() != QFileDevice::NoError) {
        comparison.Reason = file.errorString();
        return comparison;
    }
    // The file's size, or the count of bytes read if that is larger.
    comparison.BankSize = std::max<qint64>(info.size(), bytes.size());
    if (bytes == composed) {
        comparison.Match = BankMatch::Same;
        return comparison;
    }
    comparison.Match = BankMatch::Differs;
    const auto [bankEnd, composedEnd] = std::mismatch(bytes.cbegin(), bytes.cend(), composed.cbegin(), composed.cend());
    // When one is a prefix of the other, this is the shorter length: a 300-byte bank against 290
    // composed bytes reads 291 bytes and differs at 290.
    comparison.FirstDifference = bankEnd - bytes.cbegin();
    return comparison;
}

QString BankDifferenceWords(const BankComparison& comparison)
{
    const qint64 at = comparison.FirstDifference;
    // Only a difference inside both names a byte. At 290 in the case above, 290 is not below
    // min(300, 290), so the sizes are given instead.
    if (at < std::min(comparison.BankSize, comparison.ComposedSize))
        return QStringLiteral("from byte %1, in %2").arg(at).arg(PartAt(at, comparison.ComposedSize));
    return QStringLiteral("bank.bin holds %1 bytes, the documents compose %2")
        .arg(comparison.BankSize)
        .arg(comparison.ComposedSize);
}

std::optional<Finding> BankDifferenceFinding(const BankComparison& comparison)
{
    // Same, NotWritten and Unreadable give no warning.
    if (comparison.Match != BankMatch::Differs)
        return std::nullopt;
    return Finding(Severity::Warning, FindingRule::BankDiffers, FindingPlace(),
                   QStringLiteral("bin/bank.bin differs from what the documents compose now: %1; \"Update "
                                  "Device\" writes it anew")
                       .arg(BankDifferenceWords(comparison)));
}

} // namespace trellim
