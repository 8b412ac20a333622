#include "platform/temporary_file.hpp"

#include "platform/file_stamp.hpp"
#include "platform/interrupt_cleanup.hpp"
#include "platform/replacement_file.hpp"
#include "platform/win32/win32_device_names.hpp"
#include "platform/win32/win32_file_handle.hpp"
#include "platform/win32/win32_text.hpp"

#include <windows.h>

#include <algorithm>
#include <optional>

namespace dz::platform {

namespace {

constexpr DWORD largestTransfer = 1 << 24;
constexpr int temporaryNameAttempts = 100;

// The destination's folder with its separator ("C:\out\" of "C:\out\a.bas"),
// "C:" for a drive-relative name, empty for a bare file name.
Text folderPrefix(const Text& path) {
    std::size_t separator = path.find_last_of(u"\\/");
    if (separator != Text::npos) {
        return path.substr(0, separator + 1);
    }
    return path.size() >= 2 && path[1] == u':' ? path.substr(0, 2) : Text{};
}

// Marks the open file for deletion when its last handle closes, or clears
// the mark; false where the file system refuses.
bool markForDeletion(HANDLE file, bool marked) {
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = marked ? TRUE : FALSE;
    return SetFileInformationByHandle(file, FileDispositionInfo, &disposition,
                                      sizeof disposition) != 0;
}

// A new file beside the destination, and its name; its name never clashes
// with an existing file because CREATE_NEW refuses those and the next name is
// tried. FILE_SHARE_DELETE lets a console control event remove it while it is
// open. It is marked for deletion while it is written, so that a process
// ended without a word (TerminateProcess, the Task Manager) leaves nothing
// behind. The error of the last try when none is made.
struct CreatedFile {
    HANDLE handle = INVALID_HANDLE_VALUE;
    Text name;
    DWORD error = 0;
};

CreatedFile createTemporary(const Text& destination) {
    Text stem = folderPrefix(destination) + u".derirazazevu-" + hexNumber(GetCurrentProcessId());
    CreatedFile created;
    for (int attempt = 0; attempt < temporaryNameAttempts; ++attempt) {
        Text name = stem + u"-" + hexNumber(static_cast<unsigned long>(attempt)) + u".tmp";
        HANDLE handle = CreateFileW(wideChars(name), GENERIC_WRITE | DELETE, FILE_SHARE_DELETE,
                                    nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            markForDeletion(handle, true); // a refusal leaves it to the handlers
            return {handle, std::move(name)};
        }
        created.error = GetLastError();
        if (created.error != ERROR_FILE_EXISTS && created.error != ERROR_ALREADY_EXISTS) {
            break;
        }
    }
    return created;
}

// The error of a failed write, 0 once every byte is written.
DWORD writeAll(HANDLE file, std::string_view bytes) {
    while (!bytes.empty()) {
        DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), largestTransfer));
        DWORD written = 0;
        if (!WriteFile(file, bytes.data(), wanted, &written, nullptr)) {
            return GetLastError();
        }
        if (written == 0) {
            return ERROR_WRITE_FAULT;
        }
        bytes.remove_prefix(written);
    }
    return 0;
}

// Whether the destination can be replaced, else why not. A read-only file is
// refused: replacing it would drop the attribute its owner set.
Outcome replaceable(const Text& path) {
    DWORD attributes = GetFileAttributesW(wideChars(path));
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return Outcome::success();
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return systemFailure(ERROR_ACCESS_DENIED);
    }
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        return Outcome::failure(u"the file is read-only");
    }
    return Outcome::success();
}

