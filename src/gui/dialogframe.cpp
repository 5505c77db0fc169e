#include "dialogframe.h"

#include "gui/guardedaction.h"
#include "gui/windowplacement.h"

#include <QHBoxLayout>
#include <QPushButton>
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
    row.Ok = make(QStringLiteral("OK"), okName);
    if (look.EnterPressesOk)
        row.Ok->setDefault(true);
    else
        row.Ok->setAutoDefault(false);
    row.Cancel = make(QStringLiteral("Cancel"), cancelName);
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
