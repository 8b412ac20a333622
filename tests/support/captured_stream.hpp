#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

namespace dz::test {

// A stream for the command line to write into, read back by the test. It is
// a named file in the temporary folder: Windows' tmpfile puts its files in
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
    std::filesystem::path path_;
    std::FILE* file_ = nullptr;
};

} // namespace dz::test
