// Changing the text and the selection, and what that does to the view: a
// view that showed the end follows new text, any other keeps showing the
// same text (even when lines above it go), and only the rows that changed
// are invalidated.  Nothing is drawn here.
#include <algorithm>
#include <climits>
#include <utility>

#include "platform/pm/controls/mle/mle_state.h"
#include "platform/text/cluster.h"

namespace pm::mle {

namespace {

struct ViewBefore {
    bool showedEnd;       // the last line was in view: follow the end
    std::size_t topChar;  // first character of the top row: keep it in view otherwise
    Thumb vertical;       // the vertical thumb: its bar is drawn again only when it moved
};

ViewBefore Remember(const MleState& s) { return {ShowsEnd(s), TopChar(s), VerticalThumb(s)}; }

// A thumb that only slid along its track changes the rows between its old
// and new place; anything else changes the whole bar.
void InvalidateMovedThumbs(MleState& s, const ViewBefore& before) {
    RECTL vertical = VerticalBar(s), horizontal = HorizontalBar(s);
    const Thumb now = VerticalThumb(s);
    if (!IsEmpty(vertical) && !SameThumb(before.vertical, now)) {
        const Thumb& was = before.vertical;
        if (was.shown && now.shown && was.track.yBottom == now.track.yBottom && was.track.yTop == now.track.yTop &&
            was.track.xLeft == now.track.xLeft && was.track.xRight == now.track.xRight) {
            const LONG from = std::min(was.start, now.start);
            const LONG to = std::max(was.start + was.length, now.start + now.length);
            vertical.yBottom = std::max(vertical.yBottom, vertical.yTop - to);
            vertical.yTop -= from;
        }
        WinInvalidateRect(s.hwnd, &vertical, FALSE);
    }
    if (IsEmpty(horizontal)) return;
    s.horizontalThumbStale = true;
    // Without a paint coming there is no later look: the bar is drawn again.
    if (s.window->invalid.Empty()) WinInvalidateRect(s.hwnd, &horizontal, FALSE);
}

void AfterEdit(MleState& s, const ViewBefore& before, const Edit& edit) {
    HWND hwnd = s.hwnd;
    FollowEditInRows(s, edit);
    FollowEdit(s, edit);
    if (StateOf(hwnd) != &s) return;  // the owner, told of the matches, destroyed the control
    int oldOffset = s.xOffset;
    // The row the screen shows at the top, as it is numbered now.
    const std::size_t shownTop = RowOfPosition(s, MapPosition(before.topChar, edit));
    std::size_t first = shownTop;
    if (before.showedEnd) {
        std::size_t rows = RowCount(s), page = PageLines(s);
        first = std::max(first, rows > page ? rows - page : 0);
    }
    SetTopRow(s, std::min(first, MaxTopRow(s)));
    if (s.xOffset > 0) s.xOffset = std::min(s.xOffset, MaxXOffset(s));
    // A drag by words or lines keeps its first unit across trimming.
    s.dragFrom = MapPosition(s.dragFrom, edit);
    s.dragTo = MapPosition(s.dragTo, edit);

    if (s.xOffset != oldOffset) {
        WinInvalidateRect(s.hwnd, nullptr, FALSE);
    } else {
        MoveRows(s, long(TopRow(s)) - long(shownTop));
        // Trimming above the view changes none of the rows shown.  A
        // wrapped line that changed may take more rows or fewer.
        if (RowOfPosition(s, edit.position + edit.inserted) >= shownTop)
            InvalidateLines(s, edit.firstLine,
                            edit.linesChanged || Wrapping(s) ? s.text.LineCount() + PageLines(s) : edit.firstLine);
        InvalidateMovedThumbs(s, before);
    }
    ReportEdit(s, edit);
    if (edit.removed || edit.inserted) NotifyOwner(s.hwnd, MLN_CHANGE, MPVOID);
}

// What the owner is asked to delete from the front: at least over bytes,
// ending at a character's end, so that deleting it leaves no half of a
// character (or a mark without its letter) at the start.
std::size_t WholeCharactersOver(const TextModel& t, std::size_t over) {
    const std::string_view text = t.Text();
    if (over >= text.size() || text::IsClusterBoundary(text, over)) return over;
    return text::NextCluster(text, text::ClusterStart(text, over));
}

}  // namespace

std::size_t InsertText(MleState& s, std::string_view text, std::span<const AttrRun> runs) {
    // Ask the owner to make room for as long as it does; it usually deletes
    // old text, which moves the selection.  The overflow shrinks with every
    // retry that helped, so this ends.
    HWND hwnd = s.hwnd;
    for (std::size_t over = s.text.Overflow(text.size()); over != 0;) {
        const std::size_t asked = WholeCharactersOver(s.text, over);
        MLEOVERFLOW info{MLFEFR_TEXTLIMIT, LONG(std::min<std::size_t>(asked, LONG_MAX)), 0, 0};
        bool retry = LONGFROMMR(NotifyOwner(hwnd, MLN_OVERFLOW, &info)) != FALSE;
        if (StateOf(hwnd) != &s || !retry) return 0;  // gone, or the owner said drop it
        std::size_t now = s.text.Overflow(text.size());
        if (now >= over) return 0;  // the owner made no room
        over = now;
    }
    ViewBefore before = Remember(s);
    Edit edit;
    if (!s.text.Insert(text, runs, &edit)) return 0;
    AfterEdit(s, before, edit);
    return text.size();
}

std::size_t DeleteText(MleState& s, std::size_t start, std::size_t count) {
    ViewBefore before = Remember(s);
    Edit edit;
    std::size_t deleted = s.text.Delete(start, count, &edit);
    if (deleted) AfterEdit(s, before, edit);
    return deleted;
}

void SetWholeText(MleState& s, std::string_view text) {
    s.text.Select(0, s.text.Length());
    InsertText(s, text);
    s.text.Select(0, 0);
    s.firstLine = 0;
    s.firstRow = 0;
    s.xOffset = 0;
    WinInvalidateRect(s.hwnd, nullptr, FALSE);
}

void SetSelection(MleState& s, std::size_t anchor, std::size_t cursor, bool show) {
    const TextModel& t = s.text;
    std::size_t oldFrom = t.LineFromChar(t.SelectionMin()), oldTo = t.LineFromChar(t.SelectionMax());
    std::size_t oldAnchor = t.Anchor(), oldCursor = t.Cursor();
    s.text.Select(anchor, cursor);
    if (std::exchange(s.cursorAtRowEnd, false) && t.Cursor() == oldCursor)
        InvalidateLines(s, t.LineFromChar(oldCursor), t.LineFromChar(oldCursor));  // the caret leaves the row's end
    if (t.Anchor() == oldAnchor && t.Cursor() == oldCursor) return;
    ReportCaret(s);
    InvalidateLines(s, oldFrom, oldTo);
    InvalidateLines(s, t.LineFromChar(t.SelectionMin()), t.LineFromChar(t.SelectionMax()));
    if (show) ShowCursor(s);
}

}  // namespace pm::mle
