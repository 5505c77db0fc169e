/*
 * Builds and runs the General Parameter dialog: a fixed-size modal window with a CANopen group
 * (holding a nested TPDO group) and an Ethernet group of spin boxes, a baud combo box, tick boxes
 * and text fields. BuildContents makes the widgets, registers each under its document element name
 * and connects every field to RecordEdit, which turns each real change into a FieldsCommand on the
 * undo stack. ReadDocument shows the defaults and then the values read over them. ShowValues sets
 * the fields with showing_ raised, so those sets record no step, and then resets recorded_.
 * CheckValues and WriteDocument both take the fields through Values.
 */
#include "generalparameterdialog.h"

#include "clampingspinbox.h"

#include "documents/error.h"
#include "documents/generalparameterchecks.h"
#include "documents/generalparameterfallbacks.h"
#include "gui/guardedaction.h"
#include "gui/messages.h"
#include "watch/elidinglabel.h"
#include "workspace/workspace.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QUndoCommand>
#include <QVBoxLayout>

#include <functional>

namespace trellim {

namespace {

// The fixed client size in pixels; ShowFallbackLine changes the height by one line when the
// fallback line appears or goes.
constexpr int kClientWidth = 247;
constexpr int kClientHeight = 598;
constexpr int kNumberWidth = 60; // a one-line number field
constexpr int kByteWidth = 40;   // one byte of a dotted address
// Narrow margins: the longest tick box text must fit the fixed width.
const QMargins kGroupMargins(8, 6, 8, 8);
constexpr int kRowSpacing = 4;
// Used below to line up the nested TPDO grid's first column with the outer grids.
constexpr int kGroupFrame = 3; // from a group box's edge to its layout

QLineEdit* MakeEdit(const QString& name, int width, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setFixedWidth(width);
    return edit;
}

QCheckBox* MakeTick(const QString& name, const QString& text, QWidget* parent)
{
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(name);
    return box;
}

// A spin box limited to [minimum, maximum], for example 1 to 127 for the device ID, one number
// field wide.
ClampingSpinBox* MakeSpin(const QString& name, int minimum, int maximum, QWidget* parent)
{
    auto* box = new ClampingSpinBox(parent);
    box->setObjectName(name);
    box->setRange(minimum, maximum);
    box->setFixedWidth(kNumberWidth);
    return box;
}

// Four byte fields separated by "." labels, as an address is written.
QHBoxLayout* AddressRow(const QString& prefix, std::array<QLineEdit*, 4>& fields, QWidget* parent)
{
    auto* row = new QHBoxLayout;
    row->setSpacing(2);
    for (int i = 0; i < 4; ++i) {
        // The separator goes before every field but the first, so four fields get three dots.
        if (i > 0)
            row->addWidget(new QLabel(QStringLiteral("."), parent));
        // Names run prefix1 to prefix4, for example E_IP1 to E_IP4; the caller's array is filled
        // in place, so it holds the four edits afterwards.
        fields[static_cast<std::size_t>(i)] = MakeEdit(prefix + QString::number(i + 1), kByteWidth, parent);
        row->addWidget(fields[static_cast<std::size_t>(i)]);
    }
    // The stretch keeps the four byte fields packed at the left instead of spread over the row.
    row->addStretch();
    return row;
}

// A change of the fields, as one undo step: the values before and after it.
class FieldsCommand : public QUndoCommand {
public:
    using Apply = std::function<void(const GeneralParameters&)>;

    // apply is the dialog's ShowValues, so undo and every later redo rewrite all fields in one go.
    FieldsCommand(GeneralParameters before, GeneralParameters after, Apply apply)
        : QUndoCommand(QStringLiteral("Edit")),
          before_(std::move(before)),
          after_(std::move(after)),
          apply_(std::move(apply))
    {}

