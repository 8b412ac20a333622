#pragma once

#include "engine/text.hpp"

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
//   derirazazevu-cli: standard output: MESSAGE  writing to standard output failed
//   derirazazevu-cli: MESSAGE                 anything else (memory, environment)
//   derirazazevu-cli: MESSAGE                 a usage error, then the line
//   Try 'derirazazevu-cli --help' for more information.
// and, with --verbose, the log lines as they are. With --watch, the first
// form carries each run's time, "derirazazevu-cli: HH:MM:SS FILE: MESSAGE",
// and tells how every run went: "written; 2 warnings" after -o FILE, the
// blocks and the count of warnings after --into, or the failure.
class Messages {
  public:
    explicit Messages(std::FILE* stream) : stream_(stream) {}

    void aboutFile(const std::string& fileArgument, TextView message);
    // The bytes of the line aboutFile writes.
    static std::string fileLine(const std::string& fileArgument, TextView message);
    void warning(const std::string& fileArgument, TextView finding);
    void aboutStandardOutput(TextView message);
    void general(TextView message);
    void usage(TextView message);
    void logLine(TextView line);
    // The time of day the lines about files carry from now on.
    void setRunTime(std::string time) { runTime_ = std::move(time); }

  private:
    void put(const std::string& bytes);
    std::FILE* stream_;
    std::string runTime_;
};

} // namespace dz
