#include "platform/file_identity.hpp"

#include <sys/stat.h>
#include <unistd.h>

namespace dz::platform {

bool sameFile(const SystemPath& first, const SystemPath& second) {
    struct stat a {};
    struct stat b {};
    return ::stat(first.c_str(), &a) == 0 && ::stat(second.c_str(), &b) == 0 &&
           a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

namespace {

bool namesStream(const SystemPath& path, int stream) {
    struct stat name {};
    struct stat file {};
    struct stat open {};
    return ::lstat(path.c_str(), &name) == 0 && !S_ISREG(name.st_mode) &&
           ::stat(path.c_str(), &file) == 0 && ::fstat(stream, &open) == 0 &&
           file.st_dev == open.st_dev && file.st_ino == open.st_ino;
}

} // namespace

bool namesStandardOutput(const SystemPath& path) {
    return namesStream(path, STDOUT_FILENO);
}

bool namesStandardInput(const SystemPath& path) {
    return namesStream(path, STDIN_FILENO);
}

bool isStandardInput(const SystemPath& path) {
    struct stat input {};
    struct stat file {};
    return ::fstat(STDIN_FILENO, &input) == 0 && ::stat(path.c_str(), &file) == 0 &&
           input.st_dev == file.st_dev && input.st_ino == file.st_ino;
}

} // namespace dz::platform