    // The first redo is the edit itself, already in the fields: setting a text field
    // again would move its cursor.
    void redo() override
    {
        // QUndoStack::push runs redo at once; that call only sets done_, and each redo after an
        // undo writes after_ back.
        if (done_)
            apply_(after_);
        done_ = true;
    }
    // ShowValues also resets recorded_ to before_, so the next edit's step starts from the
    // restored values.
    void undo() override { apply_(before_); }

private:
    GeneralParameters before_;
    GeneralParameters after_;
    Apply apply_;
    bool done_ = false;
};

} // namespace

// Only window setup here; the fields wait for BuildContents. CustomizeWindowHint with only
// WindowTitleHint gives a title bar without the default window buttons.
GeneralParameterDialog::GeneralParameterDialog(const Workspace* workspace, QWidget* parent)
    : DocumentEditor(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint, Placement::CentreOfScreen),
      workspace_(workspace)
{
    setObjectName(QStringLiteral("TFpargen"));
    setWindowTitle(QStringLiteral("General Parameter"));
    setFont(DialogFont());
    setModal(true);
    setFixedSize(kClientWidth, kClientHeight);
}

GeneralParameterDialog::~GeneralParameterDialog() = default;

// The fields wait for the first showing, or for the first call that needs them:
// the main window makes this dialog before it is on screen.
void GeneralParameterDialog::BuildContents()
{
    // The order matters: the fields must exist before they are registered and connected, and
    // recorded_ is taken before FollowEdits, so the first edit compares against the built fields
    // rather than a default GeneralParameters.
    BuildLayout();
    RegisterFieldPlaces();
    recorded_ = Values();
    FollowEdits();
    // clicked comes only from the user, not from setChecked, which is why ShowValues never runs
    // the Sync rule.
    connect(tpdoOnSync_, &QCheckBox::clicked, this, &GeneralParameterDialog::ApplySyncRule);
    OnClicked(okButton_, [this] { Accept(); });
    connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);
    SetOkButton(okButton_, true);
    AddOkCancelIcons(okButton_, cancelButton_);
}

