#pragma once

#include "gui/dialogframe.h"

#include <QString>

namespace trellim {

// The tool's documentation as installed with an executable in exeFolder:
// README.md beside it (a portable folder) or in ../share/trellim (an
// installed package); empty when there is none.
QString InstalledDocumentation(const QString& exeFolder);

// The About box: product name, purpose, software code, version, the
// workspace folder in use and, when there is one, a link that opens the
// documentation file. Its contents are made at its first showing: the logo
// is an image to decode.
class AboutBox : public FramedDialog {
    Q_OBJECT

public:
    AboutBox(const QString& workspaceFolder, const QString& documentationPath, QWidget* parent = nullptr);

protected:
    void BuildContents() override;

private:
    QString workspaceFolder_;
    QString documentationPath_;
};

} // namespace trellim
