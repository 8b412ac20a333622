#include "shell/shell.hpp"

#include "engine/conversion_run.hpp"
#include "engine/finding_lines.hpp"
#include "shell/help_message.hpp"
#include "shell/select_files.hpp"

namespace dz::shell {

namespace {

// The findings follow the run's lines in the log, never the file or the
// clipboard.
void convert(Shell& shell, ConversionMode mode) {
    Ports ports{shell.input, shell.destination, &shell.clipboard,
                shell.clock, shell.log,         &shell.identity};
    RunReport report = runConversion(mode, isCsubSelected(shell.window), shell.selection, ports);
    for (const Text& line : findingLines(report.findings)) {
        shell.log.appendLine(u"'  " + line);
    }
}

} // namespace

Shell::Shell() {
    window.onButton = [this](int id) { pressButton(*this, id); };
}

void pressButton(Shell& shell, int buttonId) {
    switch (buttonId) {
    case mergeId:
        convert(shell, ConversionMode::Merge);
        break;
    case joinId:
        convert(shell, ConversionMode::Join);
        break;
    case newId:
        selectFiles(shell.selection, shell.dialogs, shell.log);
        break;
    case helpId:
        showHelp(shell.dialogs);
        break;
    default:
        return;
    }
    shell.log.flush();
}

} // namespace dz::shell