void GeneralParameterDialog::BuildLayout()
{
    auto* canopen = new QGroupBox(QStringLiteral(" CANopen "), this);
    canopen->setObjectName(QStringLiteral("GB_CANopen"));
    auto* canGrid = new QGridLayout(canopen);
    canGrid->setContentsMargins(kGroupMargins);
    canGrid->setVerticalSpacing(kRowSpacing);
    deviceId_ = MakeSpin(QStringLiteral("SE_Dev_ID"), 1, 127, canopen);
    baudRate_ = new QComboBox(canopen);
    baudRate_->setObjectName(QStringLiteral("CB_CAN_Baud"));
    baudRate_->setEditable(false);
    // Values stores the combo's index, not its text, as CanBaud, so the order of BaudRateTable is
    // the stored meaning of each rate.
    for (const char* text : BaudRateTable)
        baudRate_->addItem(QString::fromLatin1(text));
    baudRate_->setFixedWidth(kNumberWidth + 16);
    operationalAtStart_ = MakeTick(QStringLiteral("CB_OaS"), GeneralParameterLabel("CAN_Start"), canopen);
    networkStart_ = MakeTick(QStringLiteral("CB_NetStart"), GeneralParameterLabel("CAN_Net_Start"), canopen);
    networkStartDelay_ = MakeEdit(QStringLiteral("E_NS_Delay"), kNumberWidth, canopen);

    // The TPDO group is a child of canopen and sits in its grid at row 6, which is why its label
    // column gets the margin correction below.
    auto* tpdo = new QGroupBox(QStringLiteral(" TPDO Type "), canopen);
    tpdo->setObjectName(QStringLiteral("GB_TPDO_Type"));
    auto* tpdoGrid = new QGridLayout(tpdo);
    tpdoGrid->setContentsMargins(kGroupMargins);
    tpdoGrid->setVerticalSpacing(kRowSpacing);
    tpdoOnSync_ = MakeTick(QStringLiteral("CB_Sync"), GeneralParameterLabel("CAN_TPDO_Sync"), tpdo);
    transmissionType_ = MakeSpin(QStringLiteral("SE_TT"), 0, 255, tpdo);
    tpdoOnChange_ = MakeTick(QStringLiteral("CB_AutoTPDO"), GeneralParameterLabel("CAN_TPDO_On_Change"), tpdo);
    tpdoGrid->addWidget(tpdoOnSync_, 0, 0, 1, 2);
    tpdoGrid->addWidget(new QLabel(GeneralParameterLabel("CAN_TPDO_TransType"), tpdo), 1, 0);
    tpdoGrid->addWidget(transmissionType_, 1, 1);
    tpdoGrid->addWidget(tpdoOnChange_, 2, 0, 1, 2);
    // The stretch in the empty third column keeps the label and spin box columns at their minimum
    // widths.
    tpdoGrid->setColumnStretch(2, 1);

    canGrid->addWidget(new QLabel(GeneralParameterLabel("CAN_Dev_ID"), canopen), 0, 0);
    canGrid->addWidget(deviceId_, 0, 1);
    canGrid->addWidget(new QLabel(GeneralParameterLabel("CAN_Baud"), canopen), 1, 0);
    canGrid->addWidget(baudRate_, 1, 1);
    auto* baudUnit = new QLabel(QStringLiteral("kbit/s"), canopen);
    baudUnit->setObjectName(QStringLiteral("CB_CAN_Baud_Unit"));
    canGrid->addWidget(baudUnit, 1, 2, 1, 2);
    canGrid->addWidget(operationalAtStart_, 2, 0, 1, 4);
    canGrid->addWidget(networkStart_, 3, 0, 1, 4);
    canGrid->addWidget(new QLabel(GeneralParameterLabel("CAN_NS_Delay"), canopen), 4, 0);
    canGrid->addWidget(networkStartDelay_, 4, 1);
    // The range hint goes under its field: beside it, it would push the number fields of
    // this group out of line with the others.
    auto* delayHint = new QLabel(QStringLiteral("0-255 sec."), canopen);
    delayHint->setObjectName(QStringLiteral("L_NS_Delay_Hint"));
    canGrid->addWidget(delayHint, 5, 1, 1, 3);
    canGrid->addWidget(tpdo, 6, 0, 1, 4);
    // The last column takes the spare width, keeping columns 0 to 2 tight around the labels and
    // fields.
    canGrid->setColumnStretch(3, 1);

    auto* ethernet = new QGroupBox(QStringLiteral(" Ethernet "), this);
    ethernet->setObjectName(QStringLiteral("GB_Ethernet"));
    auto* ethGrid = new QGridLayout(ethernet);
    ethGrid->setContentsMargins(kGroupMargins);
    ethGrid->setVerticalSpacing(kRowSpacing);
    ethGrid->addWidget(new QLabel(GeneralParameterLabel("TCP_IP_1"), ethernet), 0, 0, 1, 3);
    ethGrid->addLayout(AddressRow(QStringLiteral("E_IP"), ipAddress_, ethernet), 1, 0, 1, 3);
    ethGrid->addWidget(new QLabel(GeneralParameterLabel("TCP_SUB_1"), ethernet), 2, 0, 1, 3);
    ethGrid->addLayout(AddressRow(QStringLiteral("E_SM"), subnetMask_, ethernet), 3, 0, 1, 3);
    gatewayEnabled_ = MakeTick(QStringLiteral("CB_Gat"), GeneralParameterLabel("Enable_Gat"), ethernet);
    ethGrid->addWidget(gatewayEnabled_, 4, 0, 1, 3);
    ethGrid->addLayout(AddressRow(QStringLiteral("E_GAT"), gateway_, ethernet), 5, 0, 1, 3);
    port_ = MakeEdit(QStringLiteral("E_Port"), kNumberWidth, ethernet);
    timeOut_ = MakeEdit(QStringLiteral("E_Time"), kNumberWidth, ethernet);
    tpdoModbusDelay_ = MakeEdit(QStringLiteral("E_Delay_TPDO_MR"), kNumberWidth, ethernet);
    ethGrid->addWidget(new QLabel(GeneralParameterLabel("Port"), ethernet), 6, 0);
    ethGrid->addWidget(port_, 6, 1);
    ethGrid->addWidget(new QLabel(GeneralParameterLabel("Time_Out"), ethernet), 7, 0);
    ethGrid->addWidget(timeOut_, 7, 1);
    ethGrid->addWidget(new QLabel(GeneralParameterLabel("Delay_TCP_MR"), ethernet), 8, 0);
    ethGrid->addWidget(tpdoModbusDelay_, 8, 1);
    ethGrid->addWidget(new QLabel(QStringLiteral("ms"), ethernet), 8, 2);
    ethGrid->setColumnStretch(3, 1);

    // The number fields of both groups, the nested one included, start at one column: the
    // widest label's width from each group's left edge.
    const int labelColumn = fontMetrics().horizontalAdvance(GeneralParameterLabel("Delay_TCP_MR")) + 4;
    canGrid->setColumnMinimumWidth(0, labelColumn);
    ethGrid->setColumnMinimumWidth(0, labelColumn);
    // The nested grid starts kGroupMargins.left() + kGroupFrame further right, so its first column
    // is that much narrower to keep its spin box in line with the outer fields: a labelColumn of
    // 150 gives 150 - 8 - 3 = 139.
    tpdoGrid->setColumnMinimumWidth(0, labelColumn - kGroupMargins.left() - kGroupFrame);

    const OkCancelRow buttons =
        MakeOkCancelRow(this, QStringLiteral("bitbtn1"), QStringLiteral("bitbtn2"), {.EnterPressesOk = true});
    okButton_ = buttons.Ok;
    cancelButton_ = buttons.Cancel;

    // A lambda, so the path is taken from the workspace each time it is needed.
    WatchDocument([this] { return workspace_->GeneralParametersPath; });

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(8, 8, 8, 8);
    // The line starts hidden to match its empty text; ShowFallbackLine relies on the two agreeing.
    fallbackLine_ = new ElidingLabel(this);
    fallbackLine_->setObjectName(QStringLiteral("FallbackLine"));
    fallbackLine_->hide();

    // From top to bottom: the outside-change line, the fallback line, the two groups, then the OK
    // and Cancel row kept at the bottom by the stretch.
    main->addWidget(OutsideChangeLine());
    main->addWidget(fallbackLine_);
    main->addWidget(canopen);
    main->addWidget(ethernet);
    main->addStretch();
    main->addLayout(buttons.Layout);
}

