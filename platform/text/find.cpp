/*
 * Searches UTF-8 text for a literal needle in one of two modes picked by the constructor: byte for
 * byte when folding changes some character of the needle, otherwise by comparing folded
 * characters. For the folded mode the constructor also marks the possible first bytes in a table,
 * so a scan skips other positions without decoding them. MatchAt tests one position and Next scans
 * forward; both accept a candidate only when its two ends are cluster boundaries.
 */
#include "platform/text/find.h"

#include <algorithm>

#include "platform/text/cluster.h"
#include "platform/text/properties.h"
#include "platform/text/utf8.h"

namespace text {

namespace {

constexpr std::uint32_t kInvalid = 0x110000;  // past every code point: an invalid byte is kInvalid + the byte

// The folded value of the character at text[pos], and how many bytes it covers.
std::uint32_t FoldedAt(std::string_view text, std::size_t pos, std::uint32_t* bytes) {
    Char c = DecodeAt(text, pos);
    *bytes = c.bytes;
    if (c.Invalid()) return kInvalid + static_cast<unsigned char>(text[pos]);
    return FoldCase(c.codepoint);
}

unsigned char FirstByte(std::uint32_t codepoint) {
    std::string bytes;
    EncodeChar(bytes, codepoint);
    return static_cast<unsigned char>(bytes[0]);
}

bool AtBoundaries(std::string_view text, std::size_t start, std::size_t end) {
    return IsClusterBoundary(text, start) && IsClusterBoundary(text, end);
}

}  // namespace

std::uint32_t FoldCase(std::uint32_t codepoint) {
    if (codepoint < 0x80) return codepoint >= 'A' && codepoint <= 'Z' ? codepoint + 0x20 : codepoint;
    const CaseFold* end = kCaseFolds + kCaseFoldCount;
    // The binary search needs kCaseFolds in ascending order of from, as make_properties writes it.
    const CaseFold* at =
        std::lower_bound(kCaseFolds, end, codepoint, [](const CaseFold& f, std::uint32_t cp) { return f.from < cp; });
    return at != end && at->from == codepoint ? at->to : codepoint;
}

Finder::Finder(std::string_view text) : needle(text) {
    for (std::size_t pos = 0; pos < needle.size();) {
        std::uint32_t bytes = 1;
        std::uint32_t f = FoldedAt(needle, pos, &bytes);
        Char c = DecodeAt(needle, pos);
        // Folding serves as the test for a capital, so "É" sets this just as "E" does, while an
        // invalid byte does not.
        if (!c.Invalid() && f != c.codepoint) caseSensitive = true;
        folded.push_back(f);
        pos += bytes;
    }
    if (caseSensitive || folded.empty()) return;
    // Every character that folds to the first one can begin a match.
    std::uint32_t first = folded[0];
    if (first >= kInvalid) {
        mayStart[first - kInvalid] = true;
        return;
    }
    mayStart[FirstByte(first)] = true;
    if (first >= 'a' && first <= 'z') mayStart[first - 0x20] = true;
    // Folding can cross byte lengths: U+212A folds to 'k', so a needle starting with k must also
    // admit byte 0xE2. The table begins at 0x80, hence the separate ASCII case above.
    for (std::size_t i = 0; i < kCaseFoldCount; ++i)
        if (kCaseFolds[i].to == first) mayStart[FirstByte(kCaseFolds[i].from)] = true;
}

// Folding maps one code point to one, but their lengths can differ: the one-byte needle "k"
// matches the three-byte U+212A. Four bytes is the longest UTF-8 form.
std::size_t Finder::MaxMatchBytes() const { return caseSensitive ? needle.size() : 4 * folded.size(); }

std::size_t Finder::CompareFolded(std::string_view text, std::size_t pos) const {
    for (std::uint32_t want : folded) {
        if (pos >= text.size()) return kNone;
        std::uint32_t bytes = 1;
        if (FoldedAt(text, pos, &bytes) != want) return kNone;
        pos += bytes;
    }
    return pos;
}

std::size_t Finder::MatchAt(std::string_view text, std::size_t pos) const {
    if (needle.empty() || pos >= text.size()) return kNone;
    std::size_t end = kNone;
    if (caseSensitive) {
        if (text.compare(pos, needle.size(), needle) == 0) end = pos + needle.size();
    } else if (mayStart[static_cast<unsigned char>(text[pos])]) {
        end = CompareFolded(text, pos);
    }
    return end != kNone && AtBoundaries(text, pos, end) ? end : kNone;
}

std::pair<std::size_t, std::size_t> Finder::Next(std::string_view text, std::size_t from) const {
    if (needle.empty()) return {kNone, kNone};
    if (caseSensitive) {
        // After a hit that cuts a cluster, the search resumes one byte later, so overlapping
        // candidates are not missed.
        for (std::size_t at = text.find(needle, from); at != kNone; at = text.find(needle, at + 1))
            if (AtBoundaries(text, at, at + needle.size())) return {at, at + needle.size()};
        return {kNone, kNone};
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    // Steps by bytes, not characters; a candidate starting inside a character fails the boundary
    // test.
    for (std::size_t at = from, n = text.size(); at < n; ++at) {
        if (!mayStart[bytes[at]]) continue;
        std::size_t end = CompareFolded(text, at);
        if (end != kNone && AtBoundaries(text, at, end)) return {at, end};
    }
    return {kNone, kNone};
}

}  // namespace text
