#pragma once

#include "engine/base/text.hpp"
#include "engine/findings/shown_lines.hpp"

#include <cstdio>
#include <string>

namespace dz {

// Every line the converter writes to standard error has one of these forms,
// in the locale's encoding (the document keeps its own 8-bit bytes):
//   derirazazevu-cli: FILE: MESSAGE           FILE (as given) could not be read
//                                             or converted, or "not written: ..."
//   derirazazevu-cli: PROGRAM: replaced CSUB foo (lines 40–58), appended CSUB bar
//                                             --into: what became of PROGRAM's blocks
//   derirazazevu-cli: FILE: warning: MESSAGE  a finding in the input FILE
//   SOURCE.c:LINE: warning: MESSAGE           one whose C line the input's
//                                             line tables (-g) name
//   derirazazevu-cli: standard output: MESSAGE  writing to standard output failed
//   derirazazevu-cli: PORT: MESSAGE           sending to the serial port PORT failed
//   derirazazevu-cli: PROGRAM: sent to PORT: 40 lines by AUTOSAVE
//   derirazazevu-cli: MESSAGE                 anything else (memory, environment)
//   derirazazevu-cli: MESSAGE                 a usage error, then the line
//   Try 'derirazazevu-cli --help' for more information.
// With --quiet only the lines of failures remain.
// and, with --verbose, the log lines as they are. With --watch, the first
// form carries each run's time, "derirazazevu-cli: HH:MM:SS FILE: MESSAGE",
// and tells how every run went: "written; 2 warnings" after -o FILE, the
// blocks and the count of warnings after --into, or the failure.
class Messages {
  public:
    explicit Messages(std::FILE* stream) : stream_(stream) {}

    void aboutFile(const std::string& fileArgument, TextView message);
    // A line in aboutFile's form that tells what was done (written, replaced,
    // sent, watched); --quiet leaves these out, and the progress lines.
    void aboutDone(const std::string& fileArgument, TextView message);
    // The bytes of the line aboutFile writes.
    static std::string fileLine(const std::string& fileArgument, TextView message);
    void warning(const std::string& fileArgument, const FindingLine& finding);
    void aboutStandardOutput(TextView message);
    void general(TextView message);
    void usage(TextView message);
    void logLine(TextView line);
    // A line about the file that the next one overwrites in place, for a
    // terminal: "derirazazevu-cli: FILE: MESSAGE" without its line break.
    void progress(const std::string& fileArgument, TextView message);
    // Blanks the progress line, leaving the cursor at its start.
    void clearProgress();
    void setQuiet(bool quiet) { quiet_ = quiet; }
    // The time of day the lines about files carry from now on.
    void setRunTime(std::string time) { runTime_ = std::move(time); }

  private:
    void put(const std::string& bytes);
    std::FILE* stream_;
    std::string runTime_;
    std::size_t progressWidth_ = 0; // the bytes of the progress line shown
    bool quiet_ = false;
};

} // namespace dz
