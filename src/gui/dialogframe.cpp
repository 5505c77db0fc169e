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
    const auto make = [&](QStyle::StandardPixmap icon, const QString& text, const QString& name) {
        auto* button = look.Icons ? new QPushButton(parent->style()->standardIcon(icon), text, parent)
                                  : new QPushButton(text, parent);
        button->setObjectName(name);
        if (look.MinimumWidth > 0)
            button->setMinimumWidth(look.MinimumWidth);
        return button;
    };
    OkCancelRow row;
    row.Ok = make(QStyle::SP_DialogOkButton, QStringLiteral("OK"), okName);
    if (look.EnterPressesOk)
        row.Ok->setDefault(true);
    else
        row.Ok->setAutoDefault(false);
    row.Cancel = make(QStyle::SP_DialogCancelButton, QStringLiteral("Cancel"), cancelName);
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

FramedDialog::FramedDialog(QWidget* parent, Qt::WindowFlags flags, Placement placement)
    : QDialog(parent, flags), placement_(placement)
{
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
