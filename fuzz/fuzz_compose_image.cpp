// ComposeImage on a project made from the input: var.xml, pdo.xml and
// pargen.xml separated by zero bytes (a part left out is a missing file).
// The image is always within bounds, and a complete one decodes complete.
#include "fuzzsupport.h"

#include "image/imagecomposer.h"
#include "image/imagedecoder.h"

using namespace trellim;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QList<QByteArray> parts = fuzz::InputBytes(data, size).split('\0');
    const auto part = [&parts](qsizetype i) { return i < parts.size() ? parts[i] : QByteArray(); };
    const QString variables = fuzz::PutFile(QStringLiteral("var.xml"), part(0), parts.size() > 0);
    const QString pdo = fuzz::PutFile(QStringLiteral("pdo.xml"), part(1), parts.size() > 1);
    const QString general = fuzz::PutFile(QStringLiteral("pargen.xml"), part(2), parts.size() > 2);

    static ImageComposer composer; // lives as long as the tool, as in the tool
    const CompositionOutcome outcome = composer.ComposeImage(variables, pdo, general);
    const QByteArray image = composer.Image();
    if (outcome.Length < kImageHeaderSize || outcome.Length > ImageComposer::ImageCapacity
        || image.size() != outcome.Length)
        fuzz::Fail("the image length is out of bounds", QByteArray::number(outcome.Length));
    if (!outcome.Complete()) {
        if (!outcome.Stop->Message.contains(QStringLiteral("the image stops at byte ")
                                            + QString::number(outcome.Length)))
            fuzz::Fail("a stopped composition does not name its last byte", outcome.Stop->Message.toUtf8());
        return 0;
    }
    if (outcome.Length != CompleteImageLength(outcome.SdoRows))
        fuzz::Fail("a complete image has the wrong length", QByteArray::number(outcome.Length));
    const DecodedImage decoded = DecodeImage(image);
    if (!decoded.Complete() || decoded.sdoRows != outcome.SdoRows)
        fuzz::Fail("a complete image does not decode complete", decoded.problems.join(u'\n').toUtf8());
    return 0;
}