void GeneralParameterDialog::ReadDocument()
{
    // Disarmed first, so the rule is off while the fields are filled, and stays off if the read
    // stops.
    syncRuleArmed_ = false;
    SetGeneralParameterDefaults();
    // values starts from the defaults just shown and is handed to ReadGeneralParameters to be read
    // over.
    GeneralParameters values = Values();
    QList<GeneralParameterFallback> fallbacks;
    const GeneralParametersRead read = ReadGeneralParameters(workspace_->GeneralParametersPath, values, fallbacks);
    // Shown whether or not the read stops, so the fallbacks gathered are named in either case.
    ShowFallbackLine(GeneralParameterFallbackLine(fallbacks));
    if (read.Stop) {
        // The defaults stay; OK would replace the unreadable file. The Sync rule stays off
        // for this showing.
        Messages::Error(read.Stop->Message);
        return;
    }
    ShowValues(values);
    // Armed only after the document's values are in the fields.
    syncRuleArmed_ = true;
}

void GeneralParameterDialog::SetGeneralParameterDefaults()
{
    ShowValues(GeneralParameterDefaults());
}

void GeneralParameterDialog::ApplySyncRule()
{
    // Makes the fields when the dialog has not been shown yet.
    EnsureContents();
    // Ticking Sync sets the transmission type to 1 and unticking sets it to 255. The setValue runs
    // with showing_ false, so RecordEdit records it as a step of its own after the tick's step.
    if (syncRuleArmed_)
        transmissionType_->setValue(tpdoOnSync_->isChecked() ? 1 : 255);
}

