/*
 * Holds one line of UTF-8 text with a cursor and an anchor, both byte offsets on cluster
 * boundaries; the selection is what lies between them. Typing, pasting and deleting end in
 * Replace, which applies the byte limit, puts the cursor behind the new text and drops the
 * selection, while SetText swaps the whole text without it. The Result handed back says whether
 * the text changed and whether something did not fit.
 */
#include "platform/pm/entryfield/edit_model.h"

#include "platform/text/cluster.h"
#include "platform/text/utf8.h"
#include "platform/text/words.h"

namespace pm::entryfield {

std::string JoinLines(std::string_view pasted) {
    std::string line;
    line.reserve(pasted.size());
    for (std::size_t i = 0; i < pasted.size(); ++i) {
        // Unsigned, because where char is signed a byte of 0x80 or more would compare below 0x20
        // and UTF-8 characters would be dropped as control bytes.
        const unsigned char b = static_cast<unsigned char>(pasted[i]);
        if (b == '\r' && i + 1 < pasted.size() && pasted[i + 1] == '\n') continue;  // CR LF: one break
        if (b == '\r' || b == '\n' || b == '\t') line += ' ';
        else if (b >= 0x20 && b != 0x7F) line += char(b);
    }
    return line;
}

std::string_view EditModel::SelectedText() const {
    return std::string_view(text_).substr(SelectionStart(), SelectionEnd() - SelectionStart());
}

std::size_t EditModel::Snap(std::size_t pos) const { return text::ClusterStart(text_, pos); }

EditModel::Result EditModel::SetText(std::string_view text) {
    const std::size_t fit = text::FitClusters(text, limit_);
    // Compared before text_ is overwritten. Setting the same text again reports no change, though
    // the cursor still goes to the end.
    Result r{text_ != text.substr(0, fit), fit < text.size()};
    text_.assign(text.substr(0, fit));
    cursor_ = anchor_ = text_.size();
    return r;
}

void EditModel::Select(std::size_t anchor, std::size_t cursor) {
    anchor_ = Snap(anchor);
    cursor_ = Snap(cursor);
}

void EditModel::PlaceCursor(std::size_t pos, bool extend) {
    cursor_ = Snap(pos);
    if (!extend) anchor_ = cursor_;
}

void EditModel::SelectWordAt(std::size_t pos) {
    auto [from, to] = WordAt(pos);
    Select(from, to);
}

void EditModel::MoveCursor(Move move, bool extend) {
    // With a selection, a plain left or right only collapses it to that side: with bytes 2 to 5
    // selected, left goes to 2 and right to 5.
    if (!extend && HasSelection() && (move == Move::CharLeft || move == Move::CharRight)) {
        PlaceCursor(move == Move::CharLeft ? SelectionStart() : SelectionEnd(), false);
        return;
    }
    std::size_t to = cursor_;
    switch (move) {
    case Move::CharLeft: to = text::PreviousCluster(text_, cursor_); break;
    case Move::CharRight: to = text::NextCluster(text_, cursor_); break;
    case Move::WordLeft: to = WordLeftOf(cursor_); break;
    case Move::WordRight: to = WordRightOf(cursor_); break;
    case Move::Home: to = 0; break;
    case Move::End: to = text_.size(); break;
    }
    PlaceCursor(to, extend);
}

std::size_t EditModel::WordLeftOf(std::size_t pos) const { return text::WordLeft(text_, pos); }

std::size_t EditModel::WordRightOf(std::size_t pos) const { return text::WordRight(text_, pos); }

std::pair<std::size_t, std::size_t> EditModel::WordAt(std::size_t pos) const { return text::WordAround(text_, pos); }

EditModel::Result EditModel::Replace(std::size_t from, std::size_t to, std::string_view with) {
    const std::size_t kept = text_.size() - (to - from);
    // Replaced bytes count as room: with limit 10, 8 bytes held and 3 of them replaced, 5 are kept
    // and 5 may come in. The test keeps the unsigned subtraction from wrapping when kept is above
    // the limit.
    const std::size_t room = kept < limit_ ? limit_ - kept : 0;
    const std::size_t fit = text::FitClusters(with, room);
    Result r{false, fit < with.size()};
    if (fit == 0 && from == to) return r;
    text_.replace(from, to - from, with.substr(0, fit));
    r.changed = true;
    // Inserted bytes can join a stray byte before them into one character;
    // the cursor then goes behind that character, never into it.
    std::size_t end = from + fit;
    if (!text::IsClusterBoundary(text_, end)) end = text::NextCluster(text_, text::ClusterStart(text_, end));
    cursor_ = anchor_ = end;
    return r;
}

EditModel::Result EditModel::Type(std::uint32_t codepoint) {
    std::string bytes;
    text::EncodeChar(bytes, codepoint);
    std::size_t from = SelectionStart(), to = SelectionEnd();
    if (!HasSelection() && !insertMode_) to = text::NextCluster(text_, cursor_);
    // Refused here, before Replace, so that a character that does not fit leaves the selection or
    // the overtyped cluster alone. Replace would remove it and insert nothing. With limit 5 and 5
    // bytes held, overtyping 1 byte with a 3-byte character would make 7, so nothing changes.
    if (text_.size() - (to - from) + bytes.size() > limit_) return {false, true};
    return Replace(from, to, bytes);
}

EditModel::Result EditModel::Insert(std::string_view bytes) { return Replace(SelectionStart(), SelectionEnd(), bytes); }

EditModel::Result EditModel::DeleteSelection() {
    if (!HasSelection()) return {};
    return Replace(SelectionStart(), SelectionEnd(), {});
}

EditModel::Result EditModel::Backspace() {
    if (HasSelection()) return DeleteSelection();
    if (cursor_ == 0) return {};
    return Replace(text::PreviousCluster(text_, cursor_), cursor_, {});
}

EditModel::Result EditModel::Delete() {
    if (HasSelection()) return DeleteSelection();
    if (cursor_ == text_.size()) return {};
    return Replace(cursor_, text::NextCluster(text_, cursor_), {});
}

EditModel::Result EditModel::DeleteWordBack() {
    if (HasSelection()) return DeleteSelection();
    const std::size_t from = WordLeftOf(cursor_);
    if (from == cursor_) return {};
    return Replace(from, cursor_, {});
}

}  // namespace pm::entryfield
