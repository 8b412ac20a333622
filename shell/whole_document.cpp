#include "shell/whole_document.hpp"

namespace dz::shell {

Outcome WholeDocument::deliver() {
    if (inputUnchanged_ && !inputUnchanged_()) {
        log_.appendLine(u"'  Nothing was written or copied: " + Text(inputChanged));
        return Outcome::failure(Text(inputChanged));
    }
    const Text& document = document_.text();
    Outcome outcome = Outcome::success();
    if (!outputPath_.empty()) {
        outcome = destination_.replaceWith(outputPath_, document);
        if (!outcome.ok()) {
            log_.appendLine(notWrittenLine(outputPath_, outcome.reason()));
        }
    }
    if (clipboard_ != nullptr && !clipboard_->putText(document)) {
        log_.appendLine(u"'  The clipboard did not take the document");
        if (outcome.ok()) {
            outcome = Outcome::failure(u"the clipboard did not take the document");
        }
    }
    return outcome;
}

} // namespace dz::shell
