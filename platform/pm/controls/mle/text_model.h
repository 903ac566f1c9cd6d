// The text of a multi-line edit control, without any window: the bytes as
// given (UTF-8 or anything else), an index of where each line starts, the
// attribute runs the text is drawn with, the text limit and the selection.
//
// A line ends behind a line feed; a carriage return right before that line
// feed belongs to the line's ending, a carriage return anywhere else is an
// ordinary character.  So the index only needs the line feeds, and a CR LF
// split across two insertions joins by itself.  A text ending in a line feed
// has an empty last line behind it; an empty text has one empty line.
//
// Positions are byte offsets.  Every position handed in is clamped to the
// text: past the end means the end.
//
// Attributes come in runs, each from its first byte up to the next run's.
// Text inserted without runs continues the run in front of it; a run whose
// start is deleted goes on from where the deletion ended, so text that stays
// keeps its attributes.  A text that never had any is drawn in the
// control's own colours and costs nothing for them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ansi/text_attr.h"

namespace pm::mle {

// What one edit did: `removed` bytes at `position` were replaced by
// `inserted` bytes.  Enough to carry any position across the edit.
struct Edit {
    std::size_t position = 0;
    std::size_t removed = 0;
    std::size_t inserted = 0;
    std::size_t firstLine = 0;  // first line whose content changed
    bool linesChanged = false;  // lines were added or removed
};

// Where a position that was at `pos` before the edit is afterwards.  A
// position inside the removed bytes goes to the edit's start; one at the
// edit's start stays in front of inserted text.
std::size_t MapPosition(std::size_t pos, const Edit& edit);

class TextModel {
public:
    static constexpr std::size_t kNoLimit = std::numeric_limits<std::int32_t>::max();

    TextModel();

    std::string_view Text() const { return std::string_view(bytes.data() + head, Length()); }
    std::size_t Length() const { return bytes.size() - head; }
    std::size_t Clamp(std::size_t pos) const { return pos < Length() ? pos : Length(); }

    // The limit only stops growth: a limit below the current length is
    // kept, and edits that do not lengthen the text still go in.
    std::size_t Limit() const { return limit; }
    void SetLimit(std::size_t newLimit);

    std::size_t LineCount() const { return starts.size() - firstLine; }
    // The line a position is on; the end (and anything past it) is on the last line.
    std::size_t LineFromChar(std::size_t pos) const;
    // First byte of a line; line must be below LineCount().
    std::size_t LineStart(std::size_t line) const { return starts[firstLine + line] - head; }
    // Where the line's characters end: before its LF or CR LF.
    std::size_t LineContentEnd(std::size_t line) const;
    // Start of the next line, or the text's length for the last line.
    std::size_t LineEnd(std::size_t line) const;
    std::string_view LineContent(std::size_t line) const;

    std::size_t Anchor() const { return anchor; }
    std::size_t Cursor() const { return cursor; }
    std::size_t SelectionMin() const { return anchor < cursor ? anchor : cursor; }
    std::size_t SelectionMax() const { return anchor < cursor ? cursor : anchor; }
    std::string_view SelectedText() const;
    void Select(std::size_t newAnchor, std::size_t newCursor);

    // Bytes by which replacing the selection with `length` bytes would take
    // the text past its limit; 0 when it fits.
    std::size_t Overflow(std::size_t length) const;
    // Replaces the selection with text; the cursor (and anchor) end behind
    // it.  Refuses (returns false, changes nothing) when Overflow() is not 0.
    bool Insert(std::string_view text, Edit* edit = nullptr) { return Insert(text, {}, edit); }
    // The same with the text's attributes: runs from 0 on, in order.
    bool Insert(std::string_view text, std::span<const AttrRun> runs, Edit* edit = nullptr);
    // Removes up to count bytes from start (both clamped); returns how many.
    // The selection moves with the text.
    std::size_t Delete(std::size_t start, std::size_t count, Edit* edit = nullptr);
    // Replaces the whole text regardless of the limit; selection at 0.
    void SetText(std::string_view text);

