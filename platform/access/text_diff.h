// Texts as the bridge sees them: valid UTF-8, counted in characters, and
// the edits that turn one into the next.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace a11y {

// Each invalid byte, and each zero byte (which the bus cannot carry in a
// string), becomes U+FFFD; everything else stays as it is.
std::string ValidUtf8(std::string_view bytes);
// Characters of valid UTF-8.
long CharCount(std::string_view valid);
// The byte offset of character `chars` of valid UTF-8 (clamped to its end).
std::size_t ByteOfChar(std::string_view valid, long chars);
// The same for bytes as a control holds them: each invalid byte is one
// character, as ValidUtf8 makes it.
std::size_t RawByteOfChar(std::string_view raw, long chars);
long RawCharCount(std::string_view raw);

// One step of turning a text into another: `removed` goes from character
// `offset`, then `inserted` comes in there.
struct TextEdit {
    long offset = 0;
    std::string removed;
    std::string inserted;
};
// The fewest characters changed, as at most two steps to apply in order:
// either one replacement somewhere (what an edit of a line makes), or lines
// gone from the front and text added at the end (what a log that drops its
// oldest lines makes).  Both texts valid UTF-8.
std::vector<TextEdit> Diff(std::string_view before, std::string_view after);

// The last `lines` lines of a text (a line feed at its very end ends the
// last line, it starts none).
std::string_view LastLines(std::string_view text, std::size_t lines);

}  // namespace a11y
