#include "dialogframe.h"

#include "gui/guardedaction.h"
#include "gui/messages.h"
#include "gui/windowplacement.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QShortcut>
#include <QShowEvent>
#include <QStyle>

namespace trellim {

QFont DialogFont(int points, const QString& family)
{
    QFont font(family, points);
    font.setFamilies({family, QStringLiteral("DejaVu Sans"), QStringLiteral("Arial"), QStringLiteral("Sans Serif")});
    return font;
}

OkCancelRow MakeOkCancelRow(QWidget* parent, const QString& okName, const QString& cancelName,
                            const OkCancelLook& look, QWidget* lead)
{
    const auto make = [&](const QString& text, const QString& name) {
        auto* button = new QPushButton(text, parent);
        button->setObjectName(name);
        if (look.MinimumWidth > 0)
            button->setMinimumWidth(look.MinimumWidth);
        return button;
    };
    OkCancelRow row;
    row.Ok = make(QStringLiteral("&OK"), okName);
    if (look.EnterPressesOk)
        row.Ok->setDefault(true);
    else
        row.Ok->setAutoDefault(false);
    row.Cancel = make(QStringLiteral("&Cancel"), cancelName);
    row.Cancel->setAutoDefault(false);
    row.Layout = new QHBoxLayout;
    if (lead) {
        row.Layout->addWidget(lead, 1);
        row.Layout->addSpacing(12);
    } else {
        row.Layout->addStretch();
    }
    row.Layout->addWidget(row.Ok);
    row.Layout->addWidget(row.Cancel);
    return row;
}

void AddOkCancelIcons(QPushButton* ok, QPushButton* cancel)
{
    ok->setIcon(ok->style()->standardIcon(QStyle::SP_DialogOkButton));
    cancel->setIcon(cancel->style()->standardIcon(QStyle::SP_DialogCancelButton));
}

FramedDialog::FramedDialog(QWidget* parent, Qt::WindowFlags flags, Placement placement)
    : QDialog(parent, flags), placement_(placement)
{
}

void FramedDialog::EnsureContents()
{
    if (contentsBuilt_)
        return;
    contentsBuilt_ = true;
    BuildContents();
}

void FramedDialog::setVisible(bool visible)
{
    if (visible)
        EnsureContents();
    QDialog::setVisible(visible);
}

void FramedDialog::reject()
{
    if (isVisible() && pressedOk_ && HasUnsavedChanges()) {
        switch (Messages::AskAboutUnsavedChanges(windowTitle())) {
        case UnsavedChangesAnswer::Save:
            pressedOk_->click();
            return;
        case UnsavedChangesAnswer::KeepEditing:
            return;
        case UnsavedChangesAnswer::Discard:
            break;
        }
    }
    QDialog::reject();
}

void FramedDialog::SetOkButton(QPushButton* ok, bool saveKey)
{
    pressedOk_ = ok;
    QList<QKeySequence> keys{QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)};
    if (saveKey)
        keys << QKeySequence::Save;
    for (const QKeySequence& key : keys) {
        auto* shortcut = new QShortcut(key, this);
        connect(shortcut, &QShortcut::activated, ok, [ok] {
            if (ok->isEnabled())
                ok->click();
        });
    }
}

void FramedDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return; // restored from minimised: not a new showing
    if (placement_ == Placement::CentreOfScreen)
        CentreOnScreen(*this);
    RunGuarded([this] { FormShow(); });
}

} // namespace trellim
