#include "platform/pm/controls/mle/text_model.h"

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

TextModel::TextModel() : starts{0}, widths{-1} {}

std::size_t TextModel::EntryOf(std::size_t offset) const {
    // The last start at or before offset.
    auto after = std::upper_bound(starts.begin() + std::ptrdiff_t(firstLine), starts.end(), offset);
    return std::size_t(after - starts.begin()) - 1;
}

std::size_t TextModel::LineFromChar(std::size_t pos) const { return EntryOf(head + Clamp(pos)) - firstLine; }

std::size_t TextModel::LineEnd(std::size_t line) const {
    return line + 1 < LineCount() ? LineStart(line + 1) : Length();
}

std::size_t TextModel::LineContentEnd(std::size_t line) const {
    if (line + 1 >= LineCount()) return Length();  // the last line has no ending
    std::size_t entry = firstLine + line;
    std::size_t end = starts[entry + 1] - 1;  // its line feed
    if (end > starts[entry] && bytes[end - 1] == '\r') --end;
    return end - head;
}

std::string_view TextModel::LineContent(std::size_t line) const {
    std::size_t start = LineStart(line);
    return Text().substr(start, LineContentEnd(line) - start);
}

std::string_view TextModel::SelectedText() const {
    return Text().substr(SelectionMin(), SelectionMax() - SelectionMin());
}

void TextModel::Select(std::size_t newAnchor, std::size_t newCursor) {
    anchor = Clamp(newAnchor);
    cursor = Clamp(newCursor);
}

void TextModel::SetLimit(std::size_t newLimit) {
    limit = newLimit;
    // A text kept at its limit holds up to as much dead front again (see
    // DropDeadFront): room for both at once, so a flood filling a large
    // limit does not copy the text at every doubling.  Only address space
    // until written.
    constexpr std::size_t kReservedUpTo = 64u << 20;
    if (limit <= kReservedUpTo) bytes.reserve(2 * limit + (64u << 10));
}

std::size_t TextModel::Overflow(std::size_t length) const {
    std::size_t after = Length() - (SelectionMax() - SelectionMin()) + length;
    if (after <= limit || after <= Length()) return 0;
    return after - limit;
}

bool TextModel::Insert(std::string_view text, std::span<const AttrRun> runs, Edit* edit) {
    if (Overflow(text.size()) != 0) return false;
    std::size_t at = SelectionMin();
    Replace(at, SelectionMax() - at, text, runs, edit);
    anchor = cursor = at + text.size();
    return true;
}

std::size_t TextModel::Delete(std::size_t start, std::size_t count, Edit* edit) {
    start = Clamp(start);
    count = std::min(count, Length() - start);
    Edit done;
    Replace(start, count, {}, {}, &done);
    anchor = MapPosition(anchor, done);
    cursor = MapPosition(cursor, done);
    if (edit) *edit = done;
    return count;
}

void TextModel::SetText(std::string_view text) {
    bytes.clear();
    head = 0;
    starts.assign(1, 0);
    widths.assign(1, -1);
    firstLine = 0;
    storedRuns.clear();
    firstRun = 0;
    ForgetWidest();
    Append(text);
    anchor = cursor = 0;
}

std::size_t TextModel::RunEntryOf(std::size_t offset) const {
    auto after = std::upper_bound(storedRuns.begin() + std::ptrdiff_t(firstRun), storedRuns.end(), offset,
                                  [](std::size_t at, const Run& run) { return at < run.offset; });
    return std::size_t(after - storedRuns.begin()) - 1;
}

TextAttr TextModel::AttrAt(std::size_t pos) const {
    if (!HasRuns()) return TextAttr{};
    return storedRuns[RunEntryOf(head + Clamp(pos))].attr;
}

std::size_t TextModel::AttrEnd(std::size_t pos) const {
    if (!HasRuns()) return Length();
    std::size_t entry = RunEntryOf(head + Clamp(pos));
    return entry + 1 < storedRuns.size() ? storedRuns[entry + 1].offset - head : Length();
}

