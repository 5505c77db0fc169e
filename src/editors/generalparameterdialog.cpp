#include "generalparameterdialog.h"

#include "clampingspinbox.h"

#include "documents/error.h"
#include "documents/generalparameterchecks.h"
#include "gui/guardedaction.h"
#include "gui/messages.h"
#include "workspace/workspace.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace trellim {

namespace {

constexpr int kClientWidth = 247;
constexpr int kClientHeight = 598;
constexpr int kNumberWidth = 60;  // a one-line number field
constexpr int kByteWidth = 40;    // one byte of a dotted address
// Narrow margins: the longest tick box text must fit the fixed width.
const QMargins kGroupMargins(8, 6, 8, 8);
constexpr int kRowSpacing = 4;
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
        if (i > 0)
            row->addWidget(new QLabel(QStringLiteral("."), parent));
        fields[static_cast<std::size_t>(i)] = MakeEdit(prefix + QString::number(i + 1), kByteWidth, parent);
        row->addWidget(fields[static_cast<std::size_t>(i)]);
    }
    row->addStretch();
    return row;
}

} // namespace

GeneralParameterDialog::GeneralParameterDialog(const Workspace* workspace, QWidget* parent)
    : FramedDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint, Placement::CentreOfScreen),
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
    BuildLayout();
    RegisterFieldPlaces();
    connect(cbSync_, &QCheckBox::clicked, this, &GeneralParameterDialog::ApplySyncRule);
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
    seDevId_ = MakeSpin(QStringLiteral("SE_Dev_ID"), 1, 127, canopen);
    cbCanBaud_ = new QComboBox(canopen);
    cbCanBaud_->setObjectName(QStringLiteral("CB_CAN_Baud"));
    cbCanBaud_->setEditable(false);
    for (const char* text : BaudRateTable)
        cbCanBaud_->addItem(QString::fromLatin1(text));
    cbCanBaud_->setFixedWidth(kNumberWidth + 16);
    cbOaS_ = MakeTick(QStringLiteral("CB_OaS"), GeneralParameterLabel("CAN_Start"), canopen);
    cbNetStart_ = MakeTick(QStringLiteral("CB_NetStart"), GeneralParameterLabel("CAN_Net_Start"), canopen);
    eNsDelay_ = MakeEdit(QStringLiteral("E_NS_Delay"), kNumberWidth, canopen);

    auto* tpdo = new QGroupBox(QStringLiteral(" TPDO Type "), canopen);
    tpdo->setObjectName(QStringLiteral("GB_TPDO_Type"));
    auto* tpdoGrid = new QGridLayout(tpdo);
    tpdoGrid->setContentsMargins(kGroupMargins);
    tpdoGrid->setVerticalSpacing(kRowSpacing);
    cbSync_ = MakeTick(QStringLiteral("CB_Sync"), GeneralParameterLabel("CAN_TPDO_Sync"), tpdo);
    seTt_ = MakeSpin(QStringLiteral("SE_TT"), 0, 255, tpdo);
    cbAutoTpdo_ = MakeTick(QStringLiteral("CB_AutoTPDO"), GeneralParameterLabel("CAN_TPDO_On_Change"), tpdo);
    tpdoGrid->addWidget(cbSync_, 0, 0, 1, 2);
    tpdoGrid->addWidget(new QLabel(GeneralParameterLabel("CAN_TPDO_TransType"), tpdo), 1, 0);
    tpdoGrid->addWidget(seTt_, 1, 1);
    tpdoGrid->addWidget(cbAutoTpdo_, 2, 0, 1, 2);
    tpdoGrid->setColumnStretch(2, 1);

    canGrid->addWidget(new QLabel(GeneralParameterLabel("CAN_Dev_ID"), canopen), 0, 0);
    canGrid->addWidget(seDevId_, 0, 1);
    canGrid->addWidget(new QLabel(GeneralParameterLabel("CAN_Baud"), canopen), 1, 0);
    canGrid->addWidget(cbCanBaud_, 1, 1);
    auto* baudUnit = new QLabel(QStringLiteral("kbit/s"), canopen);
    baudUnit->setObjectName(QStringLiteral("CB_CAN_Baud_Unit"));
    canGrid->addWidget(baudUnit, 1, 2, 1, 2);
    canGrid->addWidget(cbOaS_, 2, 0, 1, 4);
    canGrid->addWidget(cbNetStart_, 3, 0, 1, 4);
    canGrid->addWidget(new QLabel(GeneralParameterLabel("CAN_NS_Delay"), canopen), 4, 0);
    canGrid->addWidget(eNsDelay_, 4, 1);
    // The range hint goes under its field: beside it, it would push the number fields of
    // this group out of line with the others.
    auto* delayHint = new QLabel(QStringLiteral("0-255 sec."), canopen);
    delayHint->setObjectName(QStringLiteral("L_NS_Delay_Hint"));
    canGrid->addWidget(delayHint, 5, 1, 1, 3);
    canGrid->addWidget(tpdo, 6, 0, 1, 4);
    canGrid->setColumnStretch(3, 1);

    auto* ethernet = new QGroupBox(QStringLiteral(" Ethernet "), this);
    ethernet->setObjectName(QStringLiteral("GB_Ethernet"));
    auto* ethGrid = new QGridLayout(ethernet);
    ethGrid->setContentsMargins(kGroupMargins);
    ethGrid->setVerticalSpacing(kRowSpacing);
    ethGrid->addWidget(new QLabel(GeneralParameterLabel("TCP_IP_1"), ethernet), 0, 0, 1, 3);
    ethGrid->addLayout(AddressRow(QStringLiteral("E_IP"), eIp_, ethernet), 1, 0, 1, 3);
    ethGrid->addWidget(new QLabel(GeneralParameterLabel("TCP_SUB_1"), ethernet), 2, 0, 1, 3);
    ethGrid->addLayout(AddressRow(QStringLiteral("E_SM"), eSm_, ethernet), 3, 0, 1, 3);
    cbGat_ = MakeTick(QStringLiteral("CB_Gat"), GeneralParameterLabel("Enable_Gat"), ethernet);
    ethGrid->addWidget(cbGat_, 4, 0, 1, 3);
    ethGrid->addLayout(AddressRow(QStringLiteral("E_GAT"), eGat_, ethernet), 5, 0, 1, 3);
    ePort_ = MakeEdit(QStringLiteral("E_Port"), kNumberWidth, ethernet);
    eTime_ = MakeEdit(QStringLiteral("E_Time"), kNumberWidth, ethernet);
    eDelayTpdoMr_ = MakeEdit(QStringLiteral("E_Delay_TPDO_MR"), kNumberWidth, ethernet);
    ethGrid->addWidget(new QLabel(GeneralParameterLabel("Port"), ethernet), 6, 0);
    ethGrid->addWidget(ePort_, 6, 1);
    ethGrid->addWidget(new QLabel(GeneralParameterLabel("Time_Out"), ethernet), 7, 0);
    ethGrid->addWidget(eTime_, 7, 1);
    ethGrid->addWidget(new QLabel(GeneralParameterLabel("Delay_TCP_MR"), ethernet), 8, 0);
    ethGrid->addWidget(eDelayTpdoMr_, 8, 1);
    ethGrid->addWidget(new QLabel(QStringLiteral("ms"), ethernet), 8, 2);
    ethGrid->setColumnStretch(3, 1);

    // The number fields of both groups, the nested one included, start at one column: the
    // widest label's width from each group's left edge.
    const int labelColumn = fontMetrics().horizontalAdvance(GeneralParameterLabel("Delay_TCP_MR")) + 4;
    canGrid->setColumnMinimumWidth(0, labelColumn);
    ethGrid->setColumnMinimumWidth(0, labelColumn);
    tpdoGrid->setColumnMinimumWidth(0, labelColumn - kGroupMargins.left() - kGroupFrame);

    const OkCancelRow buttons = MakeOkCancelRow(this, QStringLiteral("bitbtn1"), QStringLiteral("bitbtn2"),
                                                {.EnterPressesOk = true});
    okButton_ = buttons.Ok;
    cancelButton_ = buttons.Cancel;

    WatchDocument([this] { return workspace_->GeneralParametersPath; });

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(8, 8, 8, 8);
    main->addWidget(OutsideChangeLine());
    main->addWidget(canopen);
    main->addWidget(ethernet);
    main->addStretch();
    main->addLayout(buttons.Layout);
}

