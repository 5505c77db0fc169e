/*
 * Builds the About dialog. The constructor only sets the frame's window flags with placement over
 * the parent, the object name, the title and modality. BuildContents, the FramedDialog override,
 * makes all the widgets: the logo on the left, a grid of label pairs on the right with the web
 * link pushed to its bottom, and an OK button at the bottom right that accepts the dialog. The
 * link is opened by the dialog's own handler through QDesktopServices rather than by the label
 * itself.
 */
#include "about.h"
#include "trellimversion.h"

#include <QDesktopServices>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace trellim {

namespace {

QPixmap Logo()
{
    // The image comes from the Qt resources and is scaled to fit within 72 by 72, keeping its
    // aspect ratio, with smooth filtering so the downscale does not look jagged.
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

TFAbout::TFAbout(const QString& workspaceFolder, QWidget* parent)
    : FramedDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint,
                   Placement::OverParent),
      workspaceFolder_(workspaceFolder)
{
    setObjectName(QStringLiteral("TFAbout"));
    setWindowTitle(QStringLiteral("About..."));
    setModal(true);
}

void TFAbout::BuildContents()
{
    auto* logo = new QLabel(this);
    logo->setObjectName(QStringLiteral("Logo"));
    logo->setPixmap(Logo());
    logo->setAlignment(Qt::AlignTop);

    auto* details = new QGridLayout;
    // The title and purpose rows span both grid columns, and the rows below pair a caption with
    // its value.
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

    auto* link = new QLabel(QStringLiteral("<a href=\"%1\">%1</a>").arg(kWebAddress), this);
    link->setObjectName(QStringLiteral("WebLink"));
    link->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // External opening is off, so linkActivated is the only path, and the lambda hands the href to
    // the desktop.
    link->setOpenExternalLinks(false);
    connect(link, &QLabel::linkActivated, this, [](const QString& address) {
        QDesktopServices::openUrl(QUrl(address));
    });

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("OKButton"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* right = new QVBoxLayout;
    right->addLayout(details);
    // The stretch keeps the details at the top and the link at the bottom of the right column.
    right->addStretch();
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
