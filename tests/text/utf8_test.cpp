// Decoding UTF-8 one character at a time, strictly.
#include <gtest/gtest.h>

#include <string>

#include "platform/text/utf8.h"
#include "tests/support/case_names.h"

namespace {

struct DecodeCase {
    const char* what;
    // May run on past the first character; what follows must not change the result.
    std::string bytes;
    std::uint32_t codepoint;
    // Bytes the character takes up, which is how far a caller moves on.
    std::uint32_t length;
};

class DecodeCharTest : public testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeCharTest, DecodesOrMarksInvalid) {
    const DecodeCase& c = GetParam();
    text::Char decoded = text::DecodeChar(c.bytes);
    EXPECT_EQ(decoded.codepoint, c.codepoint) << c.what;
    EXPECT_EQ(decoded.bytes, c.length) << c.what;
}

// An invalid start gives 0xFFFD with length 1, while a real U+FFFD has length 3, so the length
// tells them apart. C3 A9 decodes as 3 * 64 + 0x29 = 0xE9; C0 AF would give 0x2F, which fits in
// one byte, and is refused as overlong. The nul case passes its size, since a string built from
// the bare literal would end at the zero.
const DecodeCase decodeCases[] = {
    {"ascii", "A rest", 'A', 1},
    {"nul", std::string("\0x", 2), 0, 1},
    {"control", "\x1b[0m", 0x1B, 1},
    {"delete", "\x7f", 0x7F, 1},
    {"two bytes", "\xc3\xa9t\xc3\xa9", 0xE9, 2},
    {"smallest two bytes", "\xc2\x80", 0x80, 2},
    {"three bytes", "\xe2\x82\xac", 0x20AC, 3},
    {"smallest three bytes", "\xe0\xa0\x80", 0x800, 3},
    {"last before surrogates", "\xed\x9f\xbf", 0xD7FF, 3},
    {"first after surrogates", "\xee\x80\x80", 0xE000, 3},
    {"replacement char itself", "\xef\xbf\xbd", 0xFFFD, 3},
    {"four bytes", "\xf0\x9f\x98\x80", 0x1F600, 4},
    {"largest code point", "\xf4\x8f\xbf\xbf", 0x10FFFF, 4},
    {"overlong two bytes", "\xc0\xaf", 0xFFFD, 1},
    {"overlong two bytes c1", "\xc1\xbf", 0xFFFD, 1},
    {"overlong three bytes", "\xe0\x80\xaf", 0xFFFD, 1},
    {"overlong four bytes", "\xf0\x80\x80\xaf", 0xFFFD, 1},
    {"surrogate high", "\xed\xa0\x80", 0xFFFD, 1},
    {"surrogate low", "\xed\xbf\xbf", 0xFFFD, 1},
    {"past U+10FFFF", "\xf4\x90\x80\x80", 0xFFFD, 1},
    {"lead f5", "\xf5\x80\x80\x80", 0xFFFD, 1},
    {"lead ff", "\xff", 0xFFFD, 1},
    {"lone continuation",
     "\x80"
     "abc",
     0xFFFD, 1},
    {"truncated two bytes at end", "\xc3", 0xFFFD, 1},
    {"truncated three bytes at end", "\xe2\x82", 0xFFFD, 1},
    {"truncated four bytes at end", "\xf0\x9f\x98", 0xFFFD, 1},
    {"interrupted by ascii",
     "\xe2\x82"
     "A",
     0xFFFD, 1},
    {"interrupted by a new lead", "\xe2\xc3\xa9", 0xFFFD, 1},
};

INSTANTIATE_TEST_SUITE_P(Table, DecodeCharTest, testing::ValuesIn(decodeCases), test::NamedByWhat());

TEST(DecodeChar, InvalidBytesResumeAtTheNextByte) {
    // A broken sequence costs one mark per byte, and the character after it survives.
    std::string text = "\xe2\x82\xc3\xa9";
    // At 0, E2 82 is broken off by C3 and costs one byte; at 1, 82 is a lone continuation; at 2,
    // C3 A9 is whole, and the walk ends at 4.
    std::vector<std::uint32_t> decoded;
    for (std::size_t at = 0; at < text.size();) {
        text::Char c = text::DecodeChar(std::string_view(text).substr(at));
        decoded.push_back(c.codepoint);
        // Even an invalid byte has length 1, so the loop moves on and ends.
        at += c.bytes;
    }
    EXPECT_EQ(decoded, (std::vector<std::uint32_t>{0xFFFD, 0xFFFD, 0xE9}));
}

}  // namespace
