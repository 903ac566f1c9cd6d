#include "platform/pm/mle/text_model.h"

#include <algorithm>
#include <bit>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pm::mle {

namespace {

// Calls found(i) for the index of each line feed in text, in order.  Many
// bytes a step, so output of short lines (seq) does not pay a call per line
// as a memchr loop would: 64 bytes a step where the processor compares 16
// at once, then (and elsewhere) 8 bytes as one word.  A stretch of 128
// bytes without one is likely a long line: memchr runs on to its end.
template <class Found>
void ForEachLineFeed(std::string_view text, Found found) {
    const char* bytes = text.data();
    std::size_t n = text.size(), i = 0;
#if defined(__SSE2__)
    const __m128i feed = _mm_set1_epi8('\n');
    auto hits16 = [&](std::size_t at) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
        return std::uint64_t(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, feed))));
    };
    bool quietBefore = false;  // the 64 bytes before i held no line feed
    while (i + 64 <= n) {
        std::uint64_t hits = hits16(i) | hits16(i + 16) << 16 | hits16(i + 32) << 32 | hits16(i + 48) << 48;
        if (hits == 0 && quietBefore) {
            const void* next = std::memchr(bytes + i + 64, '\n', n - i - 64);
            if (!next) return;
            i = std::size_t(static_cast<const char*>(next) - bytes);  // the next step starts with it
            quietBefore = false;
            continue;
        }
        quietBefore = hits == 0;
        for (; hits; hits &= hits - 1) found(i + std::size_t(std::countr_zero(hits)));
        i += 64;
    }
#endif
    constexpr std::uint64_t kOnes = 0x0101010101010101u;
    constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Fu;
    constexpr std::uint64_t kFeeds = kOnes * std::uint64_t('\n');
    for (; i + 8 <= n; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes + i, 8);
        std::uint64_t t = word ^ kFeeds;  // a zero byte where a line feed was
        // The top bit of each byte that is zero, exactly: no carry crosses a byte.
        std::uint64_t hits = ~(((t & kLow7) + kLow7) | t | kLow7);
        while (hits) {
            if constexpr (std::endian::native == std::endian::little) {
                found(i + std::size_t(std::countr_zero(hits)) / 8);
                hits &= hits - 1;
            } else {
                std::size_t k = std::size_t(std::countl_zero(hits)) / 8;
                found(i + k);
                hits &= ~(std::uint64_t(0x80) << (56 - 8 * k));
            }
        }
    }
    for (; i < n; ++i)
        if (bytes[i] == '\n') found(i);
}

}  // namespace

std::size_t MapPosition(std::size_t pos, const Edit& edit) {
    if (pos <= edit.position) return pos;
    if (pos < edit.position + edit.removed) return edit.position;
    return pos - edit.removed + edit.inserted;
}

TextModel::TextModel() : starts_{0}, widths_{-1} {}

std::size_t TextModel::EntryOf(std::size_t offset) const {
    // The last start at or before offset.
    auto after = std::upper_bound(starts_.begin() + std::ptrdiff_t(firstLine_), starts_.end(), offset);
    return std::size_t(after - starts_.begin()) - 1;
}

std::size_t TextModel::LineFromChar(std::size_t pos) const { return EntryOf(head_ + Clamp(pos)) - firstLine_; }

std::size_t TextModel::LineEnd(std::size_t line) const {
    return line + 1 < LineCount() ? LineStart(line + 1) : Length();
}

std::size_t TextModel::LineContentEnd(std::size_t line) const {
    if (line + 1 >= LineCount()) return Length();  // the last line has no ending
    std::size_t entry = firstLine_ + line;
    std::size_t end = starts_[entry + 1] - 1;  // its line feed
    if (end > starts_[entry] && bytes_[end - 1] == '\r') --end;
    return end - head_;
}

std::string_view TextModel::LineContent(std::size_t line) const {
    std::size_t start = LineStart(line);
    return Text().substr(start, LineContentEnd(line) - start);
}

std::string_view TextModel::SelectedText() const {
    return Text().substr(SelectionMin(), SelectionMax() - SelectionMin());
}

void TextModel::Select(std::size_t anchor, std::size_t cursor) {
    anchor_ = Clamp(anchor);
    cursor_ = Clamp(cursor);
}

std::size_t TextModel::Overflow(std::size_t length) const {
    std::size_t after = Length() - (SelectionMax() - SelectionMin()) + length;
    if (after <= limit_ || after <= Length()) return 0;
    return after - limit_;
}

