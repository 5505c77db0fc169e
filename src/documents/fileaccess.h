#pragma once

#include <QByteArray>
#include <QString>

namespace trellim {

// True when nothing is at path. A dangling link, a folder or a device is
// something: only a truly absent document means "not there yet".
bool NothingAt(const QString& path);

// Reads the regular file at path whole, at most maxBytes. Throws
// trellim::Error naming the file, before opening it, when it is absent, a
// folder, a dangling link or not a regular file (a FIFO or device would
// block or never end), and when it holds more than maxBytes (named in MiB or
// bytes); otherwise when it cannot be opened or read.
QByteArray ReadRegularFile(const QString& path, qint64 maxBytes);

} // namespace trellim
