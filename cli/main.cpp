#include "cli/cli_main.hpp"

#include "cli/cli_environment.hpp"
#include "engine/base/text.hpp"

#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <stdlib.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

// Standard error fully buffered, not one system call per character (Windows)
// or per line; the buffer is given, as glibc ignores the size without one.
char errorBuffer[1 << 16];

void bufferStandardError() {
    std::setvbuf(stderr, errorBuffer, _IOFBF, sizeof errorBuffer);
}

} // namespace

#ifdef _WIN32
// Wide arguments, so that paths outside the ANSI code page arrive intact.
int wmain(int argc, wchar_t** argv) {
    bufferStandardError();
    std::vector<std::string> arguments;
    for (int i = 0; i < argc; ++i) {
        arguments.push_back(dz::toUtf8(reinterpret_cast<const char16_t*>(argv[i])));
    }
    _setmode(_fileno(stdout), _O_BINARY); // the document's CR LF stays as it is
    dz::CliEnvironment environment;
    if (const wchar_t* epoch = _wgetenv(L"SOURCE_DATE_EPOCH")) {
        environment.sourceDateEpoch = dz::toUtf8(reinterpret_cast<const char16_t*>(epoch));
    }
    return dz::cliMain(arguments, environment);
}
#else
// A standard stream the caller closed gets /dev/null opened the wrong way
// round, so that writing to it still fails (and is reported) and no file the
// converter opens takes its number.
void occupyClosedStandardStreams() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) == -1) {
            ::open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
        }
    }
}

// Buffers and tables up to the limit (the document's pieces, the function
// tables of most programs) come from the heap and are used again there: by
// default glibc gives each large one a mapping of its own, and each mapping
// costs a system call to make, cleared pages to fill and a system call to
// undo, which on a run's threads also interrupts the other processors. A
// larger table still has a mapping of its own, given back when it is freed:
// kept in the heap, a large program's function table would stay in memory
// beside the examination's. Why the limit stands where it does is in
// docs/performance.md.
void takeBuffersFromTheHeap() {
#ifdef __GLIBC__
    mallopt(M_MMAP_THRESHOLD, 2 << 20);
#endif
}

int main(int argc, char** argv) {
    // A file grown past the size limit (ulimit -f) fails its write, which is
    // told as any failed write is, rather than ending the process unheard.
    std::signal(SIGXFSZ, SIG_IGN);
    takeBuffersFromTheHeap();
    occupyClosedStandardStreams();
    std::setlocale(LC_CTYPE, ""); // messages in the terminal's encoding
    bufferStandardError();
    dz::CliEnvironment environment;
    if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH")) {
        environment.sourceDateEpoch = epoch;
    }
    return dz::cliMain({argv, argv + argc}, environment);
}
#endif