bool TextModel::Insert(std::string_view text, std::span<const AttrRun> runs, Edit* edit) {
    if (Overflow(text.size()) != 0) return false;
    std::size_t at = SelectionMin();
    Replace(at, SelectionMax() - at, text, runs, edit);
    anchor_ = cursor_ = at + text.size();
    return true;
}

std::size_t TextModel::Delete(std::size_t start, std::size_t count, Edit* edit) {
    start = Clamp(start);
    count = std::min(count, Length() - start);
    Edit done;
    Replace(start, count, {}, {}, &done);
    anchor_ = MapPosition(anchor_, done);
    cursor_ = MapPosition(cursor_, done);
    if (edit) *edit = done;
    return count;
}

void TextModel::SetText(std::string_view text) {
    bytes_.clear();
    head_ = 0;
    starts_.assign(1, 0);
    widths_.assign(1, -1);
    firstLine_ = 0;
    runs_.clear();
    firstRun_ = 0;
    Append(text);
    anchor_ = cursor_ = 0;
}

std::size_t TextModel::RunEntryOf(std::size_t offset) const {
    auto after = std::upper_bound(runs_.begin() + std::ptrdiff_t(firstRun_), runs_.end(), offset,
                                  [](std::size_t at, const Run& run) { return at < run.offset; });
    return std::size_t(after - runs_.begin()) - 1;
}

TextAttr TextModel::AttrAt(std::size_t pos) const {
    if (!HasRuns()) return TextAttr{};
    return runs_[RunEntryOf(head_ + Clamp(pos))].attr;
}

std::size_t TextModel::AttrEnd(std::size_t pos) const {
    if (!HasRuns()) return Length();
    std::size_t entry = RunEntryOf(head_ + Clamp(pos));
    return entry + 1 < runs_.size() ? runs_[entry + 1].offset - head_ : Length();
}

void TextModel::AppendRuns(std::size_t at, std::span<const AttrRun> runs) {
    for (const AttrRun& run : runs) {
        if (!HasRuns()) {
            if (run.attr == TextAttr{}) continue;
            runs_.push_back(Run{head_, TextAttr{}});
            firstRun_ = runs_.size() - 1;
        }
        std::size_t offset = at + run.from;
        if (runs_.back().attr == run.attr) continue;
        if (runs_.back().offset == offset) {  // a run nothing was drawn with yet
            runs_.back().attr = run.attr;
            MergeRuns(runs_.size() >= 2 ? runs_.size() - 2 : 0, runs_.size());
            continue;
        }
        runs_.push_back(Run{offset, run.attr});
    }
}

void TextModel::ReplaceRuns(std::size_t at, std::size_t removed, std::size_t inserted, std::span<const AttrRun> runs) {
    if (!HasRuns()) {
        bool plain = std::all_of(runs.begin(), runs.end(), [](const AttrRun& run) { return run.attr == TextAttr{}; });
        if (plain) return;
        runs_.push_back(Run{head_, TextAttr{}});
        firstRun_ = runs_.size() - 1;
    }
    std::size_t end = at + removed;
    bool textBehind = end < bytes_.size();
    TextAttr behind = runs_[RunEntryOf(end)].attr;
    TextAttr before = at > head_ ? runs_[RunEntryOf(at - 1)].attr : textBehind ? behind : TextAttr{};
    // Runs starting in the gap go; those behind move with their text.
    auto from = runs_.begin() + std::ptrdiff_t(firstRun_);
    auto lo =
        std::lower_bound(from, runs_.end(), at, [](const Run& run, std::size_t offset) { return run.offset < offset; });
    auto hi =
        std::upper_bound(lo, runs_.end(), end, [](std::size_t offset, const Run& run) { return offset < run.offset; });
    std::size_t entry = std::size_t(lo - runs_.begin());
    runs_.erase(lo, hi);
    for (std::size_t k = entry; k < runs_.size(); ++k) runs_[k].offset = runs_[k].offset - removed + inserted;
    std::vector<Run> added;
    if (runs.empty()) added.push_back(Run{at, before});
    for (const AttrRun& run : runs) added.push_back(Run{at + run.from, run.attr});
    if (textBehind) added.push_back(Run{at + inserted, behind});
    runs_.insert(runs_.begin() + std::ptrdiff_t(entry), added.begin(), added.end());
    MergeRuns(entry > firstRun_ ? entry - 1 : firstRun_, entry + added.size() + 1);
}

void TextModel::MergeRuns(std::size_t from, std::size_t to) {
    std::size_t first = std::max(from, firstRun_);
    to = std::min(to, runs_.size());
    for (std::size_t k = first + 1; k < to;) {
        if (runs_[k].offset == runs_[k - 1].offset) {  // the earlier one is empty
            runs_.erase(runs_.begin() + std::ptrdiff_t(k - 1));
            --to;
            if (k > first + 1) --k;
        } else if (runs_[k].attr == runs_[k - 1].attr) {
            runs_.erase(runs_.begin() + std::ptrdiff_t(k));
            --to;
        } else {
            ++k;
        }
    }
}

