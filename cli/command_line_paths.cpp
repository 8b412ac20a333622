#include "cli/command_line_paths.hpp"

#include "platform/file_identity.hpp"

namespace dz {

namespace {

const std::string standardStream = "-";

// The rule of nameDestination on the argument's bytes: ".bas" is appended
// when the file part holds no ".". A folder, a FIFO or a device keeps its
// name, so that it is refused as what it is rather than given a file beside
// it ("/dev/null.bas").
std::string withExtension(const std::string& argument) {
    if (!platform::takesAFile(platform::argumentPath(argument)).ok()) {
        return argument;
    }
#ifndef _WIN32
    // The system's own names, never a place for a new file.
    if (argument.starts_with("/dev/") || argument.starts_with("/proc/")) {
        return argument;
    }
#endif
    std::size_t separator = argument.find_last_of(platform::argumentSeparators);
    std::size_t partStart = separator == std::string::npos ? 0 : separator + 1;
    return argument.find('.', partStart) == std::string::npos ? argument + ".bas" : argument;
}

// The program is named as given (it exists), and the Merge block after the
// input, whose code it is: the program's name is rarely the block's.
CommandLinePaths programPaths(const CliOptions& options, CommandLinePaths paths) {
    paths.outputArgument = *options.into;
    paths.output = platform::argumentPath(*options.into);
    paths.selection.outputPath = fromUtf8(*options.into);
    Text inputName = options.input == standardStream
                         ? Text()
                         : filePart(paths.selection.inputPath, platform::pathSeparators);
    paths.selection.baseName = options.name
                                   ? fromUtf8(*options.name)
                                   : nameDestination(inputName, platform::pathSeparators).baseName;
    return paths;
}

} // namespace

CommandLinePaths commandLinePaths(const CliOptions& options) {
    CommandLinePaths paths;
    paths.selection.inputPath = fromUtf8(options.input);
    if (options.input != standardStream) {
        paths.input = platform::argumentPath(options.input);
    }
    if (options.into) {
        return programPaths(options, std::move(paths));
    }
    // Standard output under another name (/dev/stdout) is written as
    // standard output, not replaced as a file.
    std::string output = options.output.value_or("");
    if (output == standardStream ||
        (!output.empty() && platform::namesStandardOutput(platform::argumentPath(output)))) {
        output.clear();
    }
    DestinationName destination = nameDestination(fromUtf8(output), platform::pathSeparators);
    paths.selection.outputPath = destination.outputPath;
    paths.selection.baseName = options.name ? fromUtf8(*options.name) : destination.baseName;
    if (!output.empty()) {
        paths.outputArgument = withExtension(output);
        paths.output = platform::argumentPath(paths.outputArgument);
        paths.selection.outputPath = fromUtf8(paths.outputArgument);
    }
    return paths;
}

} // namespace dz
