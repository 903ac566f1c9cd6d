#include "platform/pm/entryfield/utf8.h"

#include "platform/gpi/gpi.h"

namespace pm::entryfield::utf8 {

namespace {

bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// Strict decoding: no overlong forms, no surrogates, nothing past U+10FFFF.
// A lead byte says how many continuation bytes follow and the range the first
// of them must fall in.
bool LeadInfo(unsigned char b, std::size_t& length, unsigned char& low, unsigned char& high) {
    low = 0x80;
    high = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) length = 2;
    else if (b == 0xE0) length = 3, low = 0xA0;
    else if (b >= 0xE1 && b <= 0xEC) length = 3;
    else if (b == 0xED) length = 3, high = 0x9F;
    else if (b >= 0xEE && b <= 0xEF) length = 3;
    else if (b == 0xF0) length = 4, low = 0x90;
    else if (b >= 0xF1 && b <= 0xF3) length = 4;
    else if (b == 0xF4) length = 4, high = 0x8F;
    else return false;
    return true;
}

}  // namespace

Decoded Decode(std::string_view text, std::size_t pos) {
    const unsigned char b = static_cast<unsigned char>(text[pos]);
    if (b < 0x80) return {b, 1};
    std::size_t length;
    unsigned char low, high;
    if (!LeadInfo(b, length, low, high) || pos + length > text.size()) return {0xFFFD, 1};
    const unsigned char first = static_cast<unsigned char>(text[pos + 1]);
    if (first < low || first > high) return {0xFFFD, 1};
    std::uint32_t cp = b & (0xFF >> (length + 1));
    for (std::size_t i = 1; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[pos + i]);
        if (!IsContinuation(c)) return {0xFFFD, 1};
        cp = (cp << 6) | (c & 0x3F);
    }
    return {cp, length};
}

// Every byte that is not a continuation byte starts a character, and a valid
// sequence is at most four bytes, so the character covering pos starts at
// the nearest such byte at most three bytes back -- if that one's sequence
// reaches pos; otherwise pos is a stray continuation byte, its own character.
std::size_t CharStart(std::string_view text, std::size_t pos) {
    if (pos >= text.size()) return text.size();
    for (std::size_t back = 0; back < 4 && back <= pos; ++back) {
        const std::size_t start = pos - back;
        if (IsContinuation(static_cast<unsigned char>(text[start]))) continue;
        return start + Decode(text, start).bytes > pos ? start : pos;
    }
    return pos;
}

bool IsBoundary(std::string_view text, std::size_t pos) { return pos >= text.size() || CharStart(text, pos) == pos; }

std::size_t Next(std::string_view text, std::size_t pos) {
    return pos >= text.size() ? text.size() : pos + Decode(text, pos).bytes;
}

std::size_t Prev(std::string_view text, std::size_t pos) {
    if (pos == 0) return 0;
    return CharStart(text, (pos > text.size() ? text.size() : pos) - 1);
}

std::size_t FitPrefix(std::string_view text, std::size_t maxBytes) {
    return maxBytes >= text.size() ? text.size() : CharStart(text, maxBytes);
}

void Append(std::string& out, std::uint32_t cp) { gpi::EncodeChar(out, cp); }

}  // namespace pm::entryfield::utf8
