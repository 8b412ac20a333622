#include "shell/take_files.hpp"

#include "engine/elf/elf32.hpp"
#include "platform/input_read.hpp"
#include "platform/system_path.hpp"
#include "shell/select_files.hpp"

namespace dz::shell {

namespace {

// Why the file cannot be the input, from its first bytes alone.
std::optional<Text> inputProblem(const Text& path) {
    platform::FirstBytesCheck check{elf::identLength, elf::elfIdentProblem};
    InputBytes input = platform::readInput(platform::systemPathOf(path), check);
    if (input.outcome.ok()) {
        return std::nullopt;
    }
    return input.outcome.reason();
}

} // namespace

std::optional<Text> takeFiles(FileSelection& selection, const ShellDialogs& dialogs, LogView& log,
                              const Text& inputPath, const std::optional<Text>& destination) {
    if (std::optional<Text> problem = inputProblem(inputPath)) {
        Text line = u"'  Cannot take " + inputPath + u": " + *problem;
        if (!selection.inputPath.empty()) {
            line += u"; the files chosen before stay";
        }
        log.appendLine(line);
        return problem;
    }
    selection.inputPath = inputPath;
    if (destination) {
        takeDestination(selection, *destination);
    } else if (selection.outputPath.empty()) {
        askDestination(selection, dialogs);
    }
    logSelection(selection, log);
    return std::nullopt;
}

} // namespace dz::shell
