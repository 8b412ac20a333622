#include "shell/shell.hpp"

#include "engine/findings/shown_lines.hpp"
#include "shell/help_message.hpp"
#include "shell/select_files.hpp"
#include "shell/take_files.hpp"
#include "shell/window_conversion.hpp"

namespace dz::shell {

namespace {

// The Merge block is named after the destination, which New chooses.
constexpr FindingWording windowWording{u"(the destination's file name, chosen with New)"};

// A conversion lets nothing be painted between the clear that starts it and
// the flush that ends it: the log's control keeps its text until then, so
// that a rerun can rewrite only the lines it changes.
class ConversionLog final : public LogView {
  public:
    explicit ConversionLog(RichEditLog& log) : log_(log) {}
    void clear() override { log_.clearAtFlush(); }
    void appendLine(TextView line) override { log_.appendLine(line); }

  private:
    RichEditLog& log_;
};

// The findings follow the run's lines in the log, never the file or the
// clipboard.
void convert(Shell& shell, ConversionMode mode) {
    ConversionLog log{shell.log};
    WindowPorts ports{shell.input, shell.destination, &shell.clipboard, shell.clock,
                      log,         &shell.identity};
    RunReport report = convertInWindow(
        mode, isCsubSelected(shell.window) ? BlockKeyword::Csub : BlockKeyword::Cfunction,
        shell.selection, ports, windowWording);
    for (const FindingLine& line : findingLines(report.findings)) {
        shell.log.appendLine(u"'  " + placedText(line));
    }
}

// While the log fills, the window paints, and a message that another program
// sends meanwhile is handled too: an operation never starts inside another.
class OneAtATime {
  public:
    explicit OneAtATime(bool& busy) : busy_(busy), first_(!busy) { busy_ = true; }
    ~OneAtATime() { busy_ = !first_; }
    OneAtATime(const OneAtATime&) = delete;
    OneAtATime& operator=(const OneAtATime&) = delete;
    bool first() const { return first_; }

  private:
    bool& busy_;
    bool first_;
};

} // namespace

Shell::Shell() {
    window.onButton = [this](int id) { pressButton(*this, id); };
    window.onDrop = [this](const std::vector<Text>& paths) { dropFiles(*this, paths); };
}

void pressButton(Shell& shell, int buttonId) {
    OneAtATime operation(shell.busy);
    if (!operation.first()) {
        return;
    }
    switch (buttonId) {
    case mergeId:
        convert(shell, ConversionMode::Merge);
        break;
    case joinId:
        convert(shell, ConversionMode::Join);
        break;
    case newId:
        selectFiles(shell.selection, shell.dialogs, shell.log);
        shell.window.focus(newId);
        break;
    case helpId:
        showHelp(shell.dialogs);
        shell.window.focus(helpId);
        break;
    default:
        return;
    }
    shell.log.flush();
}

void dropFiles(Shell& shell, const std::vector<Text>& paths) {
    OneAtATime operation(shell.busy);
    if (paths.empty() || !operation.first()) {
        return;
    }
    takeFiles(shell.selection, shell.dialogs, shell.log, paths.front(), std::nullopt);
    shell.log.flush();
}

void startUp(Shell& shell, const std::vector<Text>& files) {
    if (files.empty()) {
        pressButton(shell, newId);
    } else {
        std::optional<Text> destination;
        if (files.size() > 1) {
            destination = files[1];
        }
        if (std::optional<Text> refused =
                takeFiles(shell.selection, shell.dialogs, shell.log, files[0], destination)) {
            // The refusal shows in the log, and in the title of the open
            // dialog, which covers the log while it asks for the input; the
            // dialog opens in the refused file's folder.
            shell.log.flush();
            askFiles(shell.selection, shell.dialogs, shell.log, destination,
                     requestAfterRefusal(files[0], *refused));
        }
        shell.log.flush();
    }
    shell.window.focus(mergeId);
}

} // namespace dz::shell
