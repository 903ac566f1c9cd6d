/*
 * Turns each edit of a one-line UTF-8 text into a byte range to remove and bytes to put there.
 * Typing, pasting, deleting and transposing go through Replace, which cuts the new bytes to the
 * limit, writes them, zeroes the spare buffer and drops the selection; SetText does the same for
 * the whole line. Replace checks neither order nor boundaries, so its callers pass from <= to,
 * both on character boundaries. The Result handed back tells the window side whether to notify the
 * owner.
 */
#include "platform/pm/controls/entryfield/edit_model.h"

#include <algorithm>

#include "platform/text/cluster.h"
#include "platform/text/utf8.h"
#include "platform/text/words.h"

namespace pm::entryfield {

// Bytes are tested unsigned, so those from 0x80 up, the parts of longer UTF-8 characters, are
// kept. "a\r\nb\tc" becomes "a b c": the CR is skipped and the LF gives the one blank.
std::string JoinLines(std::string_view pasted) {
    std::string line;
    line.reserve(pasted.size());
    for (std::size_t i = 0; i < pasted.size(); ++i) {
        const unsigned char b = static_cast<unsigned char>(pasted[i]);
        if (b == '\r' && i + 1 < pasted.size() && pasted[i + 1] == '\n') continue;  // CR LF: one break
        if (b == '\r' || b == '\n' || b == '\t') line += ' ';
        else if (b >= 0x20 && b != 0x7F) line += char(b);
    }
    return line;
}

// The view points into the line's own buffer and holds good only until the text next changes.
std::string_view EditModel::SelectedText() const {
    return std::string_view(line).substr(SelectionStart(), SelectionEnd() - SelectionStart());
}

std::size_t EditModel::Snap(std::size_t pos) const { return text::ClusterStart(line, pos); }

void EditModel::WipeSpare() {
    // Growing to the capacity never moves the buffer, and fills with zeros.
    const std::size_t size = line.size();
    line.resize(line.capacity(), '\0');
    line.resize(size);
}

void EditModel::SetLimit(std::size_t bytes) {
    limit = bytes;
    if (bytes > line.capacity() && bytes <= kMaxReserve) {
        // The text moves to a buffer of the new size; the old one is zeroed before it is freed.
        std::string bigger;
        bigger.reserve(bytes);
        bigger.assign(line);
        // Overwrites the old text in place over the whole capacity; this has to come after the
        // copy and before the swap, which leaves the old buffer in bigger to be freed.
        line.assign(line.capacity(), '\0');
        line.swap(bigger);
        WipeSpare();
    }
}

EditModel::Result EditModel::SetText(std::string_view text) {
    const std::size_t fit = text::FitClusters(text, limit);
    // Compared before the assignment, while the old text is still there. At a limit of 509, 600
    // plain letters fit to 509 and overflow; setting them again reports no change.
    Result r{line != text.substr(0, fit), fit < text.size()};
    line.assign(text.substr(0, fit));
    cursor = anchor = line.size();
    WipeSpare();
    return r;
}

void EditModel::Select(std::size_t newAnchor, std::size_t newCursor) {
    anchor = Snap(newAnchor);
    cursor = Snap(newCursor);
}

void EditModel::PlaceCursor(std::size_t pos, bool extend) {
    cursor = Snap(pos);
    if (!extend) anchor = cursor;
}

void EditModel::SelectWordAt(std::size_t pos) {
    auto [from, to] = WordAt(pos);
    Select(from, to);
}

void EditModel::MoveCursor(Move move, bool extend) {
    // Word moves, Home and End do not collapse first but start from the cursor. With 2 to 5
    // selected, Right goes to 5 even when the cursor is at 2.
    if (!extend && HasSelection() && (move == Move::CharLeft || move == Move::CharRight)) {
        PlaceCursor(move == Move::CharLeft ? SelectionStart() : SelectionEnd(), false);
        return;
    }
    std::size_t to = cursor;
    switch (move) {
    case Move::CharLeft: to = text::PreviousCluster(line, cursor); break;
    case Move::CharRight: to = text::NextCluster(line, cursor); break;
    case Move::WordLeft: to = WordLeftOf(cursor); break;
    case Move::WordRight: to = WordRightOf(cursor); break;
    case Move::Home: to = 0; break;
    case Move::End: to = line.size(); break;
    }
    PlaceCursor(to, extend);
}

std::size_t EditModel::WordLeftOf(std::size_t pos) const { return text::WordLeft(line, pos); }

std::size_t EditModel::WordRightOf(std::size_t pos) const { return text::WordRight(line, pos); }

std::pair<std::size_t, std::size_t> EditModel::WordAt(std::size_t pos) const { return text::WordAround(line, pos); }

EditModel::Result EditModel::Replace(std::size_t from, std::size_t to, std::string_view with) {
    const std::size_t kept = line.size() - (to - from);
    // A lowered limit can leave kept above it, and the unsigned difference would wrap. With limit
    // 10, a line of 8 and 2 bytes replaced, kept is 6 and room 4.
    const std::size_t room = kept < limit ? limit - kept : 0;
    const std::size_t fit = text::FitClusters(with, room);
    Result r{false, fit < with.size()};
    if (fit == 0 && from == to) return r;
    line.replace(from, to - from, with.substr(0, fit));
    WipeSpare();
    r.changed = true;
    // Inserted bytes can join a stray byte before them into one character;
    // the cursor then goes behind that character, never into it.
    std::size_t end = from + fit;
    if (!text::IsClusterBoundary(line, end)) end = text::NextCluster(line, text::ClusterStart(line, end));
    cursor = anchor = end;
    return r;
}

EditModel::Result EditModel::Type(std::uint32_t codepoint) {
    std::string bytes;
    text::EncodeChar(bytes, codepoint);
    std::size_t from = SelectionStart(), to = SelectionEnd();
    if (!HasSelection() && !insertMode) to = text::NextCluster(line, cursor);
    // Tested here so that a refused character leaves the selection alone; Replace would delete it
    // and insert nothing. At limit 4 with the d of "abcd" selected, a 3-byte character makes 3 + 3
    // and is refused.
    if (line.size() - (to - from) + bytes.size() > limit) return {false, true};
    return Replace(from, to, bytes);
}

EditModel::Result EditModel::Insert(std::string_view bytes) { return Replace(SelectionStart(), SelectionEnd(), bytes); }

EditModel::Result EditModel::DeleteSelection() {
    if (!HasSelection()) return {};
    return Replace(SelectionStart(), SelectionEnd(), {});
}

EditModel::Result EditModel::Backspace() {
    if (HasSelection()) return DeleteSelection();
    if (cursor == 0) return {};
    return Replace(text::PreviousCluster(line, cursor), cursor, {});
}

EditModel::Result EditModel::Delete() {
    if (HasSelection()) return DeleteSelection();
    if (cursor == line.size()) return {};
    return Replace(cursor, text::NextCluster(line, cursor), {});
}

EditModel::Result EditModel::DeleteWordBack() {
    if (HasSelection()) return DeleteSelection();
    const std::size_t from = WordLeftOf(cursor);
    if (from == cursor) return {};
    return Replace(from, cursor, {});
}

EditModel::Result EditModel::DeleteRange(std::size_t from, std::size_t to) {
    // Both ends snap back, so a range inside one character becomes empty and deletes nothing.
    from = Snap(std::min(from, line.size()));
    to = Snap(std::min(to, line.size()));
    if (to < from) std::swap(from, to);
    if (from == to) return {};
    return Replace(from, to, {});
}

EditModel::Result EditModel::Transpose() {
    std::size_t middle = cursor;
    // "abc" with the cursor at 3: middle steps back to 2, the range is 1 to 3 and the line becomes
    // "acb".
    if (middle == line.size()) middle = text::PreviousCluster(line, middle);
    if (middle == 0 || HasSelection()) return {};
    const std::size_t from = text::PreviousCluster(line, middle), to = text::NextCluster(line, middle);
    const std::string swapped = line.substr(middle, to - middle) + line.substr(from, middle - from);
    // Two equal characters report no change, but the cursor still passes both.
    if (swapped == line.substr(from, to - from)) {
        cursor = anchor = to;
        return {};
    }
    return Replace(from, to, swapped);
}

}  // namespace pm::entryfield
