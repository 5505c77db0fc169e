#pragma once

#include <QString>

#include <optional>

namespace trellim {

// Why the project folder, which exists, cannot be read, as its status says
// it: "cannot read the project folder: permission denied". nullopt when it
// can be read or is not there (its documents are then missing). A process
// that may read everything (root) always reads it.
std::optional<QString> ProjectFolderUnreadable(const QString& folder);

} // namespace trellim
