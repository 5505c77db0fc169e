#pragma once

#include "gui/dialogframe.h"

#include <QString>

namespace trellim {

inline const QString kWebAddress = QStringLiteral("https://www.example.com/trellim");

// The About box: product name, purpose, software code, version, the
// workspace folder in use and a link. Its contents are made at its first
// showing: the logo is an image to decode.
class TFAbout : public FramedDialog {
    Q_OBJECT

public:
    explicit TFAbout(const QString& workspaceFolder, QWidget* parent = nullptr);

protected:
    void BuildContents() override;

private:
    QString workspaceFolder_;
};

} // namespace trellim