void TextModel::ForgetWidths() const { std::fill(widths_.begin(), widths_.end(), -1); }

void TextModel::Append(std::string_view text) {
    std::size_t at = bytes_.size();
    widths_.back() = -1;  // the last line grows
    bytes_.append(text);
    // The new starts go in by the batch: a push per line costs more than the scan.
    constexpr std::size_t kBatch = 256;
    std::size_t batch[kBatch];
    std::size_t inBatch = 0;
    auto flush = [&] {
        starts_.insert(starts_.end(), batch, batch + inBatch);
        inBatch = 0;
    };
    ForEachLineFeed(text, [&](std::size_t i) {
        batch[inBatch++] = at + i + 1;
        if (inBatch == kBatch) flush();
    });
    flush();
    widths_.resize(starts_.size(), -1);
}

void TextModel::DeleteFront(std::size_t removed, std::size_t keptLine) {
    std::size_t cut = head_ + removed;
    firstLine_ = keptLine;  // the line of the first byte kept is line 0 now
    starts_[firstLine_] = cut;
    widths_[firstLine_] = -1;
    head_ = cut;
    if (HasRuns()) {
        // The run holding the first byte kept goes on from there.
        firstRun_ = RunEntryOf(cut);
        runs_[firstRun_].offset = cut;
    }
    if (head_ >= Length()) DropDeadFront();
}

void TextModel::DropDeadFront() {
    // Called only once the dead front is at least as long as the text, so
    // moving the text costs no more than the trims that made that front.
    bytes_.erase(0, head_);
    starts_.erase(starts_.begin(), starts_.begin() + std::ptrdiff_t(firstLine_));
    widths_.erase(widths_.begin(), widths_.begin() + std::ptrdiff_t(firstLine_));
    for (std::size_t& start : starts_) start -= head_;
    runs_.erase(runs_.begin(), runs_.begin() + std::ptrdiff_t(firstRun_));
    for (Run& run : runs_) run.offset -= head_;
    firstRun_ = 0;
    head_ = 0;
    firstLine_ = 0;
}

void TextModel::Replace(std::size_t pos, std::size_t removed, std::string_view text, std::span<const AttrRun> runs,
                        Edit* edit) {
    std::size_t oldFirstLine = firstLine_;
    std::size_t at = head_ + pos;
    std::size_t first = EntryOf(at);
    std::size_t last = EntryOf(at + removed);  // line of the first byte kept behind the gap
    bool feedsAdded = false;

    if (removed == 0 && at == bytes_.size()) {
        // Output appended at the end: the common case.
        std::size_t entries = starts_.size();
        AppendRuns(at, runs);
        Append(text);
        feedsAdded = starts_.size() != entries;
    } else if (pos == 0 && text.empty()) {
        // Old output trimmed from the front.
        DeleteFront(removed, last);
    } else {
        ReplaceRuns(at, removed, text.size(), runs);
        // Lines starting inside the removed bytes go; the lines behind move.
        auto gone = [&](auto& v) {
            v.erase(v.begin() + std::ptrdiff_t(first + 1), v.begin() + std::ptrdiff_t(last + 1));
        };
        gone(starts_);
        gone(widths_);
        std::ptrdiff_t shift = std::ptrdiff_t(text.size()) - std::ptrdiff_t(removed);
        for (auto it = starts_.begin() + std::ptrdiff_t(first + 1); it != starts_.end(); ++it)
            *it = std::size_t(std::ptrdiff_t(*it) + shift);

        // Each line feed inserted starts a line.
        std::size_t feeds = 0;
        ForEachLineFeed(text, [&](std::size_t) { ++feeds; });
        auto added = starts_.insert(starts_.begin() + std::ptrdiff_t(first + 1), feeds, 0);
        ForEachLineFeed(text, [&](std::size_t i) { *added++ = at + i + 1; });
        widths_.insert(widths_.begin() + std::ptrdiff_t(first + 1), feeds, -1);
        widths_[first] = -1;
        bytes_.replace(at, removed, text);
        feedsAdded = feeds != 0;
    }
    if (Length() == 0 && HasRuns()) {  // an empty text starts afresh in the control's colours
        runs_.clear();
        firstRun_ = 0;
    }
    if (edit) *edit = Edit{pos, removed, text.size(), first - oldFirstLine, last > first || feedsAdded};
}

}  // namespace pm::mle
