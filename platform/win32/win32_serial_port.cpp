#include "platform/serial_port.hpp"
#include "platform/win32/win32_file_handle.hpp"
#include "platform/win32/win32_text.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <io.h>
#include <iterator>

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

// The speeds a port offers here, the same as on Linux: the driver takes
// any number, and a board reached at an odd one only answers with noise.
constexpr unsigned speeds[] = {1200,  2400,   4800,   9600,   19200, 38400,
                               57600, 115200, 230400, 460800, 921600};

// How long one read of the port waits for its first byte. A read returns
// as that byte comes; under Wine only once the time is out, so the waits
// are made of short reads, and a byte is taken within about this time.
constexpr DWORD pollMilliseconds = 1;

class Win32SerialLine final : public SerialLine {
  public:
    explicit Win32SerialLine(HANDLE handle) : handle_(handle) {}

    Outcome write(std::span<const std::uint8_t> bytes) override {
        while (!bytes.empty()) {
            DWORD written = 0;
            if (!WriteFile(handle_.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                           nullptr)) {
                return failed(GetLastError());
            }
            if (written == 0) {
                return Outcome::failure(u"the port took no more bytes for 5 seconds");
            }
            bytes = bytes.subspan(written);
        }
        return Outcome::success();
    }

    Outcome read(std::vector<std::uint8_t>& into, int milliseconds) override {
        using Clock = std::chrono::steady_clock;
        Clock::time_point now = Clock::now();
        Clock::time_point end =
            now + std::chrono::milliseconds(milliseconds < 0 ? 0 : milliseconds);
        // An answer often comes within a moment of what was sent: the port
        // is looked at for it without sleeping first.
        for (Clock::time_point looked = now; looked <= now + spinTime; looked = Clock::now()) {
            COMSTAT status{};
            DWORD errors = 0;
            if (!ClearCommError(handle_.get(), &errors, &status)) {
                return failed(GetLastError());
            }
            if (status.cbInQue > 0) {
                return take(into, status.cbInQue);
            }
            SwitchToThread();
        }
        for (;;) {
            std::size_t before = into.size();
            if (Outcome taken = take(into, bufferBytes);
                !taken.ok() || into.size() > before || Clock::now() >= end) {
                return taken;
            }
        }
    }

  private:
    static constexpr DWORD bufferBytes = 4096;
    static constexpr std::chrono::milliseconds spinTime{2};

    // Reads up to `count` bytes: at once when the port holds them, else
    // within the poll's time.
    Outcome take(std::vector<std::uint8_t>& into, DWORD count) {
        std::array<std::uint8_t, bufferBytes> bytes{};
        DWORD got = 0;
        if (!ReadFile(handle_.get(), bytes.data(), std::min(count, bufferBytes), &got, nullptr)) {
            return failed(GetLastError());
        }
        into.insert(into.end(), bytes.begin(), bytes.begin() + got);
        return Outcome::success();
    }

    static Outcome failed(DWORD error) {
        if (error == ERROR_BAD_COMMAND || error == ERROR_DEVICE_REMOVED ||
            error == ERROR_GEN_FAILURE || error == ERROR_INVALID_HANDLE ||
            error == ERROR_NOT_READY || error == ERROR_OPERATION_ABORTED) {
            return Outcome::failure(u"the port went away (the board was unplugged or reset?)");
        }
        return Outcome::failure(u"the port failed: " + systemReason(error));
    }

    FileHandle handle_;
};

} // namespace

OpenedPort openSerialPort(const SystemPath& port, unsigned baud) {
    // No sharing: a COM port is had by one program at a time.
    HANDLE handle = CreateFileW(wideChars(devicePath(port)), GENERIC_READ | GENERIC_WRITE, 0,
                                nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return {Outcome::failure(openFailure(GetLastError())), nullptr};
    }
    auto line = std::make_unique<Win32SerialLine>(handle);
    DCB settings{};
    settings.DCBlength = sizeof settings;
    if (!GetCommState(handle, &settings)) {
        return {Outcome::failure(u"not a serial port"), nullptr};
    }
    // Told once the port is known to be there.
    if (std::find(std::begin(speeds), std::end(speeds), baud) == std::end(speeds)) {
        return {Outcome::failure(u"the port offers no speed of " + decimalText(baud) + u" baud"),
                nullptr};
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
        return {Outcome::failure(u"cannot set up the port at " + decimalText(baud) + u" baud: " +
                                 systemReason(GetLastError())),
                nullptr};
    }
    // A read returns with what has come, or with the first byte that comes
    // within its time.
    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = MAXDWORD;
    timeouts.ReadTotalTimeoutMultiplier = MAXDWORD;
    timeouts.ReadTotalTimeoutConstant = pollMilliseconds;
    timeouts.WriteTotalTimeoutConstant = writeMilliseconds;
    if (!SetCommTimeouts(handle, &timeouts)) {
        return {Outcome::failure(u"cannot set up the port: " + systemReason(GetLastError())),
                nullptr};
    }
    // What the board said before is no answer to what is sent now.
    PurgeComm(handle, PURGE_RXCLEAR);
    return {Outcome::success(), std::move(line)};
}

bool isTerminal(std::FILE* stream) {
    DWORD mode = 0;
    auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode);
}

} // namespace dz::platform
