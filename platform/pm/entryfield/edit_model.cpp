#include "platform/pm/entryfield/edit_model.h"

#include "platform/pm/entryfield/utf8.h"

namespace pm::entryfield {

namespace {

enum class CharClass { Blank, Alnum, Other };

CharClass ClassOf(std::uint32_t cp) {
    if (cp == ' ' || cp == '\t' || cp == 0xA0 || cp == 0x1680 || (cp >= 0x2000 && cp <= 0x200A) || cp == 0x202F ||
        cp == 0x205F || cp == 0x3000)
        return CharClass::Blank;
    if (cp < 0x80) {
        const bool alnum = (cp >= '0' && cp <= '9') || (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z') || cp == '_';
        return alnum ? CharClass::Alnum : CharClass::Other;
    }
    // Outside ASCII: the common punctuation blocks, and an invalid byte, are
    // not letters; everything else is taken as one.
    if ((cp >= 0xA1 && cp <= 0xBF && cp != 0xAA && cp != 0xB5 && cp != 0xBA) || cp == 0xD7 || cp == 0xF7 ||
        (cp >= 0x2010 && cp <= 0x205E) || cp == 0xFFFD)
        return CharClass::Other;
    return CharClass::Alnum;
}

CharClass ClassAt(std::string_view text, std::size_t pos) { return ClassOf(utf8::Decode(text, pos).codepoint); }

}  // namespace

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

std::string_view EditModel::SelectedText() const {
    return std::string_view(text_).substr(SelectionStart(), SelectionEnd() - SelectionStart());
}

std::size_t EditModel::Snap(std::size_t pos) const { return utf8::CharStart(text_, pos); }

EditModel::Result EditModel::SetText(std::string_view text) {
    const std::size_t fit = utf8::FitPrefix(text, limit_);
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
    if (!extend && HasSelection() && (move == Move::CharLeft || move == Move::CharRight)) {
        PlaceCursor(move == Move::CharLeft ? SelectionStart() : SelectionEnd(), false);
        return;
    }
    std::size_t to = cursor_;
    switch (move) {
    case Move::CharLeft: to = utf8::Prev(text_, cursor_); break;
    case Move::CharRight: to = utf8::Next(text_, cursor_); break;
    case Move::WordLeft: to = WordLeftOf(cursor_); break;
    case Move::WordRight: to = WordRightOf(cursor_); break;
    case Move::Home: to = 0; break;
    case Move::End: to = text_.size(); break;
    }
    PlaceCursor(to, extend);
}

std::size_t EditModel::WordLeftOf(std::size_t pos) const {
    pos = Snap(pos);
    while (pos > 0) {
        const std::size_t prev = utf8::Prev(text_, pos);
        if (ClassAt(text_, prev) != CharClass::Blank) break;
        pos = prev;
    }
    if (pos == 0) return 0;
    const CharClass word = ClassAt(text_, utf8::Prev(text_, pos));
    while (pos > 0) {
        const std::size_t prev = utf8::Prev(text_, pos);
        if (ClassAt(text_, prev) != word) break;
        pos = prev;
    }
    return pos;
}

std::size_t EditModel::WordRightOf(std::size_t pos) const {
    pos = Snap(pos);
    if (pos < text_.size()) {
        const CharClass here = ClassAt(text_, pos);
        if (here != CharClass::Blank)
            while (pos < text_.size() && ClassAt(text_, pos) == here) pos = utf8::Next(text_, pos);
    }
    while (pos < text_.size() && ClassAt(text_, pos) == CharClass::Blank) pos = utf8::Next(text_, pos);
    return pos;
}

std::pair<std::size_t, std::size_t> EditModel::WordAt(std::size_t pos) const {
    if (text_.empty()) return {0, 0};
    pos = Snap(pos);
    if (pos == text_.size()) pos = utf8::Prev(text_, pos);  // past the end: the last run
    const CharClass here = ClassAt(text_, pos);
    std::size_t from = pos, to = utf8::Next(text_, pos);
    while (from > 0 && ClassAt(text_, utf8::Prev(text_, from)) == here) from = utf8::Prev(text_, from);
    while (to < text_.size() && ClassAt(text_, to) == here) to = utf8::Next(text_, to);
    return {from, to};
}

EditModel::Result EditModel::Replace(std::size_t from, std::size_t to, std::string_view with) {
    const std::size_t kept = text_.size() - (to - from);
    const std::size_t room = kept < limit_ ? limit_ - kept : 0;
    const std::size_t fit = utf8::FitPrefix(with, room);
    Result r{false, fit < with.size()};
    if (fit == 0 && from == to) return r;
    text_.replace(from, to - from, with.substr(0, fit));
    r.changed = true;
    // Inserted bytes can join a stray byte before them into one character;
    // the cursor then goes behind that character, never into it.
    std::size_t end = from + fit;
    if (!utf8::IsBoundary(text_, end)) end = utf8::Next(text_, utf8::CharStart(text_, end));
    cursor_ = anchor_ = end;
    return r;
}

EditModel::Result EditModel::Type(std::uint32_t codepoint) {
    std::string bytes;
    utf8::Append(bytes, codepoint);
    std::size_t from = SelectionStart(), to = SelectionEnd();
    if (!HasSelection() && !insertMode_) to = utf8::Next(text_, cursor_);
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
    return Replace(utf8::Prev(text_, cursor_), cursor_, {});
}

EditModel::Result EditModel::Delete() {
    if (HasSelection()) return DeleteSelection();
    if (cursor_ == text_.size()) return {};
    return Replace(cursor_, utf8::Next(text_, cursor_), {});
}

EditModel::Result EditModel::DeleteWordBack() {
    if (HasSelection()) return DeleteSelection();
    const std::size_t from = WordLeftOf(cursor_);
    if (from == cursor_) return {};
    return Replace(from, cursor_, {});
}

}  // namespace pm::entryfield
