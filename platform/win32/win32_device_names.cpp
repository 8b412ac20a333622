#include "platform/win32/win32_device_names.hpp"

#include <algorithm>
#include <array>

namespace dz::platform {

namespace {

bool isSeparator(char16_t c) {
    return c == u'\\' || c == u'/';
}

char16_t upper(char16_t c) {
    return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c;
}

bool startsWithWord(TextView text, TextView word) {
    return text.size() >= word.size() &&
           std::equal(word.begin(), word.end(), text.begin(),
                      [](char16_t w, char16_t t) { return w == upper(t); });
}

bool isAsciiLetter(char16_t c) {
    return upper(c) >= u'A' && upper(c) <= u'Z';
}

// \\.\ or \\?\ and what follows, unless that is a drive's or a share's path
// (\\?\C:\..., \\?\UNC\server\...), which leads to a file as any path does.
bool inDeviceNamespace(TextView path) {
    if (path.size() < 4 || !isSeparator(path[0]) || !isSeparator(path[1]) ||
        (path[2] != u'.' && path[2] != u'?') || !isSeparator(path[3])) {
        return false;
    }
    TextView rest = path.substr(4);
    bool drive =
        rest.size() >= 3 && isAsciiLetter(rest[0]) && rest[1] == u':' && isSeparator(rest[2]);
    bool share = rest.size() >= 4 && startsWithWord(rest, u"UNC") && isSeparator(rest[3]);
    return !drive && !share;
}

// The name Windows looks at: the last part of the path, without a drive
// ("C:NUL"), cut at its first "." or ":", spaces before that dropped.
TextView deviceStem(TextView path) {
    std::size_t separator = path.find_last_of(u"\\/");
    TextView name = separator == TextView::npos ? path : path.substr(separator + 1);
    if (separator == TextView::npos && name.size() >= 2 && isAsciiLetter(name[0]) &&
        name[1] == u':') {
        name.remove_prefix(2);
    }
    name = name.substr(0, name.find_first_of(u".:"));
    while (!name.empty() && name.back() == u' ') {
        name.remove_suffix(1);
    }
    return name;
}

bool isPortNumber(char16_t c) {
    return (c >= u'0' && c <= u'9') || c == u'\u00B9' || c == u'\u00B2' || c == u'\u00B3';
}

} // namespace

bool namesADevice(TextView path) {
    if (inDeviceNamespace(path)) {
        return true;
    }
    TextView stem = deviceStem(path);
    static constexpr std::array<TextView, 6> devices{u"CON", u"PRN",    u"AUX",
                                                     u"NUL", u"CONIN$", u"CONOUT$"};
    auto isDevice = [&](TextView device) {
        return stem.size() == device.size() && startsWithWord(stem, device);
    };
    if (std::any_of(devices.begin(), devices.end(), isDevice)) {
        return true;
    }
    return stem.size() == 4 && (startsWithWord(stem, u"COM") || startsWithWord(stem, u"LPT")) &&
           isPortNumber(stem[3]);
}

} // namespace dz::platform