void GeneralParameterDialog::FormShow()
{
    EnsureContents();
    syncRuleArmed_ = false;
    SetGeneralParameterDefaults();
    GeneralParameters values = Values();
    const GeneralParametersRead read = ReadGeneralParameters(workspace_->GeneralParametersPath, values);
    if (read.Stop) {
        // The defaults stay; OK would replace the unreadable file. The Sync rule stays off
        // for this showing.
        shownValues_ = Values();
        Messages::Error(read.Stop->Message);
        return;
    }
    ShowValues(values);
    shownValues_ = values;
    syncRuleArmed_ = true;
}

void GeneralParameterDialog::SetGeneralParameterDefaults()
{
    ShowValues(GeneralParameterDefaults());
}

void GeneralParameterDialog::ApplySyncRule()
{
    EnsureContents();
    if (syncRuleArmed_)
        seTt_->setValue(cbSync_->isChecked() ? 1 : 255);
}

GeneralParameters GeneralParameterDialog::Values()
{
    EnsureContents();
    GeneralParameters values;
    values.CanDevId = seDevId_->value();
    values.CanBaud = cbCanBaud_->currentIndex();
    values.CanStart = cbOaS_->isChecked();
    values.CanNetStart = cbNetStart_->isChecked();
    values.CanNsDelay = eNsDelay_->text();
    values.CanTpdoSync = cbSync_->isChecked();
    values.CanTpdoOnChange = cbAutoTpdo_->isChecked();
    values.CanTpdoTransType = seTt_->value();
    for (std::size_t i = 0; i < 4; ++i) {
        values.TcpIp[i] = eIp_[i]->text();
        values.TcpSub[i] = eSm_[i]->text();
        values.TcpGat[i] = eGat_[i]->text();
    }
    values.TimeOut = eTime_->text();
    values.Port = ePort_->text();
    values.EnableGat = cbGat_->isChecked();
    values.DelayTcpMr = eDelayTpdoMr_->text();
    return values;
}

