#include "platform/input_read.hpp"
#include "platform/input_source.hpp"
#include "platform/system_path.hpp"
#include "platform/win32/win32_file_handle.hpp"
#include "platform/win32/win32_text.hpp"

#include <windows.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

namespace dz::platform {

namespace {

constexpr DWORD largestTransfer = 1 << 24;

// Appends `size` more bytes (fewer at the end of the input); the error of a
// failed read, or 0. A pipe whose writer is gone has ended.
DWORD appendBytes(HANDLE file, std::vector<std::uint8_t>& bytes, std::size_t size) {
    std::size_t done = bytes.size();
    bytes.resize(done + size);
    DWORD error = 0;
    while (done < bytes.size()) {
        DWORD wanted =
            static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, largestTransfer));
        DWORD got = 0;
        if (!ReadFile(file, bytes.data() + done, wanted, &got, nullptr)) {
            error = GetLastError();
            if (error == ERROR_BROKEN_PIPE) {
                error = 0;
            }
            break;
        }
        if (got == 0) {
            break;
        }
        done += got;
    }
    bytes.resize(done);
    return error;
}

struct OpenedState {
    LARGE_INTEGER size{};
    LARGE_INTEGER written{};
    LARGE_INTEGER changed{};
    bool operator==(const OpenedState& other) const {
        return size.QuadPart == other.size.QuadPart && written.QuadPart == other.written.QuadPart &&
               changed.QuadPart == other.changed.QuadPart;
    }
};

std::optional<OpenedState> openedState(HANDLE file) {
    OpenedState state;
    FILE_BASIC_INFO times{};
    if (!GetFileSizeEx(file, &state.size) ||
        !GetFileInformationByHandleEx(file, FileBasicInfo, &times, sizeof times)) {
        return std::nullopt;
    }
    state.written = times.LastWriteTime;
    state.changed = times.ChangeTime;
    return state;
}

// The check of a disk file against its state when it was opened: a write in
// place changes its time of the last write, a cut its size.
std::function<bool()> stillAsOpened(std::shared_ptr<FileHandle> file) {
    std::optional<OpenedState> opened = openedState(file->get());
    if (!opened) {
        return {};
    }
    return [file = std::move(file), opened] { return openedState(file->get()) == opened; };
}

// A disk file or a pipe.
class HandleSource final : public InputSource {
  public:
    HandleSource(HANDLE file, std::uint64_t reported) : file_(file), reported_(reported) {}

    std::uint64_t reportedSize() const override { return reported_; }

    Outcome append(std::vector<std::uint8_t>& bytes, std::size_t size) override {
        DWORD error = appendBytes(file_, bytes, size);
        return error == 0 ? Outcome::success() : Outcome::failure(systemReason(error));
    }

  private:
    HANDLE file_;
    std::uint64_t reported_;
};

InputBytes readFrom(HANDLE file, const FirstBytesCheck& check) {
    DWORD type = GetFileType(file);
    if (type != FILE_TYPE_DISK && type != FILE_TYPE_PIPE) {
        return failedInput(u"not a regular file or a pipe");
    }
    LARGE_INTEGER size{};
    if (type == FILE_TYPE_DISK && !GetFileSizeEx(file, &size)) {
        return failedInput(systemReason(GetLastError()));
    }
    HandleSource source(file, static_cast<std::uint64_t>(size.QuadPart));
    return readAll(source, check);
}

} // namespace

// Always read: Windows inputs are never mapped, so a file cut short by
// another program while it is read gives no signal to guard against.
InputBytes readInput(const SystemPath& path, const FirstBytesCheck& check, InputHolding,
                     std::string_view) {
    // Kept open while the input's check may be asked.
    auto file = std::make_shared<FileHandle>(CreateFileW(
        wideChars(path), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file->valid()) {
        DWORD error = GetLastError();
        // Windows refuses to open a folder as a file with "Access denied".
        DWORD attributes = GetFileAttributesW(wideChars(path));
        if (error == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES &&
            (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            return failedInput(u"a folder, not a file");
        }
        return failedInput(systemReason(error));
    }
    InputBytes input = readFrom(file->get(), check);
    if (input.outcome.ok() && GetFileType(file->get()) == FILE_TYPE_DISK) {
        input.unchanged = stillAsOpened(std::move(file));
    }
    return input;
}

InputBytes readStandardInput(const FirstBytesCheck& check, std::string_view) {
    return readFrom(GetStdHandle(STD_INPUT_HANDLE), check);
}

// Windows takes large pages only from a process given the right to lock
// memory: the room stays as it is.
void preferLargePages(std::uint8_t*, std::size_t) {}

InputBytes readWholeFile(const Text& path) {
    return readInput(path, {});
}

} // namespace dz::platform
