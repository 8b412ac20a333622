#include "platform/serial_port.hpp"
#include "platform/win32/win32_file_handle.hpp"
#include "platform/win32/win32_text.hpp"

#include <array>
#include <io.h>

namespace dz::platform {

namespace {

constexpr DWORD writeMilliseconds = 5000;

// COM10 and above are reached only under the device namespace, and the
// lower ones are reached there too.
Text devicePath(const Text& port) {
    return port.starts_with(u"\\\\") ? port : u"\\\\.\\" + port;
}

Text openFailure(DWORD error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return u"no such serial port (is the board plugged in?)";
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
        return u"the port is busy: another program has it open";
    default:
        return u"cannot open the port: " + systemReason(error);
    }
}

class Win32SerialLine final : public SerialLine {
  public:
    explicit Win32SerialLine(HANDLE handle) : handle_(handle) {}

    Outcome write(std::span<const std::uint8_t> bytes) override {
        while (!bytes.empty()) {
            DWORD written = 0;
            if (!WriteFile(handle_.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                           nullptr)) {
                return Outcome::failure(u"the port failed: " + systemReason(GetLastError()));
            }
            if (written == 0) {
                return Outcome::failure(u"the port took no more bytes for 5 seconds");
            }
            bytes = bytes.subspan(written);
        }
        return Outcome::success();
    }

    Outcome read(std::vector<std::uint8_t>& into, int milliseconds) override {
        // Returns at once with what has come, or after the time with
        // nothing, or with the first byte that comes meanwhile.
        COMMTIMEOUTS timeouts{};
        timeouts.ReadIntervalTimeout = MAXDWORD;
        timeouts.ReadTotalTimeoutMultiplier = MAXDWORD;
        timeouts.ReadTotalTimeoutConstant = static_cast<DWORD>(milliseconds < 1 ? 1 : milliseconds);
        timeouts.WriteTotalTimeoutConstant = writeMilliseconds;
        if (!SetCommTimeouts(handle_.get(), &timeouts)) {
            return Outcome::failure(u"the port failed: " + systemReason(GetLastError()));
        }
        std::array<std::uint8_t, 4096> bytes{};
        DWORD count = 0;
        if (!ReadFile(handle_.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &count,
                      nullptr)) {
            return Outcome::failure(u"the port failed: " + systemReason(GetLastError()));
        }
        into.insert(into.end(), bytes.begin(), bytes.begin() + count);
        return Outcome::success();
    }

  private:
    FileHandle handle_;
};

} // namespace

std::unique_ptr<SerialLine> openSerialPort(const SystemPath& port, unsigned baud,
                                           Outcome& outcome) {
    outcome = Outcome::success();
    // No sharing: a COM port is had by one program at a time.
    HANDLE handle = CreateFileW(wideChars(devicePath(port)), GENERIC_READ | GENERIC_WRITE, 0,
                                nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        outcome = Outcome::failure(openFailure(GetLastError()));
        return nullptr;
    }
    auto line = std::make_unique<Win32SerialLine>(handle);
    DCB settings{};
    settings.DCBlength = sizeof settings;
    if (!GetCommState(handle, &settings)) {
        outcome = Outcome::failure(u"not a serial port");
        return nullptr;
    }
    settings.BaudRate = baud;
    settings.ByteSize = 8;
    settings.Parity = NOPARITY;
    settings.StopBits = ONESTOPBIT;
    settings.fBinary = TRUE;
    settings.fParity = FALSE;
    settings.fOutxCtsFlow = FALSE;
    settings.fOutxDsrFlow = FALSE;
    settings.fDsrSensitivity = FALSE;
    settings.fDtrControl = DTR_CONTROL_ENABLE;
    settings.fRtsControl = RTS_CONTROL_ENABLE;
    settings.fOutX = FALSE;
    settings.fInX = FALSE;
    settings.fNull = FALSE;
    settings.fAbortOnError = FALSE;
    if (!SetCommState(handle, &settings)) {
        outcome = Outcome::failure(u"cannot set up the port at " + decimalText(baud) + u" baud: " +
                                   systemReason(GetLastError()));
        return nullptr;
    }
    // What the board said before is no answer to what is sent now.
    PurgeComm(handle, PURGE_RXCLEAR);
    return line;
}

bool isTerminal(std::FILE* stream) {
    DWORD mode = 0;
    auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode);
}

} // namespace dz::platform
