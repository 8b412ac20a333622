#pragma once

#include "tests/support/scratch_folder.hpp"

#include <cstdio>
#include <string>

namespace dz::test {

// A stream for the command line to write into, read back by the test. It is
// a named file in a scratch folder: Windows' tmpfile puts its files in
// the root of the drive under names that test processes running side by side
// can both take, and then returns no stream.
class CapturedStream {
  public:
    CapturedStream();
    CapturedStream(const CapturedStream&) = delete;
    CapturedStream& operator=(const CapturedStream&) = delete;
    ~CapturedStream();

    std::FILE* get() const { return file_; }
    // Everything written so far.
    std::string text() const;

  private:
    ScratchFolder folder_;
    std::FILE* file_ = nullptr;
};

} // namespace dz::test