void TextModel::AppendRuns(std::size_t at, std::span<const AttrRun> runs) {
    for (const AttrRun& run : runs) {
        if (!HasRuns()) {
            if (run.attr == TextAttr{}) continue;
            storedRuns.push_back(Run{head, TextAttr{}});
            firstRun = storedRuns.size() - 1;
        }
        std::size_t offset = at + run.from;
        if (storedRuns.back().attr == run.attr) continue;
        if (storedRuns.back().offset == offset) {  // a run nothing was drawn with yet
            storedRuns.back().attr = run.attr;
            MergeRuns(storedRuns.size() >= 2 ? storedRuns.size() - 2 : 0, storedRuns.size());
            continue;
        }
        // Filled in place: a Run made aside would be read back whole right
        // after its fields were written, a stall at every run.
        Run& added = storedRuns.emplace_back();
        added.offset = offset;
        added.attr = run.attr;
    }
}

void TextModel::ReplaceRuns(std::size_t at, std::size_t removed, std::size_t inserted, std::span<const AttrRun> runs) {
    if (!HasRuns()) {
        bool plain = std::all_of(runs.begin(), runs.end(), [](const AttrRun& run) { return run.attr == TextAttr{}; });
        if (plain) return;
        storedRuns.push_back(Run{head, TextAttr{}});
        firstRun = storedRuns.size() - 1;
    }
    std::size_t end = at + removed;
    bool textBehind = end < bytes.size();
    TextAttr behind = storedRuns[RunEntryOf(end)].attr;
    TextAttr before = at > head ? storedRuns[RunEntryOf(at - 1)].attr : textBehind ? behind : TextAttr{};
    // Runs starting in the gap go; those behind move with their text.
    auto from = storedRuns.begin() + std::ptrdiff_t(firstRun);
    auto lo = std::lower_bound(from, storedRuns.end(), at,
                               [](const Run& run, std::size_t offset) { return run.offset < offset; });
    auto hi = std::upper_bound(lo, storedRuns.end(), end,
                               [](std::size_t offset, const Run& run) { return offset < run.offset; });
    std::size_t entry = std::size_t(lo - storedRuns.begin());
    storedRuns.erase(lo, hi);
    for (std::size_t k = entry; k < storedRuns.size(); ++k)
        storedRuns[k].offset = storedRuns[k].offset - removed + inserted;
    std::vector<Run> added;
    if (runs.empty()) added.push_back(Run{at, before});
    for (const AttrRun& run : runs) added.push_back(Run{at + run.from, run.attr});
    if (textBehind) added.push_back(Run{at + inserted, behind});
    storedRuns.insert(storedRuns.begin() + std::ptrdiff_t(entry), added.begin(), added.end());
    MergeRuns(entry > firstRun ? entry - 1 : firstRun, entry + added.size() + 1);
}

void TextModel::MergeRuns(std::size_t from, std::size_t to) {
    std::size_t first = std::max(from, firstRun);
    to = std::min(to, storedRuns.size());
    for (std::size_t k = first + 1; k < to;) {
        if (storedRuns[k].offset == storedRuns[k - 1].offset) {  // the earlier one is empty
            storedRuns.erase(storedRuns.begin() + std::ptrdiff_t(k - 1));
            --to;
            if (k > first + 1) --k;
        } else if (storedRuns[k].attr == storedRuns[k - 1].attr) {
            storedRuns.erase(storedRuns.begin() + std::ptrdiff_t(k));
            --to;
        } else {
            ++k;
        }
    }
}

void TextModel::ForgetWidths() const {
    std::fill(widths.begin(), widths.end(), -1);
    ForgetWidest();
}

void TextModel::ForgetWidest() const {
    widest.clear();
    foldedTo = firstLine;
}

std::size_t TextModel::FirstUnfolded() const { return std::min(foldedTo - firstLine, LineCount()); }

int TextModel::Widest() const {
    for (std::size_t entry = foldedTo; entry < starts.size(); ++entry) {
        const int width = std::max(0, widths[entry]);
        if (!widest.empty() && widest.back().entry == entry) {
            // The last line, folded in before output was added to it: it
            // may only have grown, or the lines it passed over may be
            // the widest again.
            if (width < widest.back().width) {
                ForgetWidest();
                return Widest();
            }
            widest.pop_back();
        }
        while (!widest.empty() && widest.back().width <= width) widest.pop_back();
        widest.push_back(Measured{entry, width});
    }
    foldedTo = starts.size();
    return widest.empty() ? 0 : widest.front().width;
}