// CanBaud is the combo's index, which is -1 when nothing is selected. Text fields go out as typed:
// parsing and checking are left to the callers.
GeneralParameters GeneralParameterDialog::Values()
{
    EnsureContents();
    GeneralParameters values;
    values.CanDevId = deviceId_->value();
    values.CanBaud = baudRate_->currentIndex();
    values.CanStart = operationalAtStart_->isChecked();
    values.CanNetStart = networkStart_->isChecked();
    values.CanNsDelay = networkStartDelay_->text();
    values.CanTpdoSync = tpdoOnSync_->isChecked();
    values.CanTpdoOnChange = tpdoOnChange_->isChecked();
    values.CanTpdoTransType = transmissionType_->value();
    for (std::size_t i = 0; i < 4; ++i) {
        values.TcpIp[i] = ipAddress_[i]->text();
        values.TcpSub[i] = subnetMask_[i]->text();
        values.TcpGat[i] = gateway_[i]->text();
    }
    values.TimeOut = timeOut_->text();
    values.Port = port_->text();
    values.EnableGat = gatewayEnabled_->isChecked();
    values.DelayTcpMr = tpdoModbusDelay_->text();
    return values;
}

void GeneralParameterDialog::ShowValues(const GeneralParameters& values)
{
    EnsureContents();
    // showing_ is saved and restored rather than cleared, so a ShowValues reached while another
    // one runs does not end the outer one's suppression.
    const bool showing = showing_;
    showing_ = true;
    deviceId_->setValue(values.CanDevId);
    // With a combo of n entries, any index outside 0..n-1 selects -1 (no entry) instead of keeping
    // the earlier choice.
    baudRate_->setCurrentIndex(values.CanBaud >= 0 && values.CanBaud < baudRate_->count() ? values.CanBaud : -1);
    operationalAtStart_->setChecked(values.CanStart);
    networkStart_->setChecked(values.CanNetStart);
    networkStartDelay_->setText(values.CanNsDelay);
    tpdoOnSync_->setChecked(values.CanTpdoSync);
    tpdoOnChange_->setChecked(values.CanTpdoOnChange);
    transmissionType_->setValue(values.CanTpdoTransType);
    for (std::size_t i = 0; i < 4; ++i) {
        ipAddress_[i]->setText(values.TcpIp[i]);
        subnetMask_[i]->setText(values.TcpSub[i]);
        gateway_[i]->setText(values.TcpGat[i]);
    }
    timeOut_->setText(values.TimeOut);
    port_->setText(values.Port);
    gatewayEnabled_->setChecked(values.EnableGat);
    tpdoModbusDelay_->setText(values.DelayTcpMr);
    showing_ = showing;
    // recorded_ is read back from the fields rather than copied from values, because the spin
    // boxes clamp: a CanDevId of 200 shows as 127, and the next step must start from what is
    // shown.
    recorded_ = Values();
}

void GeneralParameterDialog::RegisterFieldPlaces()
{
    // The fields in the order of the document's elements.
    const std::array<QWidget*, GeneralParameterElements.size()> fields = {
        deviceId_,       baudRate_,         operationalAtStart_, networkStart_,  networkStartDelay_, tpdoOnSync_,
        tpdoOnChange_,   transmissionType_, ipAddress_[0],       ipAddress_[1],  ipAddress_[2],      ipAddress_[3],
        subnetMask_[0],  subnetMask_[1],    subnetMask_[2],      subnetMask_[3], timeOut_,           port_,
        gatewayEnabled_, gateway_[0],       gateway_[1],         gateway_[2],    gateway_[3],        tpdoModbusDelay_};
    // The array takes its size from GeneralParameterElements, and the i-th widget is registered
    // under the i-th element name, so the two orders must agree.
    for (std::size_t i = 0; i < fields.size(); ++i)
        Places().AddWidget(QLatin1String(GeneralParameterElements[i]), fields[i]);
}