void GeneralParameterDialog::ShowValues(const GeneralParameters& values)
{
    EnsureContents();
    seDevId_->setValue(values.CanDevId);
    cbCanBaud_->setCurrentIndex(values.CanBaud >= 0 && values.CanBaud < cbCanBaud_->count() ? values.CanBaud : -1);
    cbOaS_->setChecked(values.CanStart);
    cbNetStart_->setChecked(values.CanNetStart);
    eNsDelay_->setText(values.CanNsDelay);
    cbSync_->setChecked(values.CanTpdoSync);
    cbAutoTpdo_->setChecked(values.CanTpdoOnChange);
    seTt_->setValue(values.CanTpdoTransType);
    for (std::size_t i = 0; i < 4; ++i) {
        eIp_[i]->setText(values.TcpIp[i]);
        eSm_[i]->setText(values.TcpSub[i]);
        eGat_[i]->setText(values.TcpGat[i]);
    }
    eTime_->setText(values.TimeOut);
    ePort_->setText(values.Port);
    cbGat_->setChecked(values.EnableGat);
    eDelayTpdoMr_->setText(values.DelayTcpMr);
}

void GeneralParameterDialog::RegisterFieldPlaces()
{
    // The fields in the order of the document's elements.
    const std::array<QWidget*, GeneralParameterElements.size()> fields = {
        seDevId_, cbCanBaud_, cbOaS_, cbNetStart_, eNsDelay_, cbSync_, cbAutoTpdo_, seTt_,
        eIp_[0], eIp_[1], eIp_[2], eIp_[3], eSm_[0], eSm_[1], eSm_[2], eSm_[3],
        eTime_, ePort_, cbGat_, eGat_[0], eGat_[1], eGat_[2], eGat_[3], eDelayTpdoMr_};
    for (std::size_t i = 0; i < fields.size(); ++i)
        places_.AddWidget(QLatin1String(GeneralParameterElements[i]), fields[i]);
}

bool GeneralParameterDialog::ValidateGeneralParameters()
{
    const Findings findings = CheckGeneralParameters(Values());
    if (findings.isEmpty())
        return true;
    ShowFinding(findings.first(), places_);
    return false;
}

bool GeneralParameterDialog::Accept()
{
    EnsureContents();
    if (!Save())
        return false;
    accept();
    return true;
}

bool GeneralParameterDialog::SaveDocument()
{
    // Leaving the spin boxes brings a value typed outside their range to the nearest bound
    // before the checks look at it (also when OK runs while the dialog is hidden).
    okButton_->setFocus(Qt::OtherFocusReason);
    seDevId_->interpretText();
    seTt_->interpretText();
    if (!ValidateGeneralParameters())
        return false;
    const GeneralParameters values = Values();
    try {
        WriteGeneralParameters(workspace_->GeneralParametersPath, values);
    } catch (const Error& error) {
        Messages::Error(error.message());
        return false;
    }
    shownValues_ = values;
    return true;
}

void GeneralParameterDialog::FocusFinding(const Finding& finding)
{
    EnsureContents();
    trellim::FocusFinding(finding, places_);
}

} // namespace trellim
