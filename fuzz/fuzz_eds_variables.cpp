// The EDS variable loader on var.xml made from the input, and the EDS text
// built from whatever it accepts: ASCII only, one object per variable.
#include "fuzzsupport.h"

#include "documents/error.h"
#include "eds/edswriter.h"

using namespace trellim;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = fuzz::PutFile(QStringLiteral("var.xml"), fuzz::InputBytes(data, size));
    EdsWriter writer;
    try {
        writer.LoadEdsVariables(path);
    } catch (const Error& error) {
        if (error.message().isEmpty() || !writer.Variables().empty())
            fuzz::Fail("a refused var.xml leaves variables or no message");
        return 0;
    }
    for (const EdsVariable& variable : writer.Variables()) {
        if (variable.Index < 0x2000 || variable.Index > 0x5FFF)
            fuzz::Fail("a variable outside 2000h to 5FFFh was accepted");
    }
    const QByteArray text = EdsWriter::BuildEdsText(writer.Variables());
    for (const char c : text) {
        if (static_cast<unsigned char>(c) > 0x7F)
            fuzz::Fail("the EDS text is not ASCII");
    }
    (void)EdsVariableWarnings(writer.Variables());
    return 0;
}
