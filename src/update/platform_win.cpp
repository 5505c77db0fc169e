// Windows side of the device update's system calls.
#include "platform.h"

#include <QDir>
#include <QFileInfo>

#include <qt_windows.h>

#include <string>

namespace trellim::platform {

// Judges a name by kind only. A device path, and any name that is neither a file nor a folder,
// pass as character devices, so the serial open gives the real verdict; an empty name counts as
// missing.
DeviceCheck CheckDevice(const QString& name)
{
    // Device paths are judged by the open; only a name that is plainly a
    // file or folder is refused here.
    if (name.startsWith(QLatin1String("\\\\.\\")))
        return {DeviceKind::CharacterDevice, 0};
    if (name.isEmpty())
        return {DeviceKind::Inaccessible, ERROR_FILE_NOT_FOUND};
    const QFileInfo info(name);
    if (info.isFile() || info.isDir())
        return {DeviceKind::NotCharacterDevice, 0};
    return {DeviceKind::CharacterDevice, 0};
}

int SerialErrorCode(QSerialPort::SerialPortError error)
{
    switch (error) {
    case QSerialPort::NoError:
        return 0;
    case QSerialPort::DeviceNotFoundError:
        return ERROR_FILE_NOT_FOUND;
    case QSerialPort::PermissionError:
    // PermissionError and OpenError share the access-denied code; any error without a case of its
    // own becomes the general failure code.
    case QSerialPort::OpenError:
        return ERROR_ACCESS_DENIED;
    case QSerialPort::NotOpenError:
        return ERROR_INVALID_HANDLE;
    case QSerialPort::UnsupportedOperationError:
        return ERROR_INVALID_PARAMETER;
    case QSerialPort::TimeoutError:
        return WAIT_TIMEOUT;
    default:
        return ERROR_GEN_FAILURE;
    }
}

int InvalidParameterCode()
{
    return ERROR_INVALID_PARAMETER;
}

int SetDtrLine(SerialHandle handle, bool on)
{
    if (!::EscapeCommFunction(handle, on ? SETDTR : CLRDTR))
        return static_cast<int>(::GetLastError());
    return 0;
}

bool ProbeComPort(int number)
{
    const std::wstring path = L"\\\\.\\COM" + std::to_wstring(number);
    // Share mode 0 asks for exclusive access, so a port another program holds fails with access
    // denied, which still proves it exists. A present, free port opens and returns true; any other
    // failure returns false.
    HANDLE handle = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    const DWORD error = handle == INVALID_HANDLE_VALUE ? ::GetLastError() : ERROR_SUCCESS;
    if (handle != INVALID_HANDLE_VALUE)
        ::CloseHandle(handle);
    return error == ERROR_SUCCESS || error == ERROR_ACCESS_DENIED;
}

namespace {

class WindowsProcess : public DetachedProcess {
public:
    WindowsProcess(qint64 pid, HANDLE handle) : pid_(pid), handle_(handle) {}
    // Closes only the watcher's handle; the program itself keeps running.
    ~WindowsProcess() override { ::CloseHandle(handle_); }

    qint64 Pid() const override { return pid_; }

    // Polls with a zero timeout: WAIT_TIMEOUT means still running, and any other result ends the
    // watch. If the exit code cannot be read, end_ stays Unknown; Signalled never occurs here.
    bool Running() override
    {
        if (running_ && ::WaitForSingleObject(handle_, 0) != WAIT_TIMEOUT) {
            running_ = false;
            DWORD code = 0;
            if (::GetExitCodeProcess(handle_, &code))
                end_ = {ProcessEnd::How::Exited, static_cast<qint64>(code)};
        }
        return running_;
    }

    ProcessEnd End() const override { return end_; }

private:
    qint64 pid_;
    HANDLE handle_;
    bool running_ = true;
    ProcessEnd end_;
};

} // namespace

ProcessStart StartDetachedProcess(const QString& program, const QString& parameters, bool hidden)
{
    // The native command line as is, after the program's quoted path; the
    // process handle is kept so that its exit code can be read. A failure
    // shows no system box: the caller reports the reason.
    const std::wstring application = QDir::toNativeSeparators(program).toStdWString();
    std::wstring commandLine = L"\"" + application + L"\"";
    if (!parameters.isEmpty())
        commandLine += L" " + parameters.toStdWString();

    STARTUPINFOW startup{};
    startup.cb = static_cast<DWORD>(sizeof(startup));
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = static_cast<WORD>(hidden ? SW_HIDE : SW_SHOWNORMAL);
    PROCESS_INFORMATION info{};
    // CreateProcessW needs a writable command-line buffer, hence data() of a non-const string. No
    // handles are inherited, and a console program gets a console of its own.
    if (!::CreateProcessW(application.c_str(), commandLine.data(), nullptr, nullptr, FALSE, CREATE_NEW_CONSOLE, nullptr,
                          nullptr, &startup, &info))
        return {nullptr, qt_error_string(static_cast<int>(::GetLastError()))};
    ::CloseHandle(info.hThread);
    return {std::make_unique<WindowsProcess>(static_cast<qint64>(info.dwProcessId), info.hProcess), {}};
}

} // namespace trellim::platform
