#include "cli/messages.hpp"

#include "platform/text_encoding.hpp"

namespace dz {

namespace {

const std::string program = "derirazazevu-cli: ";

} // namespace

std::string Messages::fileLine(const std::string& fileArgument, TextView message) {
    return program + platform::messageBytesOfArgument(fileArgument) + ": " +
           platform::messageBytes(message) + "\n";
}

void Messages::aboutFile(const std::string& fileArgument, TextView message) {
    std::string line = fileLine(fileArgument, message);
    if (!runTime_.empty()) {
        line.insert(program.size(), runTime_ + " ");
    }
    put(line);
}

void Messages::aboutDone(const std::string& fileArgument, TextView message) {
    if (!quiet_) {
        aboutFile(fileArgument, message);
    }
}

void Messages::warning(const std::string& fileArgument, const FindingLine& finding) {
    if (!finding.place.empty()) {
        put(platform::messageBytes(placedText(finding)) + "\n");
        return;
    }
    put(program + platform::messageBytesOfArgument(fileArgument) +
        ": warning: " + platform::messageBytes(finding.text) + "\n");
}

void Messages::aboutStandardOutput(TextView message) {
    put(program + "standard output: " + platform::messageBytes(message) + "\n");
}

void Messages::general(TextView message) {
    put(program + platform::messageBytes(message) + "\n");
}

void Messages::usage(TextView message) {
    put(program + platform::messageBytes(message) +
        "\nTry 'derirazazevu-cli --help' for more information.\n");
}

void Messages::logLine(TextView line) {
    put(platform::messageBytes(line) + "\n");
}

void Messages::progress(const std::string& fileArgument, TextView message) {
    if (quiet_) {
        return;
    }
    std::string line = fileLine(fileArgument, message);
    line.pop_back();
    std::size_t width = line.size();
    if (width < progressWidth_) {
        line.append(progressWidth_ - width, ' ');
    }
    progressWidth_ = width;
    put("\r" + line);
    std::fflush(stream_);
}

void Messages::clearProgress() {
    if (progressWidth_ > 0) {
        std::string blank(progressWidth_ + 2, ' ');
        blank.front() = '\r';
        blank.back() = '\r';
        put(blank);
        progressWidth_ = 0;
    }
}

void Messages::put(const std::string& bytes) {
    std::fwrite(bytes.data(), 1, bytes.size(), stream_);
}

} // namespace dz
