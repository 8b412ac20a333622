#include "platform/posix/posix_descriptor.hpp"
#include "platform/posix/posix_system_error.hpp"
#include "platform/serial_port.hpp"

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <grp.h>
#include <optional>
#include <poll.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#include <utility>

namespace dz::platform {

namespace {

// Long enough for a slow line to take a block, short enough to tell a port
// that takes nothing more.
constexpr int writeMilliseconds = 5000;

struct Speed {
    unsigned baud;
    speed_t code;
};

constexpr Speed speeds[] = {
    {1200, B1200},     {2400, B2400},     {4800, B4800},     {9600, B9600},
    {19200, B19200},   {38400, B38400},   {57600, B57600},   {115200, B115200},
    {230400, B230400}, {460800, B460800}, {921600, B921600},
};

std::optional<speed_t> speedCode(unsigned baud) {
    for (const Speed& speed : speeds) {
        if (speed.baud == baud) {
            return speed.code;
        }
    }
    return std::nullopt;
}

// The owner and the group of the device, by name where they have one.
struct Owners {
    Text user;
    Text group;
    mode_t mode = 0;
    gid_t gid = 0;
};

std::optional<Owners> deviceOwners(const SystemPath& port) {
    struct stat status {};
    if (::stat(port.c_str(), &status) != 0) {
        return std::nullopt;
    }
    Owners owners{decimalText(status.st_uid), decimalText(status.st_gid), status.st_mode,
                  status.st_gid};
    std::array<char, 4096> buffer{};
    struct group entry {};
    struct group* found = nullptr;
    if (::getgrgid_r(status.st_gid, &entry, buffer.data(), buffer.size(), &found) == 0 && found) {
        owners.group = widenLatin1(found->gr_name);
    }
    struct passwd user {};
    struct passwd* known = nullptr;
    if (::getpwuid_r(status.st_uid, &user, buffer.data(), buffer.size(), &known) == 0 && known) {
        owners.user = widenLatin1(known->pw_name);
    }
    return owners;
}

// What grants the permission: the device's group where it lets its members
// read and write, and is not root's own; else the rights to open it.
Text permissionAdvice(const SystemPath& port) {
    std::optional<Owners> owners = deviceOwners(port);
    if (!owners) {
        return u"permission denied";
    }
    constexpr mode_t groupReadWrite = S_IRGRP | S_IWGRP;
    if (owners->gid != 0 && (owners->mode & groupReadWrite) == groupReadWrite) {
        return u"permission denied: the port belongs to the group " + owners->group +
               u", and the user must be in it (sudo usermod -aG " + owners->group +
               u" $USER, then log in again)";
    }
    constexpr char16_t digits[] = u"01234567";
    Text mode = u"0";
    for (int shift = 6; shift >= 0; shift -= 3) {
        mode += digits[(owners->mode >> shift) & 7];
    }
    return u"permission denied: the port (" + owners->user + u":" + owners->group + u", mode " +
           mode +
           u") is open to no group a user may join; run the send with the rights to "
           u"open it (as its owner, or with sudo)";
}

Text openFailure(const SystemPath& port, int error) {
    switch (error) {
    case ENOENT:
    case ENXIO:
    case ENODEV:
        return u"no such serial port (is the board plugged in?)";
    case EBUSY:
        return u"the port is busy: another program has it open";
    case EACCES:
    case EPERM:
        return permissionAdvice(port);
    default:
        return u"cannot open the port: " + systemReason(error);
    }
}

class PosixSerialLine final : public SerialLine {
  public:
    explicit PosixSerialLine(int fd) : fd_(fd) {}
    PosixSerialLine(const PosixSerialLine&) = delete;
    PosixSerialLine& operator=(const PosixSerialLine&) = delete;
    ~PosixSerialLine() override { ::ioctl(fd_.get(), TIOCNXCL); }

    Outcome write(std::span<const std::uint8_t> bytes) override {
        while (!bytes.empty()) {
            ssize_t n = ::write(fd_.get(), bytes.data(), bytes.size());
            if (n > 0) {
                bytes = bytes.subspan(static_cast<std::size_t>(n));
                continue;
            }
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n < 0 && errno != EAGAIN) {
                return Outcome::failure(u"the port failed: " + systemReason(errno));
            }
            pollfd waiting{fd_.get(), POLLOUT, 0};
            int ready = ::poll(&waiting, 1, writeMilliseconds);
            if (ready == 0) {
                return Outcome::failure(u"the port took no more bytes for 5 seconds");
            }
            if (ready > 0 && (waiting.revents & (POLLHUP | POLLERR))) {
                return gone();
            }
        }
        return Outcome::success();
    }

    Outcome read(std::vector<std::uint8_t>& into, int milliseconds) override {
        pollfd waiting{fd_.get(), POLLIN, 0};
        int ready = ::poll(&waiting, 1, milliseconds);
        if (ready < 0 && errno == EINTR) {
            return Outcome::success();
        }
        if (ready < 0) {
            return Outcome::failure(u"the port failed: " + systemReason(errno));
        }
        if (ready == 0) {
            return Outcome::success();
        }
        std::array<std::uint8_t, 4096> bytes{};
        ssize_t n = ::read(fd_.get(), bytes.data(), bytes.size());
        if (n > 0) {
            into.insert(into.end(), bytes.begin(), bytes.begin() + n);
            return Outcome::success();
        }
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            return Outcome::success();
        }
        return gone();
    }

  private:
    static Outcome gone() {
        return Outcome::failure(u"the port went away (the board was unplugged or reset?)");
    }

    Descriptor fd_;
};

} // namespace

OpenedPort openSerialPort(const SystemPath& port, unsigned baud) {
    int fd = ::open(port.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return {Outcome::failure(openFailure(port, errno)), nullptr};
    }
    auto line = std::make_unique<PosixSerialLine>(fd);
    termios settings{};
    if (!::isatty(fd) || ::tcgetattr(fd, &settings) != 0) {
        return {Outcome::failure(u"not a serial port"), nullptr};
    }
    // Told once the port is known to be there.
    std::optional<speed_t> speed = speedCode(baud);
    if (!speed) {
        return {Outcome::failure(u"the port offers no speed of " + decimalText(baud) + u" baud"),
                nullptr};
    }
    // Programs that talk to a port lock it; so does this one, and keeps
    // others from opening it meanwhile.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        return {Outcome::failure(u"the port is busy: another program is using it"), nullptr};
    }
    ::ioctl(fd, TIOCEXCL);
    ::cfmakeraw(&settings);
    settings.c_cflag &= ~static_cast<tcflag_t>(CSTOPB | PARENB | CRTSCTS | CSIZE);
    settings.c_cflag |= CS8 | CLOCAL | CREAD;
    settings.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    settings.c_cc[VMIN] = 0;
    settings.c_cc[VTIME] = 0;
    ::cfsetispeed(&settings, *speed);
    ::cfsetospeed(&settings, *speed);
    if (::tcsetattr(fd, TCSANOW, &settings) != 0) {
        return {Outcome::failure(u"cannot set up the port: " + systemReason(errno)), nullptr};
    }
    // What the board said before is no answer to what is sent now.
    ::tcflush(fd, TCIFLUSH);
    return {Outcome::success(), std::move(line)};
}

bool isTerminal(std::FILE* stream) {
    return ::isatty(::fileno(stream)) == 1;
}

} // namespace dz::platform
