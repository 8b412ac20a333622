#include "tests/shell/window_harness.hpp"

#include "platform/win32/win32_text.hpp"

#include <richedit.h>
#include <shlobj.h>

#include <algorithm>

namespace dz::shell::testing {

namespace {

Text pop(std::deque<Text>& answers) {
    if (answers.empty()) {
        return {};
    }
    Text answer = std::move(answers.front());
    answers.pop_front();
    return answer;
}

} // namespace

// Like a modal dialog, each answer takes the focus away from the window.
ShellDialogs ScriptedDialogs::dialogs() {
    return {
        [this](const platform::FileDialogRequest& request) {
            SetFocus(nullptr);
            openRequests.push_back(request);
            return pop(openAnswers);
        },
        [this](const platform::FileDialogRequest& request) {
            SetFocus(nullptr);
            saveRequests.push_back(request);
            return pop(saveAnswers);
        },
        [this](TextView text, TextView title) {
            SetFocus(nullptr);
            messages.emplace_back(text, title);
        },
    };
}

HGLOBAL droppedFiles(const std::vector<Text>& paths) {
    std::size_t characters = 1; // the list ends with an empty path
    for (const Text& path : paths) {
        characters += path.size() + 1;
    }
    HGLOBAL memory = GlobalAlloc(GHND, sizeof(DROPFILES) + characters * sizeof(wchar_t));
    auto* header = static_cast<DROPFILES*>(GlobalLock(memory));
    header->pFiles = sizeof(DROPFILES);
    header->fWide = TRUE;
    auto* names = reinterpret_cast<char16_t*>(header + 1);
    for (const Text& path : paths) {
        names = std::copy(path.begin(), path.end(), names) + 1;
    }
    GlobalUnlock(memory);
    return memory;
}

void pumpMessages(const MainWindow& window) {
    PostMessageW(window.hwnd(), WM_CLOSE, 0, 0);
    runMessageLoop(window);
}

Text fixturePath(const char* name) {
    Text path = fromUtf8(DZ_FIXTURES) + u"/" + fromUtf8(name);
    std::replace(path.begin(), path.end(), u'/', u'\\');
    return path;
}

Text controlText(HWND richEdit) {
    GETTEXTLENGTHEX lengthRequest{GTL_NUMCHARS, 1200};
    auto length =
        SendMessageW(richEdit, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&lengthRequest), 0);
    std::vector<wchar_t> buffer(static_cast<std::size_t>(length) + 1);
    GETTEXTEX request{};
    request.cb = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
    request.flags = GT_DEFAULT;
    request.codepage = 1200;
    SendMessageW(richEdit, EM_GETTEXTEX, reinterpret_cast<WPARAM>(&request),
                 reinterpret_cast<LPARAM>(buffer.data()));
    Text text = platform::fromWide(buffer.data());
    for (char16_t& c : text) {
        if (c == u'\r') {
            c = u'\n';
        }
    }
    return text;
}

std::vector<Text> logLines(HWND richEdit) {
    Text text = controlText(richEdit);
    std::vector<Text> lines;
    if (text.empty()) {
        return lines;
    }
    std::size_t start = 0;
    for (std::size_t end; (end = text.find(u'\n', start)) != Text::npos; start = end + 1) {
        lines.push_back(text.substr(start, end - start));
    }
    lines.push_back(text.substr(start));
    return lines;
}

Text clipboardText() {
    Text text;
    if (!OpenClipboard(nullptr)) {
        return text;
    }
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (auto* chars = static_cast<const wchar_t*>(GlobalLock(data))) {
            text = platform::fromWide(chars);
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

void putClipboardMarker(TextView marker) {
    shell::putClipboardText(nullptr, marker);
}

std::vector<Text> documentLines(TextView document) {
    std::vector<Text> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = document.find(u"\r\n", start)) != TextView::npos;
         start = end + 2) {
        lines.emplace_back(document.substr(start, end - start));
    }
    if (start < document.size()) {
        lines.emplace_back(document.substr(start));
    }
    return lines;
}

void click(HWND control) {
    SendMessageW(control, BM_CLICK, 0, 0);
}

namespace {

LONG lineTop(HWND richEdit, LRESULT line) {
    POINTL point{};
    SendMessageW(richEdit, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&point),
                 SendMessageW(richEdit, EM_LINEINDEX, line, 0));
    return point.y;
}

} // namespace

bool showsLastLine(HWND richEdit) {
    RECT rect{};
    SendMessageW(richEdit, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&rect));
    LRESULT last = SendMessageW(richEdit, EM_GETLINECOUNT, 0, 0) - 1;
    LONG top = lineTop(richEdit, last);
    LONG height = last > 0 ? top - lineTop(richEdit, last - 1) : 0;
    return top >= rect.top && top + height <= rect.bottom;
}

} // namespace dz::shell::testing
