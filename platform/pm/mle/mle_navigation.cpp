// Steps through the text as the cursor keys and clicks do: characters (a
// CR LF and a UTF-8 sequence are one step each), words and blanks.  A word
// is letters, digits, '_' and any non-ASCII character.
#include "platform/pm/mle/mle_state.h"

namespace pm::mle {

namespace {
bool IsWordByte(unsigned char c) { return c >= 0x80 || c == '_' || (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z'); }
bool IsBlank(unsigned char c) { return c == ' ' || c == '\t'; }
}  // namespace

std::size_t PreviousChar(const MleState& s, std::size_t pos) {
    std::string_view t = s.text.Text();
    pos = s.text.Clamp(pos);
    if (pos == 0) return 0;
    if (pos >= 2 && t[pos - 1] == '\n' && t[pos - 2] == '\r') return pos - 2;
    // The character that ends exactly here, when valid UTF-8 does.
    for (std::size_t back = 2; back <= 4 && back <= pos; ++back) {
        if ((static_cast<unsigned char>(t[pos - back + 1]) & 0xC0) != 0x80) break;
        if (gpi::DecodeChar(t.substr(pos - back)).bytes == back) return pos - back;
    }
    return pos - 1;
}

std::size_t NextChar(const MleState& s, std::size_t pos) {
    std::string_view t = s.text.Text();
    if (pos >= t.size()) return t.size();
    if (t[pos] == '\r' && pos + 1 < t.size() && t[pos + 1] == '\n') return pos + 2;
    return pos + gpi::DecodeChar(t.substr(pos)).bytes;
}

// Ctrl+Left: back over blanks and punctuation, then to the start of the word.
std::size_t WordStart(const MleState& s, std::size_t pos) {
    std::string_view t = s.text.Text();
    pos = s.text.Clamp(pos);
    while (pos > 0 && !IsWordByte(static_cast<unsigned char>(t[pos - 1]))) --pos;
    while (pos > 0 && IsWordByte(static_cast<unsigned char>(t[pos - 1]))) --pos;
    return pos;
}

// Ctrl+Right: past the rest of the word, then to the start of the next one.
std::size_t WordEnd(const MleState& s, std::size_t pos) {
    std::string_view t = s.text.Text();
    pos = s.text.Clamp(pos);
    while (pos < t.size() && IsWordByte(static_cast<unsigned char>(t[pos]))) ++pos;
    while (pos < t.size() && !IsWordByte(static_cast<unsigned char>(t[pos]))) ++pos;
    return pos;
}

std::pair<std::size_t, std::size_t> WordAround(const MleState& s, std::size_t pos) {
    std::size_t line = s.text.LineFromChar(pos);
    std::size_t start = s.text.LineStart(line), end = s.text.LineContentEnd(line);
    std::string_view t = s.text.Text();
    pos = std::min(s.text.Clamp(pos), end);
    if (pos == end) {
        if (pos == start) return {pos, pos};
        --pos;  // past the line's end: the last character's word
    }
    auto same = [&](unsigned char c) {
        unsigned char here = static_cast<unsigned char>(t[pos]);
        if (IsWordByte(here)) return IsWordByte(c);
        if (IsBlank(here)) return IsBlank(c);
        return false;
    };
    if (!IsWordByte(static_cast<unsigned char>(t[pos])) && !IsBlank(static_cast<unsigned char>(t[pos])))
        return {pos, NextChar(s, pos)};
    std::size_t from = pos, to = pos + 1;
    while (from > start && same(static_cast<unsigned char>(t[from - 1]))) --from;
    while (to < end && same(static_cast<unsigned char>(t[to]))) ++to;
    return {from, to};
}

}  // namespace pm::mle
