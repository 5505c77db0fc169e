#pragma once

#include <QDialog>

namespace trellim {

inline const QString kWebAddress = QStringLiteral("https://www.example.com/trellim");

// The About box: product name, purpose, software code, version, the
// workspace folder in use and a link.
class TFAbout : public QDialog {
    Q_OBJECT

public:
    explicit TFAbout(const QString& workspaceFolder, QWidget* parent = nullptr);
};

} // namespace trellim
