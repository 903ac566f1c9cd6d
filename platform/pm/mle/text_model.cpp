#include "platform/pm/mle/text_model.h"

#include <algorithm>

namespace pm::mle {

std::size_t MapPosition(std::size_t pos, const Edit& edit) {
    if (pos <= edit.position) return pos;
    if (pos < edit.position + edit.removed) return edit.position;
    return pos - edit.removed + edit.inserted;
}

TextModel::TextModel() : starts_{0}, widths_{-1} {}

std::size_t TextModel::LineFromChar(std::size_t pos) const {
    // The last start at or before pos.
    auto after = std::upper_bound(starts_.begin(), starts_.end(), pos);
    return std::size_t(after - starts_.begin()) - 1;
}

std::size_t TextModel::LineEnd(std::size_t line) const {
    return line + 1 < starts_.size() ? starts_[line + 1] : text_.size();
}

std::size_t TextModel::LineContentEnd(std::size_t line) const {
    if (line + 1 >= starts_.size()) return text_.size();  // the last line has no ending
    std::size_t end = starts_[line + 1] - 1;              // its line feed
    if (end > starts_[line] && text_[end - 1] == '\r') --end;
    return end;
}

std::string_view TextModel::LineContent(std::size_t line) const {
    std::size_t start = starts_[line];
    return std::string_view(text_).substr(start, LineContentEnd(line) - start);
}

std::string_view TextModel::SelectedText() const {
    return std::string_view(text_).substr(SelectionMin(), SelectionMax() - SelectionMin());
}

void TextModel::Select(std::size_t anchor, std::size_t cursor) {
    anchor_ = Clamp(anchor);
    cursor_ = Clamp(cursor);
}

std::size_t TextModel::Overflow(std::size_t length) const {
    std::size_t after = text_.size() - (SelectionMax() - SelectionMin()) + length;
    if (after <= limit_ || after <= text_.size()) return 0;
    return after - limit_;
}

bool TextModel::Insert(std::string_view text, Edit* edit) {
    if (Overflow(text.size()) != 0) return false;
    std::size_t at = SelectionMin();
    Replace(at, SelectionMax() - at, text, edit);
    anchor_ = cursor_ = at + text.size();
    return true;
}

std::size_t TextModel::Delete(std::size_t start, std::size_t count, Edit* edit) {
    start = Clamp(start);
    count = std::min(count, text_.size() - start);
    Edit done;
    Replace(start, count, {}, &done);
    anchor_ = MapPosition(anchor_, done);
    cursor_ = MapPosition(cursor_, done);
    if (edit) *edit = done;
    return count;
}

void TextModel::SetText(std::string_view text) {
    Replace(0, text_.size(), text, nullptr);
    anchor_ = cursor_ = 0;
}

void TextModel::ForgetWidths() const { std::fill(widths_.begin(), widths_.end(), -1); }

void TextModel::Replace(std::size_t pos, std::size_t removed, std::string_view text, Edit* edit) {
    std::size_t first = LineFromChar(pos);
    std::size_t last = LineFromChar(pos + removed);  // line of the first byte kept behind the gap

    // Lines starting inside the removed bytes go; the lines behind move.
    starts_.erase(starts_.begin() + std::ptrdiff_t(first + 1), starts_.begin() + std::ptrdiff_t(last + 1));
    widths_.erase(widths_.begin() + std::ptrdiff_t(first + 1), widths_.begin() + std::ptrdiff_t(last + 1));
    std::ptrdiff_t shift = std::ptrdiff_t(text.size()) - std::ptrdiff_t(removed);
    for (auto it = starts_.begin() + std::ptrdiff_t(first + 1); it != starts_.end(); ++it)
        *it = std::size_t(std::ptrdiff_t(*it) + shift);

    // Each line feed inserted starts a line.
    std::vector<std::size_t> added;
    for (std::size_t i = text.find('\n'); i != std::string_view::npos; i = text.find('\n', i + 1))
        added.push_back(pos + i + 1);
    starts_.insert(starts_.begin() + std::ptrdiff_t(first + 1), added.begin(), added.end());
    widths_.insert(widths_.begin() + std::ptrdiff_t(first + 1), added.size(), -1);
    widths_[first] = -1;

    text_.replace(pos, removed, text);
    if (edit) *edit = Edit{pos, removed, text.size(), first, last > first || !added.empty()};
}

}  // namespace pm::mle