void GeneralParameterDialog::FollowEdits()
{
    const auto record = [this] { RecordEdit(); };
    connect(deviceId_, &QSpinBox::valueChanged, this, record);
    connect(transmissionType_, &QSpinBox::valueChanged, this, record);
    connect(baudRate_, &QComboBox::currentIndexChanged, this, record);
    for (QCheckBox* box : {operationalAtStart_, networkStart_, tpdoOnSync_, tpdoOnChange_, gatewayEnabled_})
        connect(box, &QCheckBox::toggled, this, record);
    // findChildren reaches every line edit, those of the address rows included, so a new text
    // field is followed without being listed here.
    for (QLineEdit* edit : findChildren<QLineEdit*>()) {
        // The spin boxes' own text fields are followed by their values.
        if (!qobject_cast<QSpinBox*>(edit->parentWidget()))
            connect(edit, &QLineEdit::textChanged, this, record);
    }
}

void GeneralParameterDialog::RecordEdit()
{
    // Sets made by ShowValues, those from undo and redo included, push nothing.
    if (showing_)
        return;
    GeneralParameters values = Values();
    // A signal that leaves the values as recorded adds no empty step to the stack.
    if (values == recorded_)
        return;
    UndoStack()->push(
        new FieldsCommand(recorded_, values, [this](const GeneralParameters& shown) { ShowValues(shown); }));
    // Moves forward, so the next step's before is this step's after.
    recorded_ = std::move(values);
}

std::optional<Finding> GeneralParameterDialog::CheckValues()
{
    // Leaving the spin boxes brings a value typed outside their range to the nearest bound
    // before the checks look at it (also when OK runs while the dialog is hidden).
    okButton_->setFocus(Qt::OtherFocusReason);
    deviceId_->interpretText();
    transmissionType_->interpretText();
    // Only the first finding is returned; the others show up once it is corrected.
    const Findings findings = CheckGeneralParameters(Values());
    if (findings.isEmpty())
        return std::nullopt;
    return findings.first();
}

bool GeneralParameterDialog::WriteDocument()
{
    try {
        // The whole document is written from the fields, not only the changed values.
        WriteGeneralParameters(workspace_->GeneralParametersPath, Values());
    } catch (const Error& error) {
        Messages::Error(error.message());
        return false;
    }
    // The file now holds the values shown.
    ShowFallbackLine(QString());
    return true;
}

void GeneralParameterDialog::ShowFallbackLine(const QString& line)
{
    const QString text = line.isEmpty() ? QString() : QStringLiteral("pargen.xml: ") + line;
    fallbackLine_->setText(text);
    fallbackLine_->setToolTip(text.isEmpty() ? QString() : text + QStringLiteral("\nOK writes the values shown."));
    // There is nothing to resize when visibility already matches: hidden with empty text, or shown
    // with text that was just updated.
    if (text.isEmpty() == fallbackLine_->isHidden())
        return;
    // The dialog has a fixed size: it grows by the line rather than crush its fields.
    const int lineHeight = fallbackLine_->sizeHint().height() + (layout() ? layout()->spacing() : 0);
    fallbackLine_->setVisible(!text.isEmpty());
    // A line whose sizeHint height is 16, with a spacing of 6, grows 598 to 620 when shown; hiding
    // it takes the same 22 off again.
    setFixedHeight(height() + (text.isEmpty() ? -lineHeight : lineHeight));
}

} // namespace trellim
