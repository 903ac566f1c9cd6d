// Valid UTF-8 for the bus, character counts and the edits between texts.
#include "platform/access/text_diff.h"

#include "platform/text/utf8.h"

namespace a11y {

namespace {

// UTF-8 marks the bytes after a character's first as 10xxxxxx: in "é" (C3 A9), A9 & C0 is 80, C3 &
// C0 is C0.
bool Continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

}  // namespace

// The result can outgrow the reserved size, as one bad byte becomes three.
std::string ValidUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        text::Char c = text::DecodeAt(bytes, i);
        if (c.Invalid() || c.codepoint == 0) out += kReplacement;
        else out.append(bytes.substr(i, c.bytes));
        i += c.bytes;
    }
    return out;
}

// Counts first bytes only, so stray continuation bytes would go uncounted: hence valid input.
long CharCount(std::string_view valid) {
    long n = 0;
    for (char c : valid) n += Continuation(c) ? 0 : 1;
    return n;
}

// Tests the count at character starts only: for "éa" and 1 it passes bytes 0 and 1 and returns 2.
// A negative count gives the end.
std::size_t ByteOfChar(std::string_view valid, long chars) {
    std::size_t i = 0;
    for (; i < valid.size(); ++i) {
        if (Continuation(valid[i])) continue;
        if (chars-- == 0) return i;
    }
    return valid.size();
}

// Unlike ByteOfChar, a negative count gives 0.
std::size_t RawByteOfChar(std::string_view raw, long chars) {
    std::size_t i = 0;
    while (i < raw.size() && chars-- > 0) i += text::DecodeAt(raw, i).bytes;
    return i < raw.size() ? i : raw.size();
}

long RawCharCount(std::string_view raw) {
    long n = 0;
    for (std::size_t i = 0; i < raw.size(); i += text::DecodeAt(raw, i).bytes) ++n;
    return n;
}

std::vector<TextEdit> Diff(std::string_view before, std::string_view after) {
    std::vector<TextEdit> edits;
    if (before == after) return edits;
    // One replacement: what both share at the front and at the back, cut
    // back to whole characters.
    std::size_t shortest = std::min(before.size(), after.size());
    std::size_t front = 0;
    while (front < shortest && before[front] == after[front]) ++front;
    while (front > 0 && front < before.size() && Continuation(before[front])) --front;
    // Stopping at shortest - front keeps the shared ends from overlapping: "aa" to "aaa" has front
    // 2, back 0. Backing off then undoes a match inside a character, as A9 in C3 A9 against C4 A9.
    std::size_t back = 0;
    while (back < shortest - front && before[before.size() - 1 - back] == after[after.size() - 1 - back]) ++back;
    while (back > 0 && Continuation(before[before.size() - back])) --back;
    const std::size_t replaceCost = (before.size() - front - back) + (after.size() - front - back);
    // Lines gone from the front: the first line start from which the rest
    // of `before` begins `after`.
    std::size_t dropped = before.size();
    // "a\nb\n" to "b\nc\n" fails at 0 and matches at 2. The loop's ++start steps past the line
    // feed found.
    for (std::size_t start = 0;; ++start) {
        if (after.substr(0, before.size() - start) == before.substr(start)) {
            dropped = start;
            break;
        }
        start = before.find('\n', start);
        if (start == std::string_view::npos) break;
    }
    const std::size_t kept = before.size() - dropped;
    // Costs are in bytes. In that example this is 2 + 2 against 3 + 3 for the replacement. With no
    // match kept is 0, and the shift can't win.
    const std::size_t shiftCost = dropped + (after.size() - kept);
    if (shiftCost < replaceCost) {
        if (dropped) edits.push_back(TextEdit{0, std::string(before.substr(0, dropped)), {}});
        // The offset counts in the text left after the removal, so the order of the two edits
        // matters.
        if (after.size() > kept)
            edits.push_back(TextEdit{CharCount(after.substr(0, kept)), {}, std::string(after.substr(kept))});
        return edits;
    }
    TextEdit edit;
    edit.offset = CharCount(before.substr(0, front));
    edit.removed = before.substr(front, before.size() - front - back);
    edit.inserted = after.substr(front, after.size() - front - back);
    edits.push_back(std::move(edit));
    return edits;
}

// For "a\nb\nc\n" and 2, the search starts before the last feed, finds 3, then 1, and returns
// "b\nc\n". The result views the caller's bytes.
std::string_view LastLines(std::string_view text, std::size_t lines) {
    if (lines == 0) return text.substr(text.size());
    std::size_t end = text.size();
    if (end > 0 && text[end - 1] == '\n') --end;
    std::size_t start = end;
    while (start > 0) {
        std::size_t feed = text.rfind('\n', start - 1);
        if (feed == std::string_view::npos) return text;
        if (--lines == 0) return text.substr(feed + 1);
        start = feed;
    }
    return text;
}

}  // namespace a11y
