#include "files.hpp"

#include "wide_text.hpp"

#include <windows.h>

namespace dz::platform {

namespace {

Text systemMessage(DWORD code) {
    wchar_t* buffer = nullptr;
    DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    Text message = length == 0 ? u"error " + widenLatin1(std::to_string(code)) : fromWide(buffer);
    LocalFree(buffer);
    while (!message.empty() && (message.back() == u'\n' || message.back() == u'\r' ||
                                message.back() == u' ' || message.back() == u'.')) {
        message.pop_back();
    }
    return message;
}

bool writeAll(HANDLE file, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1 << 20));
        DWORD written = 0;
        if (!WriteFile(file, bytes.data() + done, chunk, &written, nullptr) || written == 0) {
            return false;
        }
        done += written;
    }
    return true;
}

} // namespace

InputBytes readWholeFile(const Text& path) {
    InputBytes input;
    HANDLE file = CreateFileW(wide(path), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        input.failure = systemMessage(GetLastError());
        return input;
    }
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file, &size) || size.QuadPart > 0x7FFFFFFF) {
        input.failure = u"the file is too large or its size is unknown";
        CloseHandle(file);
        return input;
    }
    input.bytes.resize(static_cast<std::size_t>(size.QuadPart));
    DWORD read = 0;
    if (!input.bytes.empty() && !ReadFile(file, input.bytes.data(),
                                          static_cast<DWORD>(input.bytes.size()), &read, nullptr)) {
        input.failure = systemMessage(GetLastError());
        input.bytes.clear();
        CloseHandle(file);
        return input;
    }
    input.bytes.resize(read);
    input.opened = true;
    CloseHandle(file);
    return input;
}

WriteOutcome replaceFile(const Text& path, TextView document) {
    WriteOutcome outcome;
    Text temporary = path + u".part";
    HANDLE file = CreateFileW(wide(temporary), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        outcome.failure = systemMessage(GetLastError());
        return outcome;
    }
    bool written = writeAll(file, fileBytes(document));
    DWORD error = GetLastError();
    CloseHandle(file);
    if (!written || !MoveFileExW(wide(temporary), wide(path), MOVEFILE_REPLACE_EXISTING)) {
        outcome.failure = systemMessage(written ? GetLastError() : error);
        DeleteFileW(wide(temporary));
        return outcome;
    }
    outcome.written = true;
    return outcome;
}

std::string fileBytes(TextView text) {
    std::string bytes;
    forEachChunk(text, 1 << 16, [&](TextView chunk) {
        int wideLength = static_cast<int>(chunk.size());
        auto* source = reinterpret_cast<const wchar_t*>(chunk.data());
        int length =
            WideCharToMultiByte(CP_ACP, 0, source, wideLength, nullptr, 0, nullptr, nullptr);
        std::size_t start = bytes.size();
        bytes.resize(start + static_cast<std::size_t>(length));
        WideCharToMultiByte(CP_ACP, 0, source, wideLength, bytes.data() + start, length, nullptr,
                            nullptr);
    });
    return bytes;
}

} // namespace dz::platform
