#include "cli/cli_options.hpp"

#include "cli/help_text.hpp"
#include "version.hpp"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <charconv>
#include <memory>

namespace dz {

namespace {

// The GNU form: name and version, then the copyright and the licence.
constexpr const char* versionText = "derirazazevu-cli " DZ_VERSION "\n" DZ_COPYRIGHT "\n"
                                    "License MIT: <https://opensource.org/licenses/MIT>.\n"
                                    "This is free software: you are free to change and "
                                    "redistribute it.\n"
                                    "There is NO WARRANTY, to the extent permitted by law.";

constexpr const char* usage = "Usage: derirazazevu-cli [OPTION]... MODE INPUT\n"
                              "  or:  derirazazevu-cli send PROGRAM --port=DEVICE [OPTION]...\n"
                              "  or:  derirazazevu-cli --help | --version";

constexpr const char* description =
    "Convert the code section of a MIPS32 ELF file, compiled from C, into BASIC CSUB or "
    "CFUNCTION blocks whose calls run wherever the interpreter puts them; or send a BASIC "
    "program to the interpreter.\n"
    "\n"
    "Modes:\n"
    "  join    a block for every global function but main\n"
    "  merge   one block for the whole code section, entered at main\n"
    "  send    put the BASIC program PROGRAM into the interpreter on --port\n"
    "\n"
    "INPUT is the ELF32 little-endian MIPS file, or \"-\" for standard input. After \"--\" "
    "every argument is MODE or INPUT, even one that begins with \"-\".";

constexpr const char* footer =
    "Warnings go to standard error, one line each, and never into the document: code that "
    "cannot run where the interpreter puts the block (absolute jumps, calls that a BAL cannot "
    "reach, switch jump tables, addresses of code or data), floating-point instructions, data "
    "that is left out, names the interpreter rejects.\n"
    "\n"
    "Exit status:\n"
    "  0  success\n"
    "  1  a file, standard output or the serial port failed\n"
    "  2  a usage error\n"
    "  3  --strict or --check found warnings; nothing was written\n"
    "\n"
    "Full documentation: man derirazazevu-cli, and the README in the documentation folder "
    "(/usr/share/doc/derirazazevu on Debian).";

// The serial options as given, before they are checked against the mode.
struct SendArguments {
    std::optional<std::string> port;   // send: the device
    std::optional<std::string> device; // join, merge: --send
    std::optional<std::string> baud;
    bool xmodem = false;
    bool autosave = false;
    std::optional<std::string> receiveCommand;
    std::optional<std::string> timeout;
    std::optional<std::string> lineLength;
    bool force = false;
};

// A whole number from 1 to `most`, or nothing.
template <typename Number>
std::optional<Number> countIn(const std::optional<std::string>& text, Number most) {
    Number value = 0;
    auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    if (error != std::errc() || end != text->data() + text->size() || value == 0 || value > most) {
        return std::nullopt;
    }
    return value;
}

void describeSending(CLI::App& app, SendArguments& send) {
    const std::string sending = "Sending";
    app.add_option("--send", send.device,
                   "after a successful run, send what was written (-o FILE or --into PROGRAM) "
                   "to the interpreter on the serial port DEVICE; with --watch after each run")
        ->option_text("DEVICE")
        ->group(sending);
    app.add_option("--port", send.port,
                   "send: the interpreter's serial port, such as /dev/ttyACM0 or COM3")
        ->option_text("DEVICE")
        ->group(sending);
    app.add_option("--baud", send.baud, "the port's speed in bits a second (default: 115200)")
        ->option_text("N")
        ->group(sending);
    app.add_flag("--xmodem", send.xmodem, "send by XMODEM, after the interpreter's receive command")
        ->group(sending);
    app.add_flag("--autosave", send.autosave,
                 "send by typing the program after AUTOSAVE, each line after the echo of the "
                 "one before (the default)")
        ->group(sending);
    app.add_option("--receive-command", send.receiveCommand,
                   "the console command that starts the interpreter's XMODEM receiver "
                   "(default \"XMODEM RECEIVE\")")
        ->option_text("TEXT")
        ->group(sending);
    app.add_option("--timeout", send.timeout,
                   "how long to wait for each answer of the board (default 5; the saving after "
                   "AUTOSAVE waits twice as long)")
        ->option_text("SECONDS")
        ->group(sending);
    app.add_option("--line-length", send.lineLength,
                   "the longest line the interpreter's line editor takes (default 255); longer "
                   "ones are refused before sending")
        ->option_text("N")
        ->group(sending);
    app.add_flag("--force", send.force,
                 "send a program that holds what the interpreter may not take (long lines, "
                 "control characters, bytes above 0x7F)")
        ->group(sending);
}

void describe(CLI::App& app, CliOptions& options, std::string& mode, SendArguments& send) {
    // MODE and INPUT are told of in the description, not as options.
    app.add_option("MODE", mode)->group("");
    app.add_option("INPUT", options.input)->group("");
    const std::string output = "Where the document goes";
    const std::string warnings = "Warnings and messages";
    app.add_option("-o,--output", options.output,
                   "write the document to FILE (\".bas\" appended when its name holds no "
                   "\".\"); without it, or with \"-\", to standard output")
        ->option_text("FILE")
        ->group(output);
    app.add_option("--into", options.into,
                   "put the blocks into the existing BASIC program PROGRAM instead, each in "
                   "place of its block of the same name, the rest kept byte for byte; the "
                   "blocks it lacks are appended")
        ->option_text("PROGRAM")
        ->group(output);
    app.add_option("-n,--name", options.name,
                   "the name of the Merge block and of the date line (default: from FILE, "
                   "with --into from INPUT, else \"test\")")
        ->option_text("NAME")
        ->group(output);
    app.add_flag("--cfunction", options.cfunction,
                 "CFUNCTION ... END CFUNCTION blocks instead of CSUB ... END CSUB")
        ->group(output);
    app.add_flag("--strict", options.strict,
                 "write nothing when there are warnings, and exit with status 3")
        ->group(warnings);
    app.add_flag("--check", options.check,
                 "print the warnings only, writing nothing; exit with status 3 when there are "
                 "any")
        ->group(warnings);
    app.add_flag("--all-warnings", options.allWarnings,
                 "print every warning, not at most 10 of a kind")
        ->group(warnings);
    app.add_flag("-q,--quiet", options.quiet,
                 "print nothing but errors: no warnings (--strict still counts them) and no "
                 "line about what was written or sent")
        ->group(warnings);
    app.add_flag("-v,--verbose", options.verbose, "print the log lines to standard error")
        ->group(warnings);
    app.add_flag("--watch", options.watch,
                 "after the conversion, convert again whenever INPUT has changed, until "
                 "Ctrl-C (exit status 0); needs -o FILE or --into PROGRAM")
        ->group("Watching");
    describeSending(app, send);
    app.set_help_flag("-h,--help", "display this help and exit")->group("Other");
    app.set_version_flag("--version", versionText, "output version information and exit")
        ->group("Other");
}

const char* const flags[] = {"--cfunction",    "--verbose", "--quiet",  "--strict",   "--check",
                             "--all-warnings", "--watch",   "--xmodem", "--autosave", "--force"};

// A flag given a value ("--strict=0"), which CLI11 would take as the flag's
// setting; empty when there is none.
std::string flagWithValue(const std::vector<std::string>& options) {
    for (const std::string& argument : options) {
        for (std::string flag : flags) {
            if (argument.starts_with(flag + "=")) {
                return "option '" + flag + "' takes no value";
            }
        }
    }
    return {};
}

// CLI11 names the option that lacks its value before ": " in its text.
std::string missingArgument(const CLI::App& app, const std::string& text) {
    std::string name = text.substr(0, text.find(':'));
    for (const CLI::Option* option : app.get_options()) {
        if (option->nonpositional() && option->check_name(name)) {
            return "option '--" + option->get_lnames().front() + "' requires an argument";
        }
    }
    return text;
}

// Gives the arguments after "--" to MODE and INPUT when CLI11 left them
// empty; what still remains is CLI11's leftover, then these.
void takeOperands(const std::vector<std::string>& operands, std::string& mode, CliOptions& options,
                  std::vector<std::string>& leftover) {
    for (const std::string& operand : operands) {
        if (mode.empty()) {
            mode = operand;
        } else if (options.input.empty()) {
            options.input = operand;
        } else {
            leftover.push_back(operand);
        }
    }
}

// What is wrong with the destination options, or nothing.
std::string destinationProblem(const CliOptions& options) {
    if (options.into && options.output) {
        return "--into and -o exclude each other: the program is the destination";
    }
    if (options.into && (options.into->empty() || *options.into == "-")) {
        return "--into: PROGRAM must be a file";
    }
    if (options.output && options.output->empty()) {
        return "-o: FILE must be a file, or \"-\" for standard output";
    }
    if (options.watch && !options.into && options.output.value_or("-") == "-") {
        return "--watch needs -o FILE or --into PROGRAM";
    }
    if (options.watch && options.check) {
        return "--check writes nothing, so there is nothing to --watch";
    }
    if (options.watch && options.input == "-") {
        return "--watch needs an INPUT file, not standard input";
    }
    return {};
}

// What is wrong with the arguments, or nothing. Unknown options are named
// before a missing argument, which they may have been meant as.
std::string argumentProblem(const std::vector<std::string>& leftover, const std::string& mode,
                            const CliOptions& options) {
    for (const std::string& argument : leftover) {
        if (argument.size() > 1 && argument[0] == '-') {
            return "unrecognized option '" + argument + "'";
        }
    }
    if (!leftover.empty()) {
        return "extra operand '" + leftover.front() + "'";
    }
    if (mode.empty()) {
        return "missing mode: use join, merge or send";
    }
    if (mode != "join" && mode != "merge" && mode != "send") {
        return "unknown mode '" + mode + "': use join, merge or send";
    }
    if (options.input.empty()) {
        return mode == "send" ? "missing PROGRAM after 'send'"
                              : "missing INPUT: the ELF file, or \"-\" for standard input";
    }
    return destinationProblem(options);
}

// The options that only a conversion takes.
const char* const conversionOptions[] = {"--output",       "--into",   "--name",
                                         "--cfunction",    "--strict", "--check",
                                         "--all-warnings", "--watch",  "--send"};

// What is wrong with the serial options for the mode, or nothing; else they
// become the options' send settings.
std::string sendProblem(const CLI::App& app, bool sendOnly, const SendArguments& send,
                        CliOptions& options) {
    if (sendOnly) {
        for (const char* name : conversionOptions) {
            if (app.count(name) > 0) {
                return std::string(name) + " is not for send, which sends INPUT as it is";
            }
        }
        if (!send.port || send.port->empty()) {
            return "send needs --port DEVICE";
        }
        if (options.input == "-") {
            return "send needs a PROGRAM file, not standard input";
        }
    } else if (send.port) {
        return "--port is for send; join and merge send what they wrote with --send DEVICE";
    } else if (!send.device) {
        for (const char* name : {"--baud", "--xmodem", "--autosave", "--receive-command",
                                 "--timeout", "--line-length", "--force"}) {
            if (app.count(name) > 0) {
                return std::string(name) + " needs --send DEVICE (or the send mode)";
            }
        }
        return {};
    } else if (send.device->empty()) {
        return "--send: DEVICE must be a serial port";
    } else if (options.check) {
        return "--check writes nothing, so there is nothing to --send";
    } else if (!options.into && options.output.value_or("-") == "-") {
        return "--send needs -o FILE or --into PROGRAM";
    }
    if (send.xmodem && send.autosave) {
        return "--xmodem and --autosave exclude each other";
    }
    SendSettings settings;
    if (send.baud) {
        const std::string& text = *send.baud;
        auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), settings.baud);
        if (error != std::errc() || end != text.data() + text.size() || settings.baud == 0) {
            return "--baud: N must be a speed in bits a second, such as 115200";
        }
    }
    if (send.timeout) {
        std::optional<int> seconds = countIn(send.timeout, 3600);
        if (!seconds) {
            return "--timeout: SECONDS must be a whole number from 1 to 3600";
        }
        settings.timeoutSeconds = *seconds;
    }
    if (send.lineLength) {
        std::optional<std::size_t> length = countIn(send.lineLength, std::size_t{1} << 20);
        if (!length) {
            return "--line-length: N must be a number of characters, such as 255";
        }
        settings.lineLength = *length;
    }
    settings.force = send.force;
    settings.port = sendOnly ? *send.port : *send.device;
    settings.method = send.xmodem ? SendMethod::Xmodem : SendMethod::Autosave;
    settings.receiveCommand = send.receiveCommand.value_or(settings.receiveCommand);
    options.send = settings;
    options.sendOnly = sendOnly;
    return {};
}

} // namespace

