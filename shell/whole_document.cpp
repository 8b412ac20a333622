/*
 * Makes the DocumentText that hands the finished document to the destination file and the
 * clipboard. Its lambda asks first whether the input is unchanged, then fill tries both targets
 * and joins their results into one outcome.
 */
#include "shell/whole_document.hpp"

#include <utility>

namespace dz::shell {

namespace {

Outcome fill(const Text& document, LogView& log, const Text& outputPath, Destination& destination,
             Clipboard* clipboard) {
    Outcome outcome = Outcome::success();
    if (!outputPath.empty()) {
        outcome = destination.replaceWith(outputPath, document);
        if (!outcome.ok()) {
            log.appendLine(notWrittenLine(outputPath, outcome.reason()));
        }
    }
    // Tried even after the file failed, so the document can still reach the clipboard; if both
    // fail, the outcome keeps the file's reason.
    if (clipboard != nullptr && !clipboard->putText(document)) {
        log.appendLine(u"'  The clipboard did not take the document");
        if (outcome.ok()) {
            outcome = Outcome::failure(u"the clipboard did not take the document");
        }
    }
    return outcome;
}

} // namespace

DocumentText wholeDocument(LogView& log, Text outputPath, Destination& destination,
                           Clipboard* clipboard, std::function<bool()> inputUnchanged) {
    // The path and the check move into the lambda, but the log, the destination and the clipboard
    // are only referred to, so they must outlive the returned DocumentText.
    return DocumentText(log, [&log, outputPath = std::move(outputPath), &destination, clipboard,
                              inputUnchanged = std::move(inputUnchanged)](const Text& document) {
        if (inputUnchanged && !inputUnchanged()) {
            log.appendLine(u"'  Nothing was written or copied: " + Text(inputChanged));
            return Outcome::failure(Text(inputChanged));
        }
        return fill(document, log, outputPath, destination, clipboard);
    });
}

} // namespace dz::shell
