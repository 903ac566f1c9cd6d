// The character table: runs of code points with the same properties, each
// given by its first code point, searched by halving.  ASCII has a table of
// its own, being nearly all of the text there is.
#include "platform/text/properties.h"

#include <algorithm>
#include <array>

namespace text {

namespace {

struct Run {
    std::uint32_t first;      // first code point of the run; it ends where the next begins
    std::uint16_t properties; // packed
};

constexpr Run kRuns[] = {
#include "properties_table.inc"
};

const std::array<Properties, 128> kAscii = [] {
    std::array<Properties, 128> ascii{};
    for (std::uint32_t c = 0; c < 128; ++c) {
        const Run* run = std::upper_bound(std::begin(kRuns), std::end(kRuns), c,
                                          [](std::uint32_t cp, const Run& r) { return cp < r.first; }) - 1;
        ascii[c] = Unpack(run->properties);
    }
    return ascii;
}();

}  // namespace

Properties PropertiesOf(std::uint32_t codepoint) {
    if (codepoint < 128) return kAscii[codepoint];
    if (codepoint > 0x10FFFF) codepoint = 0xFFFD;
    const Run* run = std::upper_bound(std::begin(kRuns), std::end(kRuns), codepoint,
                                      [](std::uint32_t cp, const Run& r) { return cp < r.first; }) - 1;
    return Unpack(run->properties);
}

}  // namespace text
