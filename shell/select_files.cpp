#include "shell/select_files.hpp"

namespace dz::shell {

void selectFiles(FileSelection& selection, const ShellDialogs& dialogs, LogView& log) {
    log.clear();
    askFiles(selection, dialogs, log, std::nullopt);
}

platform::FileDialogRequest elfFileRequest() {
    return {u".ELF file", u"ELF File|*.elf|All files (*.*)|*.*", {}};
}

platform::FileDialogRequest requestAfterRefusal(const Text& path, const Text& reason) {
    std::size_t separator = path.find_last_of(u"\\/");
    Text name = separator == Text::npos ? path : path.substr(separator + 1);
    Text folder = separator == Text::npos ? Text{} : path.substr(0, separator);
    if (folder.size() == 2 && folder[1] == u':') {
        folder += u'\\'; // the drive's root, not its current folder
    }
    platform::FileDialogRequest request = elfFileRequest();
    request.title = u"Cannot take " + name + u": " + reason + u" - choose the .ELF file";
    request.initialFolder = std::move(folder);
    return request;
}

void askFiles(FileSelection& selection, const ShellDialogs& dialogs, LogView& log,
              const std::optional<Text>& destination, const platform::FileDialogRequest& request) {
    selection.inputPath = dialogs.askOpenPath(request);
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
    DestinationName destination = nameDestination(
        dialogs.askSavePath({u".BAS file", u"BAS File|*.bas|All files (*.*)|*.*", {}}));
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
