#pragma once

#include <QByteArrayView>

namespace trellim {

// Offset of the first byte that breaks strict UTF-8 (overlong forms, surrogates and values
// above U+10FFFF included), or -1 when the bytes are valid.
qsizetype FirstInvalidUtf8(QByteArrayView bytes);

} // namespace trellim
