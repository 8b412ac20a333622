/*
 * Judges a program's bytes before they are sent. An ELF header or a NUL byte ends the check at
 * once with notText set; otherwise a leading byte order mark is cut off and the rest is scanned
 * line by line. The scan fills one Found record for each kind of trouble, and the messages are
 * built from these only after the last line, because the counts of other lines are not final
 * before.
 */
#include "engine/send/program_check.hpp"

#include "engine/send/autosave_dialogue.hpp"

#include <algorithm>
#include <array>

namespace dz {

namespace {

constexpr std::array<std::uint8_t, 3> utf8Mark = {0xEF, 0xBB, 0xBF};
constexpr std::array<std::uint8_t, 4> elfMagic = {0x7F, 'E', 'L', 'F'};

Text byteText(std::uint8_t byte) {
    constexpr char16_t digits[] = u"0123456789ABCDEF";
    return Text(u"0x") + digits[byte >> 4] + digits[byte & 0xF];
}

// How the console knows the byte: a key it acts on, not a character.
Text keyName(std::uint8_t byte) {
    if (byte == 0x7F) {
        return u"DEL (0x7F)";
    }
    // Adding '@' (0x40) turns a control code into its key's letter: 0x03 gives "Ctrl-C (0x03)".
    // This works only below 0x20, so DEL is named separately above.
    return Text(u"Ctrl-") + static_cast<char16_t>(byte + '@') + u" (" + byteText(byte) + u")";
}

// The first line with the trouble, and how many others have it.
struct Found {
    std::size_t line = 0; // 1-based; 0: none
    std::size_t column = 0;
    std::size_t length = 0;
    std::uint8_t byte = 0;
    std::size_t others = 0;

    // True only for the first line noted, which tells the caller to fill in the column, length or
    // byte. Later calls just count, so a line must be noted at most once.
    bool note(std::size_t lineNumber) {
        if (line != 0) {
            ++others;
            return false;
        }
        line = lineNumber;
        return true;
    }
};

Text andOthers(const Found& found) {
    if (found.others == 0) {
        return {};
    }
    return u" (and " + decimalText(found.others) +
           (found.others == 1 ? u" other line)" : u" other lines)");
}

Text where(const Found& found) {
    return u"line " + decimalText(found.line) + u", column " + decimalText(found.column);
}

} // namespace

ProgramCheck checkProgram(std::span<const std::uint8_t> program, std::size_t longestLine) {
    ProgramCheck check;
    if (program.size() >= elfMagic.size() &&
        std::equal(elfMagic.begin(), elfMagic.end(), program.begin())) {
        check.notText = u"not BASIC text but an ELF file: send the program that join or merge "
                        u"made of it";
        return check;
    }
    // Tested after the ELF magic, since ELF files hold NUL bytes too and would otherwise get this
    // less helpful message. The offset counts from 0.
    if (auto nul = std::find(program.begin(), program.end(), 0); nul != program.end()) {
        check.notText = u"not BASIC text: it holds a NUL byte at offset " +
                        decimalText(static_cast<std::size_t>(nul - program.begin()));
        return check;
    }
    if (program.size() >= utf8Mark.size() &&
        std::equal(utf8Mark.begin(), utf8Mark.end(), program.begin())) {
        check.byteOrderMark = utf8Mark.size();
    }
    Found tooLong;
    Found control;
    Found high;
    std::vector<std::string> lines = programLines(program.subspan(check.byteOrderMark));
    for (std::size_t index = 0; index < lines.size(); ++index) {
        const std::string& line = lines[index];
        if (line.size() > longestLine && tooLong.note(index + 1)) {
            tooLong.length = line.size();
        }
        // Reset for each line, so that a line with five control characters adds one to the count,
        // not five.
        bool seenControl = false;
        bool seenHigh = false;
        for (std::size_t at = 0; at < line.size(); ++at) {
            // Where char is signed, 0xE9 would be negative and pass for a control character
            // without this cast.
            auto byte = static_cast<std::uint8_t>(line[at]);
            if ((byte < ' ' && byte != '\t') || byte == 0x7F) {
                if (!seenControl && control.note(index + 1)) {
                    control.column = at + 1;
                    control.byte = byte;
                }
                seenControl = true;
            } else if (byte > 0x7F) {
                if (!seenHigh && high.note(index + 1)) {
                    high.column = at + 1;
                    high.byte = byte;
                }
                seenHigh = true;
            }
        }
    }
    if (tooLong.line != 0) {
        check.problems.push_back(u"line " + decimalText(tooLong.line) + u" has " +
                                 decimalText(tooLong.length) + u" characters" + andOthers(tooLong) +
                                 u"; the interpreter's line editor takes " +
                                 decimalText(longestLine) + u" (--line-length N)");
    }
    if (control.line != 0) {
        check.problems.push_back(where(control) + u" holds " + keyName(control.byte) +
                                 andOthers(control) +
                                 u", which the console takes as a key, not as text");
    }
    if (high.line != 0) {
        check.problems.push_back(where(high) + u" holds the byte " + byteText(high.byte) +
                                 andOthers(high) +
                                 u", above 0x7F, which the console may not take as it stands");
    }
    return check;
}

} // namespace dz
