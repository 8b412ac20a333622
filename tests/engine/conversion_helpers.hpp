#pragma once

#include "tests/support/elf_builder.hpp"
#include "tests/support/held_run.hpp"

#include <gtest/gtest.h>
#include <initializer_list>

namespace dz::test {

// The document the lines give: each line followed by CR LF.
inline Text documentOf(std::initializer_list<TextView> lines) {
    Text text;
    for (TextView line : lines) {
        text += line;
        text += u"\r\n";
    }
    return text;
}

// The lines of a document, which must end with CR LF.
inline std::vector<Text> linesOf(const Text& document) {
    std::vector<Text> lines;
    std::size_t begin = 0;
    for (std::size_t end; (end = document.find(u"\r\n", begin)) != Text::npos; begin = end + 2) {
        lines.push_back(document.substr(begin, end - begin));
    }
    EXPECT_EQ(begin, document.size()) << "the document ends with CR LF";
    return lines;
}

inline constexpr TextView datedLine = u"'  File test.bas  written 05-Mar-2016  09:07:03";

// Converts the image as the file "in.elf" with no destination.
inline Text convertImage(ConversionMode mode, const ElfImage& image,
                         BlockKeyword keyword = BlockKeyword::Csub) {
    TestWorld world;
    return convertHeld(world, image.bytes, {mode, keyword, {u"in.elf", u"", u"test"}}).document;
}

} // namespace dz::test
