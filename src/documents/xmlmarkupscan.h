#pragma once

#include <QByteArrayView>
#include <QStringView>

#include <optional>

namespace trellim {

// A light pass over a document's markup ahead of Qt's XML readers, for what
// they take too long over: they check each attribute of a start tag against
// every other one, so a single tag of 100,000 attributes costs minutes.
//
// The offset of the '<' of the first start tag with more than maxAttributes
// attributes, or nullopt. Comments, CDATA sections, processing instructions
// and the document type declaration (its internal subset included) are
// skipped; in a well-formed tag the count is exact. The bytes form are
// for encodings that keep ASCII as it is (UTF-8, Latin-1), the text form
// for a document decoded first.
std::optional<qsizetype> FirstOverfullStartTag(QByteArrayView bytes, int maxAttributes);
std::optional<qsizetype> FirstOverfullStartTag(QStringView text, int maxAttributes);

} // namespace trellim
