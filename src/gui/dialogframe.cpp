/*
 * Gives the tool's dialogs a shared frame: font, an OK and Cancel row, contents built once on
 * demand, an unsaved-changes question on close, and a watch on the edited document. showEvent
 * places the dialog, runs FormShow and starts the watch; hiding stops it. A change on disk reloads
 * an unedited form or shows a notice line, and Save asks before writing over such a change.
 */
#include "dialogframe.h"

#include "gui/documentwatch.h"
#include "gui/guardedaction.h"
#include "gui/messages.h"
#include "gui/windowplacement.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QShowEvent>
#include <QStyle>

#include <algorithm>

namespace trellim {

QFont DialogFont(int points, const QString& family)
{
    QFont font(family, points);
    // Families are tried in order, so without Verdana the font falls back to DejaVu Sans, Arial,
    // then any sans serif.
    font.setFamilies({family, QStringLiteral("DejaVu Sans"), QStringLiteral("Arial"), QStringLiteral("Sans Serif")});
    return font;
}

OkCancelRow MakeOkCancelRow(QWidget* parent, const QString& okName, const QString& cancelName, const OkCancelLook& look,
                            QWidget* lead)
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
    // Without EnterPressesOk, OK loses autoDefault, so Enter never presses it, even when it has
    // focus.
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
    : QDialog(parent, flags),
      placement_(placement)
{}

void FramedDialog::EnsureContents()
{
    if (contentsBuilt_)
        return;
    // The flag is set first, so a Built getter called inside BuildContents returns instead of
    // building again.
    contentsBuilt_ = true;
    BuildContents();
}

void FramedDialog::setVisible(bool visible)
{
    // Building comes before the show; hiding stops the watch so a closed dialog hears no outside
    // changes.
    if (visible)
        EnsureContents();
    else if (watch_)
        watch_->Stop();
    QDialog::setVisible(visible);
}

void FramedDialog::reject()
{
    // The question is asked only for a visible dialog with an OK button; choosing Save presses OK
    // and returns, so OK's own handler decides whether the dialog closes.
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
    const QList<QKeySequence> keys{QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)};
    for (const QKeySequence& key : keys) {
        auto* shortcut = new QShortcut(key, this);
        // A disabled OK is never pressed, and the shortcut stops acting once the button is
        // destroyed.
        connect(shortcut, &QShortcut::activated, ok, [ok] {
            if (ok->isEnabled())
                ok->click();
        });
    }
    if (saveKey) {
        auto* save = new QShortcut(QKeySequence::Save, this);
        connect(save, &QShortcut::activated, ok, [this, ok] {
            if (ok->isEnabled())
                RunGuarded([this] { Save(); });
        });
    }
}

void FramedDialog::WatchDocument(std::function<QString()> path)
{
    documentPath_ = std::move(path);
    // Call this before the first showing: showEvent starts the watch only when watch_ exists. The
    // notice label stays hidden until SayOutsideChange.
    watch_ = new DocumentWatch(this);
    connect(watch_, &DocumentWatch::Changed, this, &FramedDialog::DocumentChangedOutside);
    outsideChange_ = new QLabel(this);
    outsideChange_->setObjectName(QStringLiteral("OutsideChange"));
    outsideChange_->setWordWrap(true);
    outsideChange_->setMargin(4);
    outsideChange_->setAutoFillBackground(true);
    QPalette palette = outsideChange_->palette();
    palette.setColor(QPalette::Window, QColor(255, 240, 180));
    palette.setColor(QPalette::WindowText, Qt::black);
    outsideChange_->setPalette(palette);
    outsideChange_->hide();
}