void TextModel::Append(std::string_view text) {
    std::size_t at = bytes.size();
    widths.back() = -1;  // the last line grows
    foldedTo = std::min(foldedTo, starts.size() - 1);
    bytes.append(text);
    // The new starts go in by the batch: a push per line costs more than the scan.
    constexpr std::size_t kBatch = 256;
    std::size_t batch[kBatch];
    std::size_t inBatch = 0;
    auto flush = [&] {
        starts.insert(starts.end(), batch, batch + inBatch);
        inBatch = 0;
    };
    ForEachLineFeed(text, [&](std::size_t i) {
        batch[inBatch++] = at + i + 1;
        if (inBatch == kBatch) flush();
    });
    flush();
    widths.resize(starts.size(), -1);
}

void TextModel::DeleteFront(std::size_t removed, std::size_t keptLine) {
    std::size_t cut = head + removed;
    const bool wholeLines = starts[keptLine] == cut;
    firstLine = keptLine;  // the line of the first byte kept is line 0 now
    starts[firstLine] = cut;
    head = cut;
    if (wholeLines) {
        while (!widest.empty() && widest.front().entry < firstLine) widest.pop_front();
        foldedTo = std::max(foldedTo, firstLine);
    } else {
        widths[firstLine] = -1;  // its start went
        ForgetWidest();
    }
    if (HasRuns()) {
        // The run holding the first byte kept goes on from there.
        firstRun = RunEntryOf(cut);
        storedRuns[firstRun].offset = cut;
    }
    if (head >= Length()) DropDeadFront();
}

void TextModel::DropDeadFront() {
    // Called only once the dead front is at least as long as the text, so
    // moving the text costs no more than the trims that made that front.
    bytes.erase(0, head);
    starts.erase(starts.begin(), starts.begin() + std::ptrdiff_t(firstLine));
    widths.erase(widths.begin(), widths.begin() + std::ptrdiff_t(firstLine));
    for (std::size_t& start : starts) start -= head;
    storedRuns.erase(storedRuns.begin(), storedRuns.begin() + std::ptrdiff_t(firstRun));
    for (Run& run : storedRuns) run.offset -= head;
    firstRun = 0;
    head = 0;
    for (Measured& line : widest) line.entry -= firstLine;
    foldedTo -= firstLine;
    firstLine = 0;
}

void TextModel::Replace(std::size_t pos, std::size_t removed, std::string_view text, std::span<const AttrRun> runs,
                        Edit* edit) {
    std::size_t oldFirstLine = firstLine;
    std::size_t at = head + pos;
    std::size_t first = EntryOf(at);
    std::size_t last = EntryOf(at + removed);  // line of the first byte kept behind the gap
    bool feedsAdded = false;

    if (removed == 0 && at == bytes.size()) {
        // Output appended at the end: the common case.
        std::size_t entries = starts.size();
        AppendRuns(at, runs);
        Append(text);
        feedsAdded = starts.size() != entries;
    } else if (pos == 0 && text.empty()) {
        // Old output trimmed from the front.
        DeleteFront(removed, last);
    } else {
        ReplaceRuns(at, removed, text.size(), runs);
        // Lines starting inside the removed bytes go; the lines behind move.
        auto gone = [&](auto& v) {
            v.erase(v.begin() + std::ptrdiff_t(first + 1), v.begin() + std::ptrdiff_t(last + 1));
        };
        gone(starts);
        gone(widths);
        std::ptrdiff_t shift = std::ptrdiff_t(text.size()) - std::ptrdiff_t(removed);
        for (auto it = starts.begin() + std::ptrdiff_t(first + 1); it != starts.end(); ++it)
            *it = std::size_t(std::ptrdiff_t(*it) + shift);

        // Each line feed inserted starts a line.
        std::size_t feeds = 0;
        ForEachLineFeed(text, [&](std::size_t) { ++feeds; });
        auto added = starts.insert(starts.begin() + std::ptrdiff_t(first + 1), feeds, 0);
        ForEachLineFeed(text, [&](std::size_t i) { *added++ = at + i + 1; });
        widths.insert(widths.begin() + std::ptrdiff_t(first + 1), feeds, -1);
        widths[first] = -1;
        bytes.replace(at, removed, text);
        feedsAdded = feeds != 0;
        ForgetWidest();
    }
    if (Length() == 0 && HasRuns()) {  // an empty text starts afresh in the control's colours
        storedRuns.clear();
        firstRun = 0;
    }
    if (edit) *edit = Edit{pos, removed, text.size(), first - oldFirstLine, last > first || feedsAdded};
}

}  // namespace pm::mle
