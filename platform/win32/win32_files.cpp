#include "files.hpp"
#include "win32_file_handle.hpp"
#include "win32_text.hpp"

#include <windows.h>

#include <algorithm>

namespace dz::platform {

namespace {

constexpr std::size_t chunkCharacters = 1 << 16;
constexpr DWORD largestTransfer = 1 << 24;
constexpr int temporaryNameAttempts = 100;

WriteOutcome failed(DWORD error) {
    return {false, systemReason(error)};
}

bool isFolder(const Text& path) {
    DWORD attributes = GetFileAttributesW(wideChars(path));
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// The destination's folder with its separator ("C:\out\" of "C:\out\a.bas"),
// "C:" for a drive-relative name, empty for a bare file name.
Text folderPrefix(const Text& path) {
    std::size_t separator = path.find_last_of(u"\\/");
    if (separator != Text::npos) {
        return path.substr(0, separator + 1);
    }
    return path.size() >= 2 && path[1] == u':' ? path.substr(0, 2) : Text{};
}

Text hexNumber(unsigned long number) {
    static constexpr char16_t digits[] = u"0123456789abcdef";
    Text text;
    do {
        text.insert(text.begin(), digits[number & 0xF]);
        number >>= 4;
    } while (number != 0);
    return text;
}

// Creates a new file beside the destination; its name never clashes with an
// existing file because CREATE_NEW refuses those and the next name is tried.
HANDLE createTemporary(const Text& destination, Text& temporary, DWORD& error) {
    Text stem = folderPrefix(destination) + u".derirazazevu-" + hexNumber(GetCurrentProcessId());
    for (int attempt = 0; attempt < temporaryNameAttempts; ++attempt) {
        temporary = stem + u"-" + hexNumber(static_cast<unsigned long>(attempt)) + u".tmp";
        HANDLE handle = CreateFileW(wideChars(temporary), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            return handle;
        }
        error = GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
            return INVALID_HANDLE_VALUE;
        }
    }
    return INVALID_HANDLE_VALUE;
}

// The error of a failed write, 0 once every byte is written.
DWORD writeAll(HANDLE file, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        DWORD wanted =
            static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, largestTransfer));
        DWORD written = 0;
        if (!WriteFile(file, bytes.data() + done, wanted, &written, nullptr)) {
            return GetLastError();
        }
        if (written == 0) {
            return ERROR_WRITE_FAULT;
        }
        done += written;
    }
    return 0;
}

// Writes, flushes and closes the temporary file; the error of the first step
// that fails is kept.
DWORD fillTemporary(FileHandle& file, TextView document) {
    DWORD error = 0;
    forEachChunk(document, chunkCharacters, [&](TextView chunk) {
        if (error == 0) {
            error = writeAll(file.get(), fileBytes(chunk));
        }
    });
    if (error == 0 && !FlushFileBuffers(file.get())) {
        error = GetLastError();
    }
    if (!file.close() && error == 0) {
        error = GetLastError();
    }
    return error;
}

} // namespace

InputBytes readWholeFile(const Text& path) {
    InputBytes input;
    FileHandle file(CreateFileW(wideChars(path), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    LARGE_INTEGER size{};
    if (!file.valid() || !GetFileSizeEx(file.get(), &size)) {
        input.failure = systemReason(GetLastError());
        return input;
    }
    input.bytes.resize(static_cast<std::size_t>(size.QuadPart));
    std::size_t done = 0;
    while (done < input.bytes.size()) {
        DWORD wanted =
            static_cast<DWORD>(std::min<std::size_t>(input.bytes.size() - done, largestTransfer));
        DWORD got = 0;
        if (!ReadFile(file.get(), input.bytes.data() + done, wanted, &got, nullptr)) {
            input.bytes.clear();
            input.failure = systemReason(GetLastError());
            return input;
        }
        if (got == 0) {
            break; // the file shrank while it was read
        }
        done += got;
    }
    input.bytes.resize(done);
    input.opened = true;
    return input;
}

WriteOutcome replaceFile(const Text& path, TextView document) {
    if (isFolder(path)) {
        return failed(ERROR_ACCESS_DENIED);
    }
    Text temporary;
    DWORD error = 0;
    FileHandle file(createTemporary(path, temporary, error));
    if (!file.valid()) {
        return failed(error);
    }
    error = fillTemporary(file, document);
    if (error == 0 && !MoveFileExW(wideChars(temporary), wideChars(path),
                                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        error = GetLastError();
    }
    if (error != 0) {
        DeleteFileW(wideChars(temporary));
        return failed(error);
    }
    return {true, {}};
}

} // namespace dz::platform
