#include "cli/command_line_paths.hpp"

namespace dz {

namespace {

const std::string standardStream = "-";

// The rule of nameDestination on the argument's bytes: ".bas" is appended
// when the file part holds no ".".
std::string withExtension(const std::string& argument) {
    std::size_t separator = argument.find_last_of("\\/");
    std::size_t partStart = separator == std::string::npos ? 0 : separator + 1;
    return argument.find('.', partStart) == std::string::npos ? argument + ".bas" : argument;
}

} // namespace

CommandLinePaths commandLinePaths(const CliOptions& options) {
    CommandLinePaths paths;
    paths.selection.inputPath = fromUtf8(options.input);
    if (options.input != standardStream) {
        paths.input = platform::argumentPath(options.input);
    }
    std::string output = options.output.value_or("");
    if (output == standardStream) {
        output.clear();
    }
    DestinationName destination = nameDestination(fromUtf8(output));
    paths.selection.outputPath = destination.outputPath;
    paths.selection.baseName = options.name ? fromUtf8(*options.name) : destination.baseName;
    if (!output.empty()) {
        paths.outputArgument = withExtension(output);
        paths.output = platform::argumentPath(paths.outputArgument);
    }
    return paths;
}

} // namespace dz