bool FramedDialog::Save()
{
    if (watch_ && watch_->ChangedOnDisk()) {
        const QString name = QFileInfo(watch_->Path()).fileName();
        // asking_ makes DocumentChangedOutside ignore changes while this question is up. Answers
        // follow the button list: 0 reloads and abandons the save, 1 overwrites, 2 (Cancel)
        // abandons it.
        asking_ = true;
        const QString what = QFileInfo::exists(watch_->Path()) ? QStringLiteral("changed") : QStringLiteral("removed");
        const int answer = Messages::Choose(
            windowTitle(),
            {QStringLiteral("%1 was %2 by another program since you opened it.").arg(name, what),
             {QStringLiteral("&Reload (lose your edits)"), QStringLiteral("&Overwrite"), QStringLiteral("&Cancel")},
             2,
             2});
        asking_ = false;
        if (answer == 0)
            ReadDocumentAgain();
        if (answer != 1)
            return false;
    }
    if (!SaveDocument())
        return false;
    if (watch_) {
        // Taking the written file as shown keeps the watch from reporting this dialog's own write
        // as an outside change.
        watch_->TakeAsShown();
        HideOutsideChange();
    }
    return true;
}

void FramedDialog::ReadDocumentAgain()
{
    // FormShow rereads before the fingerprint is retaken, so the reloaded content counts as shown.
    RunGuarded([this] { FormShow(); });
    watch_->TakeAsShown();
    SayOutsideChange(QStringLiteral("%1 was changed by another program; the dialog shows it as it is now.")
                         .arg(QFileInfo(watch_->Path()).fileName()));
}

void FramedDialog::DocumentChangedOutside()
{
    // The question of Save is up: it reads the file again after the answer.
    if (asking_)
        return;
    // An unedited form just reloads; an edited one keeps its edits and only shows the notice.
    if (!HasUnsavedChanges()) {
        ReadDocumentAgain();
        return;
    }
    SayOutsideChange(QStringLiteral("%1 was changed by another program since you opened it: saving will ask "
                                    "whether to reload it or to overwrite it.")
                         .arg(QFileInfo(watch_->Path()).fileName()));
}

void FramedDialog::SayOutsideChange(const QString& text)
{
    outsideChange_->setText(text);
    outsideChange_->setToolTip(watch_->Path());
    // The dialog grows only when the line was hidden, its height is fixed (minimum equals maximum)
    // and there is a layout to measure.
    const bool grow = outsideChange_->isHidden() && minimumHeight() == maximumHeight() && layout();
    outsideChange_->show();
    if (grow) {
        // A dialog of fixed size grows by what the line needs rather than crush
        // its fields, as far as the screen has room.
        fixedHeightWithoutLine_ = height();
        QLayout& frame = *layout();
        const int needed =
            frame.hasHeightForWidth() ? frame.totalHeightForWidth(width()) : frame.totalSizeHint().height();
        constexpr int kTitleBarAllowance = 40;
        const int room = screen() ? screen()->availableGeometry().height() - kTitleBarAllowance : needed;
        // The dialog never shrinks and never exceeds room (screen height less 40): height 300 with
        // needed 340 and room 1000 gives 340; needed 1200 gives 1000.
        setFixedHeight(std::max(height(), std::min(needed, room)));
        if (screen()) {
            const QRect available = screen()->availableGeometry();
            // A frame that now runs past the screen's bottom moves up by the overhang, never above
            // the screen's top.
            const int overhang = frameGeometry().bottom() - available.bottom();
            if (overhang > 0)
                move(x(), std::max(available.top(), y() - overhang));
        }
    }
}

void FramedDialog::HideOutsideChange()
{
    if (!outsideChange_ || outsideChange_->isHidden())
        return;
    outsideChange_->hide();
    // Restores the height saved when the line grew the dialog; zero means it never grew.
    if (fixedHeightWithoutLine_ > 0)
        setFixedHeight(fixedHeightWithoutLine_);
    fixedHeightWithoutLine_ = 0;
}

void FramedDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return; // restored from minimised: not a new showing
    if (placement_ == Placement::CentreOfScreen)
        CentreOnScreen(*this);
    RunGuarded([this] { FormShow(); });
    if (watch_) {
        // Clears an earlier showing's notice and restarts the watch on the path asked now.
        HideOutsideChange();
        watch_->Start(documentPath_());
    }
}

} // namespace trellim
