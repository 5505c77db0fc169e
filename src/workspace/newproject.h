#pragma once

#include <QString>

#include <optional>

namespace trellim {

// True when name can only name a folder directly inside the folder it is joined to: not
// empty, no "/" or "\", not "." or "..", not absolute (nor a drive on Windows). A blank at
// either end is kept; the file system decides about it.
bool IsProjectFolderName(const QString& name);

// Creates one folder level. Returns nothing on success, otherwise the system's reason.
std::optional<QString> CreateFolderOrReason(const QString& path);

} // namespace trellim