// The file a symbolic link ends at, asked of the system for every existing
// destination (Wine shows Unix links as plain files); the path itself when it
// leads nowhere.
Text followLinks(const Text& path) {
    if (GetFileAttributesW(wideChars(path)) == INVALID_FILE_ATTRIBUTES) {
        return path;
    }
    FileHandle target(CreateFileW(wideChars(path), 0,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!target.valid()) {
        return path;
    }
    DWORD length = GetFinalPathNameByHandleW(target.get(), nullptr, 0, FILE_NAME_NORMALIZED);
    Text resolved(length, u'\0');
    auto buffer = reinterpret_cast<wchar_t*>(resolved.data());
    DWORD made = GetFinalPathNameByHandleW(target.get(), buffer, length, FILE_NAME_NORMALIZED);
    if (length == 0 || made == 0 || made >= length) {
        return path;
    }
    resolved.resize(made);
    return resolved;
}

// Another program that has the destination open for a moment (another run
// looking at it while it waits its turn, a search indexer, a virus scanner)
// makes the rename fail with a denial: it is tried again for a little while.
DWORD moveIntoPlace(const Text& temporary, const Text& target) {
    constexpr int attempts = 200;
    for (int attempt = 1;; ++attempt) {
        if (MoveFileExW(wideChars(temporary), wideChars(target),
                        MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            return 0;
        }
        DWORD error = GetLastError();
        if ((error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) ||
            attempt == attempts) {
            return error;
        }
        Sleep(10);
    }
}

} // namespace

struct TemporaryFile::State {
    Text target;
    Text temporary;
    FileHandle file{INVALID_HANDLE_VALUE};
    InterruptCleanup cleanup;
    bool committed = false;
    bool settled = false;              // on the disk, waiting to be placed
    std::optional<FileStamp> expected; // the destination as it must still be

    ~State() {
        file.close();
        if (!committed && !temporary.empty()) {
            DeleteFileW(wideChars(temporary));
        }
    }

    DWORD settle() {
        if (!settled && !FlushFileBuffers(file.get())) {
            return GetLastError();
        }
        settled = true;
        return 0;
    }

    Outcome place() {
        if (DWORD failed = settle()) {
            return systemOutcome(failed);
        }
        if (expected && stampOf(target) != *expected) {
            return Outcome::failure(Text(destinationChanged));
        }
        if (!markForDeletion(file.get(), false)) {
            return systemOutcome(GetLastError());
        }
        if (!file.close()) {
            return systemOutcome(GetLastError());
        }
        if (DWORD failed = moveIntoPlace(temporary, target)) {
            return systemOutcome(failed);
        }
        committed = true;
        cleanup.remove();
        return Outcome::success();
    }
};

const bool ReplacementFile::canStartWriteOut = false;

TemporaryFile::TemporaryFile() : state_(std::make_unique<State>()) {}
TemporaryFile::~TemporaryFile() = default;

Outcome TemporaryFile::open(const SystemPath& destination) {
    State& state = *state_;
    // Refused before the links are followed, which opens the path: no device
    // is opened.
    if (namesADevice(destination)) {
        return Outcome::failure(u"not a regular file");
    }
    state.target = followLinks(destination);
    if (Outcome replacing = replaceable(state.target); !replacing.ok()) {
        return replacing;
    }
    CreatedFile created = createTemporary(state.target);
    if (created.handle == INVALID_HANDLE_VALUE) {
        return systemFailure(created.error);
    }
    state.file.reset(created.handle);
    state.temporary = std::move(created.name);
    state.cleanup.add(state.temporary);
    return Outcome::success();
}

bool TemporaryFile::isOpen() const {
    return state_->file.valid();
}

void TemporaryFile::expect(const FileStamp& stamp) {
    state_->expected = stamp;
}

// NTFS grows the file as it is written without the cost per page that it
// saves elsewhere, so no room is taken ahead.
void TemporaryFile::reserve(std::uint64_t) {}

// Windows has no call that starts a file's write to the disk without waiting
// for all of it: the flush at the end does it all.
void TemporaryFile::startWriteOut() {}

Outcome TemporaryFile::write(std::string_view bytes) {
    return systemOutcome(writeAll(state_->file.get(), bytes));
}

Outcome TemporaryFile::settle() {
    return systemOutcome(state_->settle());
}

Outcome TemporaryFile::place() {
    return state_->place();
}

} // namespace dz::platform