ParsedArguments parseArguments(const std::vector<std::string>& arguments) {
    CLI::App app{description, "derirazazevu-cli"};
    app.footer(footer);
    app.formatter(gnuHelpFormatter(usage));
    CliOptions chosen;
    std::string mode;
    SendArguments send;
    describe(app, chosen, mode, send);
    app.allow_windows_style_options(false); // a path may begin with "/"
    app.allow_extras();
    auto end = std::find(arguments.begin() + (arguments.empty() ? 0 : 1), arguments.end(),
                         std::string("--"));
    std::vector<std::string> options(arguments.begin() + (arguments.empty() ? 0 : 1), end);
    std::vector<std::string> operands(end == arguments.end() ? end : end + 1, arguments.end());
    ParsedArguments parsed;
    parsed.usageError = flagWithValue(options);
    if (!parsed.usageError.empty()) {
        return parsed;
    }
    // CLI11 takes the arguments last first.
    std::vector<std::string> reversed(options.rbegin(), options.rend());
    try {
        app.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        parsed.help = app.help();
        return parsed;
    } catch (const CLI::CallForVersion&) {
        parsed.help = app.version() + "\n";
        return parsed;
    } catch (const CLI::ArgumentMismatch& error) {
        parsed.usageError = missingArgument(app, error.what());
        return parsed;
    } catch (const CLI::ParseError& error) {
        parsed.usageError = error.what();
        return parsed;
    }
    std::vector<std::string> leftover = app.remaining();
    takeOperands(operands, mode, chosen, leftover);
    parsed.usageError = argumentProblem(leftover, mode, chosen);
    if (parsed.usageError.empty()) {
        parsed.usageError = sendProblem(app, mode == "send", send, chosen);
    }
    if (parsed.usageError.empty()) {
        chosen.mode = mode == "join" ? ConversionMode::Join : ConversionMode::Merge;
        parsed.options = chosen;
    }
    return parsed;
}

} // namespace dz
