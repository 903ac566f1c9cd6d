// The entry field's text, cursor and selection, without any window: what
// every key, click and clipboard action does to the line.
//
// The text is UTF-8 bytes.  Cursor and anchor are byte offsets that always
// lie on boundaries of the characters the user sees (grapheme clusters); the
// selection is the range between them.  The text limit counts bytes and is
// never exceeded, and an insertion that would pass it keeps only the whole
// characters that fit.
//
// The line may be a secret (ES_UNREADABLE): its buffer is kept at the size
// of the limit, so it never moves and leaves no copy behind, and the bytes
// past the text are zeroed after every change, so text deleted or replaced
// is gone from memory, not only from view.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace pm::entryfield {

// Pasted text made into one line: each line break (CR LF, LF or CR) and each
// tab becomes a blank; other control characters are dropped.  An entry field
// holds one line, so a multi-line paste arrives whole, its lines joined.
std::string JoinLines(std::string_view pasted);

class EditModel {
public:
    // Every line the field holds fits a 510-byte buffer with its zero.
    static constexpr std::size_t kDefaultLimit = 509;

    enum class Move { CharLeft, CharRight, WordLeft, WordRight, Home, End };

    struct Result {
        bool changed = false;   // the text is different
        bool overflow = false;  // some or all of the new text did not fit the limit
    };

    const std::string& Text() const { return line; }
    std::size_t Cursor() const { return cursor; }
    std::size_t Anchor() const { return anchor; }
    bool HasSelection() const { return cursor != anchor; }
    std::size_t SelectionStart() const { return cursor < anchor ? cursor : anchor; }
    std::size_t SelectionEnd() const { return cursor < anchor ? anchor : cursor; }
    std::string_view SelectedText() const;

    bool InsertMode() const { return insertMode; }
    void SetInsertMode(bool insert) { insertMode = insert; }

    EditModel() { line.reserve(kDefaultLimit); }

    std::size_t Limit() const { return limit; }
    // A lower limit leaves longer text as it is; it only stops growth.
    void SetLimit(std::size_t bytes);

    // Replaces the whole text (cut at the limit), cursor at the end, no selection.
    Result SetText(std::string_view text);

    // Positions are snapped back to a character boundary and into the text.
    void Select(std::size_t newAnchor, std::size_t newCursor);
    void SelectAll() { Select(0, line.size()); }
    void SelectWordAt(std::size_t pos);
    void PlaceCursor(std::size_t pos, bool extend);
    // A move without extend from a selection first collapses it (Left/Right
    // to its start/end).
    void MoveCursor(Move move, bool extend);

    // A typed character: replaces the selection, else in overwrite mode the
    // character under the cursor; refused whole when it does not fit.
    Result Type(std::uint32_t codepoint);
    // Inserted bytes (a paste) replace the selection; what passes the limit
    // is cut after the last whole character that fits.
    Result Insert(std::string_view bytes);
    Result Backspace();       // the selection, else the character before the cursor
    Result Delete();          // the selection, else the character after the cursor
    Result DeleteWordBack();  // the selection, else back to the start of the word
    Result DeleteSelection();
    // Deletes [from, to) (snapped to characters, in either order); the
    // cursor goes where the range began.
    Result DeleteRange(std::size_t from, std::size_t to);
    // Swaps the character before the cursor with the one after it and moves
    // past both; at the end of the line, the last two.
    Result Transpose();

    // Word boundaries, as in every text control (platform/text/words.h).
    std::size_t WordLeftOf(std::size_t pos) const;                      // start of the word before pos
    std::size_t WordRightOf(std::size_t pos) const;                     // start of the next word after pos
    std::pair<std::size_t, std::size_t> WordAt(std::size_t pos) const;  // the run covering pos

private:
    Result Replace(std::size_t from, std::size_t to, std::string_view with);
    std::size_t Snap(std::size_t pos) const;
    void WipeSpare();  // zeroes the buffer's bytes past the text

    // Up to this limit the buffer is made as big as the limit at once.
    static constexpr std::size_t kMaxReserve = 64 * 1024;

    std::string line;                   // the line, UTF-8 bytes
    std::size_t cursor = 0;             // where typing goes; the moving end of the selection
    std::size_t anchor = 0;             // the fixed end of the selection (== cursor: none)
    bool insertMode = true;             // false: typing overwrites
    std::size_t limit = kDefaultLimit;  // most bytes the text may grow to
};

}  // namespace pm::entryfield
