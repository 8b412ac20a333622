#include "shell/select_files.hpp"

namespace dz::shell {

void selectFiles(FileSelection& selection, const ShellDialogs& dialogs, LogView& log) {
    log.clear();
    askFiles(selection, dialogs, log, std::nullopt);
}

void askFiles(FileSelection& selection, const ShellDialogs& dialogs, LogView& log,
              const std::optional<Text>& destination) {
    selection.inputPath =
        dialogs.askOpenPath({u".ELF file", u"ELF File|*.elf|All files (*.*)|*.*"});
    if (destination) {
        takeDestination(selection, *destination);
    }
    if (selection.inputPath.empty()) {
        return;
    }
    if (!destination) {
        askDestination(selection, dialogs);
    }
    logSelection(selection, log);
}

void takeDestination(FileSelection& selection, const Text& destination) {
    DestinationName name = nameDestination(destination);
    selection.outputPath = std::move(name.outputPath);
    selection.baseName = std::move(name.baseName);
}

void askDestination(FileSelection& selection, const ShellDialogs& dialogs) {
    DestinationName destination =
        nameDestination(dialogs.askSavePath({u".BAS file", u"BAS File|*.bas|All files (*.*)|*.*"}));
    selection.outputPath = std::move(destination.outputPath);
    selection.baseName = std::move(destination.baseName);
}

void logSelection(const FileSelection& selection, LogView& log) {
    log.clear();
    log.appendLine(u"'  processing " + selection.inputPath);
    log.appendLine(u"'  saving to  " + selection.outputPath);
    log.appendLine(u" ");
    log.appendLine(u"'  Select Merge or Join to start processing");
    log.appendLine(u" ");
}

} // namespace dz::shell
