/*
 * Finds the installed documentation file and builds the About dialog, which shows a link to that
 * file when one is given. InstalledDocumentation is a plain lookup of two candidate paths, and its
 * result is what a caller can pass as documentationPath. The constructor sets only the window
 * flags, placement, name, title and modality. BuildContents, the FramedDialog override, makes the
 * logo, the detail grid, the optional link and the OK button that accepts the dialog. With an
 * empty documentation path, no link widget is made at all.
 */
#include "aboutbox.h"
#include "trellimversion.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace trellim {

namespace {

// The image comes from the Qt resources and is scaled to fit within 72 by 72, keeping its aspect
// ratio, with smooth filtering.
QPixmap Logo()
{
    return QPixmap(QStringLiteral(":/icons/128x128/trellim.png"))
        .scaled(72, 72, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

// The label is owned by parent. Bold copies the label's current font, so family and size stay
// those of the style.
QLabel* Line(const QString& text, QWidget* parent, bool bold = false)
{
    auto* label = new QLabel(text, parent);
    if (bold) {
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
    }
    return label;
}

} // namespace

// README.md beside the executable is tried first, then the shared copy. The first candidate that
// is a regular file wins, so a folder named README.md is skipped. The path is made absolute and
// cleaned: for an exeFolder ending in bin, "bin/../share/trellim/README.md" comes back as
// "share/trellim/README.md" under bin's parent.
QString InstalledDocumentation(const QString& exeFolder)
{
    const QDir folder(exeFolder);
    for (const QString& relative : {QStringLiteral("README.md"), QStringLiteral("../share/trellim/README.md")}) {
        const QFileInfo file(folder.filePath(relative));
        if (file.isFile())
            return QDir::cleanPath(file.absoluteFilePath());
    }
    return {};
}

AboutBox::AboutBox(const QString& workspaceFolder, const QString& documentationPath, QWidget* parent)
    : FramedDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint,
                   Placement::OverParent),
      workspaceFolder_(workspaceFolder),
      documentationPath_(documentationPath)
{
    setObjectName(QStringLiteral("TFAbout"));
    setWindowTitle(QStringLiteral("About..."));
    setModal(true);
}

void AboutBox::BuildContents()
{
    auto* logo = new QLabel(this);
    logo->setObjectName(QStringLiteral("Logo"));
    logo->setPixmap(Logo());
    logo->setAlignment(Qt::AlignTop);

    auto* details = new QGridLayout;
    details->addWidget(Line(QStringLiteral("Software Trellim "), this, true), 0, 0, 1, 2);
    details->addWidget(Line(QStringLiteral("Gateway CANopen to Modbus TCP Master"), this), 1, 0, 1, 2);
    details->addWidget(Line(QStringLiteral("Software Code : "), this), 2, 0);
    details->addWidget(Line(QStringLiteral("SW73915"), this), 2, 1);
    details->addWidget(Line(QStringLiteral("Version :"), this), 3, 0);
    details->addWidget(Line(QStringLiteral(TRELLIM_VERSION), this), 3, 1);
    details->addWidget(Line(QStringLiteral("Workspace :"), this), 4, 0);
    // Native separators show backslashes on Windows. Being selectable lets the path be copied.
    auto* workspace = Line(QDir::toNativeSeparators(workspaceFolder_), this);
    workspace->setObjectName(QStringLiteral("WorkspaceFolder"));
    workspace->setTextInteractionFlags(Qt::TextSelectableByMouse);
    details->addWidget(workspace, 4, 1);

    QLabel* link = nullptr;
    // No path means no link. The layout below checks for the null pointer.
    if (!documentationPath_.isEmpty()) {
        // The local path becomes a file URL, and FullyEncoded percent-encodes spaces and the like.
        // HTML escaping then keeps quotes and ampersands in the URL or file name from breaking the
        // rich-text anchor.
        const QUrl address = QUrl::fromLocalFile(documentationPath_);
        link = new QLabel(QStringLiteral("<a href=\"%1\">Documentation (%2)</a>")
                              .arg(address.toString(QUrl::FullyEncoded).toHtmlEscaped(),
                                   QFileInfo(documentationPath_).fileName().toHtmlEscaped()),
                          this);
        link->setObjectName(QStringLiteral("WebLink"));
        // The link shows only the file name, so the tooltip gives the whole path.
        link->setToolTip(QDir::toNativeSeparators(documentationPath_));
        link->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
        // External opening is off, so linkActivated is the only path, and the lambda parses the
        // href back into a URL for the desktop.
        link->setOpenExternalLinks(false);
        connect(link, &QLabel::linkActivated, this,
                [](const QString& target) { QDesktopServices::openUrl(QUrl(target)); });
    }

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("OKButton"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* right = new QVBoxLayout;
    right->addLayout(details);
    // The stretch keeps the details at the top and any link at the bottom of the right column.
    right->addStretch();
    if (link)
        right->addWidget(link, 0, Qt::AlignRight);

    auto* top = new QHBoxLayout;
    top->addWidget(logo);
    top->addSpacing(12);
    top->addLayout(right);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(ok, 0, Qt::AlignRight);
}

} // namespace trellim