    // The attributes of the character at pos (at the end: of the last one),
    // and where the run holding it ends.
    TextAttr AttrAt(std::size_t pos) const;
    std::size_t AttrEnd(std::size_t pos) const;

    // A per-line slot for the view's measurement of the line (its width in
    // pixels), -1 when unknown.  Every edit resets the slots of the lines
    // whose content it changed, so a cached value always belongs to the
    // line's current content.
    int CachedWidth(std::size_t line) const { return widths[firstLine + line]; }
    void SetCachedWidth(std::size_t line, int width) const { widths[firstLine + line] = width; }
    void ForgetWidths() const;
    // The widest line's measurement, kept as output comes in at the end and
    // old lines go from the front, so asking costs nothing per line kept:
    // the lines from FirstUnfolded() on must be measured before Widest() is
    // asked.  Any other edit starts it again from line 0.
    std::size_t FirstUnfolded() const;
    int Widest() const;

private:
    // The text is the bytes from head on; the lines are the entries from
    // firstLine on, each the offset in bytes (not in the text) where its
    // line starts.  Deleting from the front only moves head and firstLine,
    // so trimming a full pane costs nothing per byte or line kept; the dead
    // front is dropped once it outgrows the text (see DropDeadFront).
    void Replace(std::size_t pos, std::size_t removed, std::string_view text, std::span<const AttrRun> runs,
                 Edit* edit);
    void Append(std::string_view text);  // behind the text, no bytes removed
    // The runs of text going in at offset `at` of bytes in place of
    // `removed` bytes; called before the bytes change.
    void AppendRuns(std::size_t at, std::span<const AttrRun> runs);
    void ReplaceRuns(std::size_t at, std::size_t removed, std::size_t inserted, std::span<const AttrRun> runs);
    void MergeRuns(std::size_t from, std::size_t to);  // entries: drops empty runs and repeats
    bool HasRuns() const { return firstRun < storedRuns.size(); }
    std::size_t RunEntryOf(std::size_t offset) const;  // the run holding byte `offset` of bytes
    // The first bytes, nothing inserted; keptLine is the entry of the line
    // holding the first byte kept.
    void DeleteFront(std::size_t removed, std::size_t keptLine);
    void DropDeadFront();
    // The entry of starts of the line holding byte `offset` of bytes; the
    // end (and past it) is on the last line.
    std::size_t EntryOf(std::size_t offset) const;

    std::string bytes;                // a dead front of head bytes, then the text
    std::size_t head = 0;             // where the text starts in bytes
    std::vector<std::size_t> starts;  // offset in bytes of each line's first byte; starts[firstLine] == head
    mutable std::vector<int> widths;  // one measurement slot per entry of starts, -1 unknown
    std::size_t firstLine = 0;        // entry of starts and widths of line 0; those before are dead
    // The lines that may yet be the widest (a line with one as wide or
    // wider behind it never can): entries in order, widths decreasing, the
    // widest first.  Lines come in at the back and leave at the front.
    struct Measured {
        std::size_t entry;  // of starts
        int width;
    };
    mutable std::deque<Measured> widest;
    mutable std::size_t foldedTo = 0;  // entries of starts before it are folded into widest
    void ForgetWidest() const;         // every line to be folded in again
    struct Run {
        std::size_t offset;  // in bytes, like starts
        TextAttr attr;
    };
    std::vector<Run> storedRuns;   // by offset; none live: all in the control's own colours
    std::size_t firstRun = 0;      // entry of storedRuns of the run holding the text's first byte (at head)
    std::size_t limit = kNoLimit;  // growth stops here
    std::size_t anchor = 0;        // where the selection started
    std::size_t cursor = 0;        // where it ends: the caret
};

}  // namespace pm::mle
