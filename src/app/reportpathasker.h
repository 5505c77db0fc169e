#pragma once

#include <QString>

#include <optional>

class QWidget;

namespace trellim {

// Where to save the project report, and whether to open it once written.
struct ReportRequest {
    QString Path;
    bool OpenWhenWritten = false;
};

// Asks for the report's file, proposing proposedPath; nullopt when the user
// cancels. Replaced in tests.
class ReportPathAsker {
public:
    virtual ~ReportPathAsker() = default;
    virtual std::optional<ReportRequest> Ask(QWidget* parent, const QString& proposedPath) = 0;
};

// The save-file dialog: PDF or HTML, with a tick box "Open the report when it
// is written" (ticked).
class ReportSaveDialogAsker : public ReportPathAsker {
public:
    std::optional<ReportRequest> Ask(QWidget* parent, const QString& proposedPath) override;
};

} // namespace trellim
