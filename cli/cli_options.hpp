#pragma once

#include "engine/base/conversion_mode.hpp"

#include <optional>
#include <string>
#include <vector>

namespace dz {

// How a program goes into the interpreter over its serial console.
enum class SendMethod { Autosave, Xmodem };

// The serial line to the interpreter and how the program goes over it.
struct SendSettings {
    std::string port;
    unsigned baud = 115200;
    SendMethod method = SendMethod::Autosave;
    std::string receiveCommand = "XMODEM RECEIVE";
    int timeoutSeconds = 5;       // each wait's silence; the saving waits twice as long
    std::size_t lineLength = 255; // the characters the interpreter's line editor takes
    bool force = false;           // send what the console may not take as it stands
};

struct CliOptions {
    ConversionMode mode = ConversionMode::Merge;
    bool sendOnly = false; // the send mode: INPUT is a BASIC program, sent as it is
    std::string input;
    std::optional<std::string> output;
    std::optional<std::string> into; // the BASIC program whose blocks the document replaces
    std::optional<std::string> name;
    bool cfunction = false;
    bool verbose = false;
    bool strict = false;              // warnings make the exit status 3 and keep the document back
    bool check = false;               // the warnings only: nothing written
    bool allWarnings = false;         // every warning, not at most 10 of a kind
    bool watch = false;               // convert again whenever the input changes
    bool quiet = false;               // no warnings printed; --strict still counts them
    std::optional<SendSettings> send; // what was written goes to the interpreter
};

struct ParsedArguments {
    std::optional<CliOptions> options; // nothing: the help, the version or a usage error
    std::string help;                  // the help or the version, for standard output
    std::string usageError;            // one line, without the program's name
};

// Parses the arguments (program name first). A lone "-" is an argument, "--"
// ends the options.
ParsedArguments parseArguments(const std::vector<std::string>& arguments);

} // namespace dz
