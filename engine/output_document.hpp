#pragma once

#include "ports.hpp"

namespace dz {

// The BASIC text: lines joined by CR LF, with one CR LF after the last line
// once it is delivered.
struct OutputDocument {
    Text text;
};

// Adds a line to the document (CR LF first) and to the log.
void writeLine(OutputDocument& document, LogView& log, TextView line);

Text dateLine(TextView baseName, const LocalTime& time);

// Sets the document to the date line and the "'" line, and logs both.
void startDocument(OutputDocument& document, TextView baseName, const LocalTime& time,
                   LogView& log);

struct DeliveryOutcome {
    bool fileWritten = false;
    Text failure; // why the destination was not written
};

// Ends the document with CR LF, replaces the destination with it (when a path
// is given) and puts it on the clipboard (when there is one).
DeliveryOutcome deliver(OutputDocument& document, const Text& outputPath, Destination& destination,
                        Clipboard* clipboard);

} // namespace dz
