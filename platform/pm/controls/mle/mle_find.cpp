// Finding text in the control: every match kept in order while the text
// changes under it, so that a pane fed a command's output keeps a right
// count.  An edit is followed where it happened: appended output is
// searched alone, trimmed output drops the matches it took, and only the
// text from a change on is searched again after anything else.
#include <algorithm>
#include <climits>

#include "platform/pm/controls/mle/mle_state.h"

namespace pm::mle {

namespace {

constexpr std::size_t kRebaseAt = std::size_t(1) << 31;  // shift beyond this is taken out of the entries

std::size_t LiveCount(const FindState& f) { return f.entries.size() - f.firstEntry; }

std::size_t PositionOf(const FindState& f, std::size_t entry) { return f.entries[entry] - f.shift; }

// The first live entry whose match starts at or after pos.
std::size_t EntryAtOrAfter(const FindState& f, std::size_t pos) {
    auto from = f.entries.begin() + std::ptrdiff_t(f.firstEntry);
    return std::size_t(std::lower_bound(from, f.entries.end(), std::uint32_t(pos + f.shift)) - f.entries.begin());
}

// The current match's number from 1, 0 when there is none.
std::size_t CurrentIndex(const FindState& f) {
    if (!LiveCount(f)) return 0;
    auto from = f.entries.begin() + std::ptrdiff_t(f.firstEntry);
    auto at = std::lower_bound(from, f.entries.end(), std::uint32_t(f.current));
    if (at == f.entries.end()) --at;
    return std::size_t(at - from) + 1;
}

// Finds and adds every match from `from` to the end of the text.
void SearchFrom(MleState& s, std::size_t from) {
    FindState& f = s.find;
    std::string_view text = s.text.Text();
    for (;;) {
        auto [start, end] = f.finder->Next(text, from);
        if (start == text::Finder::kNone) return;
        f.entries.push_back(std::uint32_t(start + f.shift));
        from = end;
    }
}

void DropFront(FindState& f, std::size_t removed) {
    f.shift += removed;
    f.firstEntry = EntryAtOrAfter(f, 0);
    // The dead front goes once it outgrows what lives, as the text's does.
    if (f.firstEntry > LiveCount(f)) {
        f.entries.erase(f.entries.begin(), f.entries.begin() + std::ptrdiff_t(f.firstEntry));
        f.firstEntry = 0;
    }
    if (f.shift >= kRebaseAt) {
        f.entries.erase(f.entries.begin(), f.entries.begin() + std::ptrdiff_t(f.firstEntry));
        f.firstEntry = 0;
        for (std::uint32_t& e : f.entries) e = std::uint32_t(e - f.shift);
        f.current = f.current >= f.shift ? f.current - f.shift : 0;
        f.shift = 0;
    }
}

// Any other edit at `pos`: the matches that might reach it go and are found again.
void SearchAgainFrom(MleState& s, std::size_t pos) {
    FindState& f = s.find;
    std::size_t reach = f.finder->MaxMatchBytes();
    std::size_t keptBefore = pos > reach ? pos - reach : 0;
    std::size_t kept = EntryAtOrAfter(f, keptBefore);
    std::size_t from = keptBefore;
    if (kept > f.firstEntry) {
        std::size_t last = PositionOf(f, kept - 1);
        std::size_t end = f.finder->MatchAt(s.text.Text(), last);
        from = std::max(from, end == text::Finder::kNone ? last + 1 : end);
    }
    f.entries.resize(kept);
    SearchFrom(s, from);
}

// The current match again after the matches changed: the same one while it
// lasts, else the next one, else the last.
void KeepCurrent(FindState& f) {
    if (!LiveCount(f)) return;
    auto from = f.entries.begin() + std::ptrdiff_t(f.firstEntry);
    auto at = std::lower_bound(from, f.entries.end(), std::uint32_t(f.current));
    if (at == f.entries.end()) --at;
    f.current = *at;
}

void TellOwner(MleState& s) {
    FindState& f = s.find;
    std::size_t count = LiveCount(f), index = CurrentIndex(f);
    if (count == f.toldCount && index == f.toldIndex) return;
    f.toldCount = count;
    f.toldIndex = index;
    NotifyOwner(s.hwnd, MLN_FINDCHANGED, MPVOID);
}

void InvalidateMatch(MleState& s, std::size_t entryValue) {
    if (entryValue < s.find.shift) return;
    std::size_t pos = entryValue - s.find.shift;
    std::size_t end = s.find.finder->MatchAt(s.text.Text(), pos);
    if (end == text::Finder::kNone) end = pos;
    InvalidateLines(s, s.text.LineFromChar(pos), s.text.LineFromChar(end));
}

// Scrolls as little as it takes to show the current match, a match far
// away to the middle of the view.
void ShowCurrent(MleState& s) {
    const FindState& f = s.find;
    if (!LiveCount(f)) return;
    std::size_t pos = f.current - f.shift;
    std::size_t row = RowOfPosition(s, pos);
    std::size_t page = PageLines(s);
    std::size_t first = TopRow(s);
    if (row < first || row >= first + page) first = row > page / 2 ? row - page / 2 : 0;
    RECTL area = TextArea(s);
    int width = area.xRight - area.xLeft;
    int x = XOfPosition(s, pos);
    std::size_t end = f.finder->MatchAt(s.text.Text(), pos);
    int xEnd = end == text::Finder::kNone || RowOfPosition(s, end) != row ? x : XOfPosition(s, end);
    int offset = s.xOffset;
    if (x < offset || xEnd + kMargin + kCaretWidth > offset + width) offset = std::max(0, x - width / 3);
    ScrollTo(s, first, offset);
}

MRESULT SetFindText(MleState& s, PCSZ pszText) {
    FindState& f = s.find;
    f.entries.clear();
    f.firstEntry = 0;
    f.shift = 0;
    f.finder.reset();
    WinInvalidateRect(s.hwnd, nullptr, FALSE);
    if (pszText && *pszText) {
        f.finder = std::make_unique<text::Finder>(pszText);
        SearchFrom(s, 0);
        f.current = EntryAtOrAfter(f, TopChar(s));
        f.current = f.current < f.entries.size() ? f.entries[f.current] : (f.entries.empty() ? 0 : f.entries[0]);
        ShowCurrent(s);
    }
    f.toldCount = LiveCount(f);
    f.toldIndex = CurrentIndex(f);
    return MRFROMLONG(ULONG(std::min<std::size_t>(LiveCount(f), ULONG_MAX)));
}

MRESULT FindNext(MleState& s, bool forward) {
    FindState& f = s.find;
    std::size_t count = LiveCount(f);
    if (!f.finder || !count) return MRFROMLONG(0);
    std::size_t index = CurrentIndex(f) - 1;
    index = forward ? (index + 1) % count : (index + count - 1) % count;
    InvalidateMatch(s, f.current);
    f.current = f.entries[f.firstEntry + index];
    InvalidateMatch(s, f.current);
    ShowCurrent(s);
    f.toldIndex = index + 1;
    return MRFROMLONG(ULONG(index + 1));
}

}  // namespace

std::vector<FoundSpan> MatchesIn(const MleState& s, std::size_t from, std::size_t to) {
    std::vector<FoundSpan> spans;
    const FindState& f = s.find;
    if (!f.finder || !LiveCount(f)) return spans;
    std::string_view text = s.text.Text();
    std::size_t reach = f.finder->MaxMatchBytes();
    for (std::size_t e = EntryAtOrAfter(f, from > reach ? from - reach : 0); e < f.entries.size(); ++e) {
        std::size_t start = PositionOf(f, e);
        if (start >= to) break;
        std::size_t end = f.finder->MatchAt(text, start);
        if (end == text::Finder::kNone || end <= from) continue;
        spans.push_back(FoundSpan{std::max(start, from), std::min(end, to), f.entries[e] == f.current});
    }
    return spans;
}

void FollowEdit(MleState& s, const Edit& edit) {
    FindState& f = s.find;
    if (!f.finder) return;
    if (edit.position == 0 && edit.inserted == 0) DropFront(f, edit.removed);
    else SearchAgainFrom(s, edit.position);
    KeepCurrent(f);
    TellOwner(s);
}

MRESULT OnFindMessage(MleState& s, ULONG msg, MPARAM mp1) {
    switch (msg) {
    case MLM_SETFINDTEXT: return SetFindText(s, static_cast<PCSZ>(PVOIDFROMMP(mp1)));
    case MLM_FINDNEXT: return FindNext(s, LONGFROMMP(mp1) != FALSE);
    case MLM_QUERYFINDMATCHES:
        if (auto* pulCurrent = static_cast<PULONG>(PVOIDFROMMP(mp1))) *pulCurrent = ULONG(CurrentIndex(s.find));
        return MRFROMLONG(ULONG(std::min<std::size_t>(LiveCount(s.find), ULONG_MAX)));
    default: return MRFROMLONG(0);
    }
}

}  // namespace pm::mle
