#include "cli/cli_main.hpp"

#include "engine/text.hpp"

#include <clocale>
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

int main(int argc, char** argv) {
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
