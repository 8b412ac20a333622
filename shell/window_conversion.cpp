/*
 * Runs one conversion for the window: reads the input, prepares the way out for the document and
 * passes both to convertElf.
 */
#include "shell/window_conversion.hpp"

#include "shell/whole_document.hpp"

namespace dz::shell {

RunReport convertInWindow(ConversionMode mode, BlockKeyword keyword, const FileSelection& selection,
                          WindowPorts& ports, FindingWording wording) {
    if (selection.inputPath.empty()) {
        return {};
    }
    InputBytes input = ports.input.readInput(selection.inputPath);
    // Takes its own copy of the input's check, because the input itself is moved into convertElf
    // below.
    DocumentText output = wholeDocument(ports.log, selection.outputPath, ports.destination,
                                        ports.clipboard, input.unchanged);
    // The order of the tests keeps an empty path and a null identity away from sameFile; in both
    // cases the answer is false.
    bool destinationIsInput = !selection.outputPath.empty() && ports.identity &&
                              ports.identity->sameFile(selection.inputPath, selection.outputPath);
    ConversionRequest request{mode, keyword, selection, destinationIsInput};
    request.wording = wording;
    return convertElf(std::move(input), request, {ports.clock, ports.log}, output);
}

} // namespace dz::shell
