#pragma once

// The lines that open a document: the date line, which names the file and
// when it was written, and the "'" line after it.

#include "engine/base/local_time.hpp"
#include "engine/base/text.hpp"
#include "engine/document/line_sink.hpp"

namespace dz {

// "'  File name.bas  written 05-Mar-2016  09:07:03": English months, every
// number with its leading zeros.
Text dateLine(TextView baseName, const LocalTime& time);

// Writes the date line and the "'" line.
void startDocument(LineSink& lines, TextView baseName, const LocalTime& time);

} // namespace dz
