#include "cli_main.hpp"

#include "text.hpp"

#include <cstdlib>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <stdlib.h>

// Wide arguments, so that paths outside the ANSI code page arrive intact.
int wmain(int argc, wchar_t** argv) {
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
int main(int argc, char** argv) {
    dz::CliEnvironment environment;
    if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH")) {
        environment.sourceDateEpoch = epoch;
    }
    return dz::cliMain({argv, argv + argc}, environment);
}
#endif
