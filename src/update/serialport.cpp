/*
 * Wraps QSerialPort behind a setter-style port. Settings are kept in fields and pushed to the
 * device on Open, and again whenever one changes while open; failures become ECommError with a
 * system error code. Qt's readyRead, bytesWritten and errorOccurred signals, plus a timer that
 * polls the modem lines, are turned into a set of TCommEvents filtered by the monitored events.
 * SerialPortWithHandlers then dispatches that set to whichever callbacks are set, in a fixed
 * order, stopping once a handler closes the port.
 */
#include "serialport.h"

#include "platform.h"

#include <QTimer>

namespace trellim {

// The message appends the code to the reason: reason R with code 5 reads "R (Error: 5) ". Failures
// that have no system code pass -1.
ECommError::ECommError(const QString& reason, int code)
    : Error(QStringLiteral("%1 (Error: %2) ").arg(reason).arg(code)),
      reason_(reason),
      code_(code)
{}

// The enum's position indexes the table of bits per second, so the table follows the enum's order.
qint32 BaudRateValue(TBaudRate rate)
{
    static constexpr qint32 values[] = {110,   300,   600,   1200,   2400,   4800,   9600,    14400,  19200,
                                        38400, 56000, 57600, 115200, 128000, 256000, 1500000, 3000000};
    return values[static_cast<int>(rate)];
}

namespace {

// How often the modem lines are looked at while a handler wants them: Qt
// reports no line changes of its own.
constexpr int kPinoutPollMs = 50;

} // namespace

SerialPort::SerialPort(QObject* parent) : QObject(parent), port_(new QSerialPort(this)), pinoutTimer_(new QTimer(this))
{
    pinoutTimer_->setInterval(kPinoutPollMs);
    connect(pinoutTimer_, &QTimer::timeout, this, &SerialPort::PollPinout);
}

SerialPort::~SerialPort()
{
    Close();
}

void SerialPort::SetDeviceName(const QString& name)
{
    // Setting the same name again is accepted even while open; only a change is refused then.
    if (name == deviceName_)
        return;
    if (open_)
        throw ECommError(kCommAlreadyOpen, -1);
    deviceName_ = name;
}

bool SerialPort::IsOpen() const
{
    return open_;
}

// A failure in CreateHandle throws before open_ is set, so the port stays closed. A refused line
// setting throws afterwards, when the port is already open and its notifications are connected.
void SerialPort::Open()
{
    if (open_)
        throw ECommError(kCommAlreadyOpen, -1);
    CreateHandle();
    open_ = true;
    ConnectNotifications();
    // Time-outs: a QSerialPort read never blocks and returns what has
    // arrived, which is what the fixed time-outs ask for; nothing to set.
    ApplyLineSettings();
    port_->setReadBufferSize(readBufSize_);
}

void SerialPort::CreateHandle()
{
    // Checked before opening, so a plain file is never opened at all.
    const platform::DeviceCheck check = platform::CheckDevice(deviceName_);
    if (check.kind == platform::DeviceKind::Inaccessible)
        throw ECommError(kCommAccessFailed, check.code);
    if (check.kind == platform::DeviceKind::NotCharacterDevice)
        throw ECommError(kCommInvalidHandle, -1);

    port_->setPortName(deviceName_);
    if (!port_->open(QIODevice::ReadWrite)) {
        // The code is read before clearError, which resets the port's error.
        const int code = platform::SerialErrorCode(port_->error());
        port_->clearError();
        throw ECommError(kCommAccessFailed, code);
    }
}

void SerialPort::Close()
{
    if (!open_)
        return;
    open_ = false;
    pinoutTimer_->stop();
    // Forgetting the lines and the seen-byte count makes the next Open start from a fresh baseline
    // and a fresh count.
    pinoutKnown_ = false;
    rxSeen_ = 0;
    // Cut every notification first: nothing reaches a handler once the
    // device is released.
    disconnect(port_, nullptr, this, nullptr);
    port_->close();
    port_->clearError();
}

void SerialPort::SetDTR(bool on)
{
    if (!open_)
        throw ECommError(kCommNotOpen, -1);
    const int code = platform::SetDtrLine(port_->handle(), on);
    if (code != 0)
        throw ECommError(kCommDtrFailed, code);
}

void SerialPort::SetReadBufSize(qint64 size)
{
    readBufSize_ = size;
    // The size is stored either way, and Open applies the stored size, so a call while closed
    // takes effect on the next Open.
    if (open_)
        port_->setReadBufferSize(size);
}

void SerialPort::SetMonitorEvents(TCommEvents events)
{
    // Nothing is pushed to the device: each notification reads monitorEvents_ when it arrives, so
    // a change acts on the next one.
    monitorEvents_ = events;
}

void SerialPort::SetBaudRate(TBaudRate rate)
{
    baudRate_ = rate;
    if (open_)
        ApplyLineSettings();
}

void SerialPort::SetParity(TParity parity)
{
    parity_ = parity;
    if (open_)
        ApplyLineSettings();
}

void SerialPort::SetStopbits(TStopbits stopbits)
{
    stopbits_ = stopbits;
    if (open_)
        ApplyLineSettings();
}

void SerialPort::SetDatabits(TDatabits databits)
{
    databits_ = databits;
    if (open_)
        ApplyLineSettings();
}

void SerialPort::SetOptions(TCommOptions options)
{
    options_ = options;
    if (open_)
        ApplyLineSettings();
}

void SerialPort::SetFlowControl(TFlowControl flowControl)
{
    flowControl_ = flowControl;
    if (open_)
        ApplyLineSettings();
}

void SerialPort::ApplyLineSettings()
{
    // Settings go in a fixed order, and the first one refused throws, leaving those before it
    // applied. refuse clears the port's error after check has turned it into the code.
    const auto refuse = [this](int code) {
        port_->clearError();
        throw ECommError(kCommLineSettingsFailed, code);
    };
    const auto check = [this, &refuse](bool applied) {
        if (!applied)
            refuse(platform::SerialErrorCode(port_->error()));
    };

    check(port_->setBaudRate(BaudRateValue(baudRate_)));

    static constexpr QSerialPort::Parity parities[] = {QSerialPort::NoParity, QSerialPort::OddParity,
                                                       QSerialPort::EvenParity, QSerialPort::MarkParity,
                                                       QSerialPort::SpaceParity};
    check(port_->setParity(parities[static_cast<int>(parity_)]));

    static constexpr QSerialPort::StopBits stopBits[] = {QSerialPort::OneStop, QSerialPort::OneAndHalfStop,
                                                         QSerialPort::TwoStop};
    check(port_->setStopBits(stopBits[static_cast<int>(stopbits_)]));

    // Qt offers five to eight data bits.
    if (databits_ == TDatabits::da4)
        refuse(platform::InvalidParameterCode());
    static constexpr QSerialPort::DataBits dataBits[] = {QSerialPort::Data5, QSerialPort::Data5, QSerialPort::Data6,
                                                         QSerialPort::Data7, QSerialPort::Data8};
    check(port_->setDataBits(dataBits[static_cast<int>(databits_)]));

    // Qt has no DSR/DTR handshake and none of the five option flags; a
    // setting that cannot be applied is refused rather than ignored.
    // fcDefault keeps the flow control Qt applied on opening.
    switch (flowControl_) {
    case TFlowControl::fcNone:
        check(port_->setFlowControl(QSerialPort::NoFlowControl));
        break;
    case TFlowControl::fcCTS:
        check(port_->setFlowControl(QSerialPort::HardwareControl));
        break;
    case TFlowControl::fcSoftware:
        check(port_->setFlowControl(QSerialPort::SoftwareControl));
        break;
    case TFlowControl::fcDTR:
        refuse(platform::InvalidParameterCode());
        break;
    case TFlowControl::fcDefault:
        break;
    }
    if (options_)
        refuse(platform::InvalidParameterCode());
}

void SerialPort::ConnectNotifications()
{
    connect(port_, &QSerialPort::readyRead, this, &SerialPort::OnReadyRead);
    connect(port_, &QSerialPort::bytesWritten, this, &SerialPort::OnBytesWritten);
    connect(port_, &QSerialPort::errorOccurred, this, &SerialPort::OnPortError);
    pinoutTimer_->start();
}

void SerialPort::OnReadyRead()
{
    // rxSeen_ counts the bytes already searched for the flag character. With 5 seen and 8 now
    // available, the peek's last 3 are searched. If a reader has taken bytes so that available
    // falls below rxSeen_, the count restarts at 0 and everything buffered is searched.
    const qint64 available = port_->bytesAvailable();
    TCommEvents events;
    if (monitorEvents_.testFlag(TCommEvent::evRxChar) && available > 0)
        events |= TCommEvent::evRxChar;
    if (monitorEvents_.testFlag(TCommEvent::evRxFlag)) {
        // Only bytes that arrived since the last look count.
        if (available < rxSeen_)
            rxSeen_ = 0;
        const QByteArray fresh = port_->peek(available).mid(rxSeen_);
        if (fresh.contains(eventChars_.EvtChar))
            events |= TCommEvent::evRxFlag;
    }
    // The count is recorded even when evRxFlag is not monitored, so turning that event on later
    // searches only newer bytes.
    rxSeen_ = available;
    if (events)
        DoEvents(events, available, QSerialPort::NoError);
}

void SerialPort::OnBytesWritten()
{
    // Fires only when the write buffer has fully drained, not on each partial write.
    if (monitorEvents_.testFlag(TCommEvent::evTxEmpty) && port_->bytesToWrite() == 0)
        DoEvents(TCommEvent::evTxEmpty, 0, QSerialPort::NoError);
}

void SerialPort::OnPortError(QSerialPort::SerialPortError error)
{
    if (error != QSerialPort::NoError && monitorEvents_.testFlag(TCommEvent::evError))
        DoEvents(TCommEvent::evError, 0, error);
}

void SerialPort::PollPinout()
{
    // The timer runs for as long as the port is open; without an interested handler, each tick
    // returns before touching the lines.
    if (!open_ || !WantsPinout())
        return;
    const QSerialPort::PinoutSignals now = port_->pinoutSignals();
    if (!open_) // a handler of the error this may raise can close the port
        return;
    // The first look after opening only records a baseline, so lines that are already high raise
    // no event.
    const QSerialPort::PinoutSignals changed = pinoutKnown_ ? (now ^ lastPinout_) : QSerialPort::PinoutSignals();
    lastPinout_ = now;
    pinoutKnown_ = true;

    TCommEvents events;
    if (changed & QSerialPort::ClearToSendSignal)
        events |= TCommEvent::evCts;
    if (changed & QSerialPort::DataSetReadySignal)
        events |= TCommEvent::evDsr;
    // Ring fires only when the indicator goes up, not when it drops; the other lines report both
    // edges.
    if ((changed & QSerialPort::RingIndicatorSignal) && (now & QSerialPort::RingIndicatorSignal))
        events |= TCommEvent::evRing;
    if (changed & QSerialPort::DataCarrierDetectSignal)
        events |= TCommEvent::evRlsd;
    events &= monitorEvents_;
    if (events)
        DoEvents(events, 0, QSerialPort::NoError);
}

// evError and evRxChar carry a value: the Qt error, and a byte count that must be above zero.
void SerialPortWithHandlers::DoEvents(TCommEvents events, qint64 count, QSerialPort::SerialPortError error)
{
    // The order of the notifications is fixed; a handler may close the port,
    // after which the rest are dropped.
    const auto fire = [&](TCommEvent event, const std::function<void()>& handler) {
        if (events.testFlag(event) && handler && IsOpen())
            handler();
    };
    fire(TCommEvent::evBreak, OnBreak);
    fire(TCommEvent::evCts, OnCts);
    fire(TCommEvent::evDsr, OnDsr);
    if (events.testFlag(TCommEvent::evError) && OnError && IsOpen())
        OnError(error);
    fire(TCommEvent::evRing, OnRing);
    fire(TCommEvent::evRlsd, OnRlsd);
    if (events.testFlag(TCommEvent::evRxChar) && count > 0 && OnRxChar && IsOpen())
        OnRxChar(count);
    fire(TCommEvent::evRxFlag, OnRxFlag);
    fire(TCommEvent::evTxEmpty, OnTxEmpty);
}

bool SerialPortWithHandlers::WantsPinout() const
{
    // Only a line that is both monitored and has a handler makes PollPinout read the pins.
    return (OnCts && MonitorEvents().testFlag(TCommEvent::evCts))
           || (OnDsr && MonitorEvents().testFlag(TCommEvent::evDsr))
           || (OnRing && MonitorEvents().testFlag(TCommEvent::evRing))
           || (OnRlsd && MonitorEvents().testFlag(TCommEvent::evRlsd));
}

} // namespace trellim
