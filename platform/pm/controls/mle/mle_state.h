// The multi-line edit control's state and the functions its files share.
// One MleState per window, hung on Window::control from WM_CREATE to
// WM_DESTROY.  Everything runs on the window's thread.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/ansi/output_interpreter.h"
#include "platform/pm/controls/mle/text_model.h"
#include "platform/pm/core/look.h"
#include "platform/pm/core/window.h"
#include "platform/text/find.h"

namespace pm::mle {

// What button 1 is dragging.
enum class Drag { None, Text, VerticalThumb, HorizontalThumb };
// How a text drag grows the selection: by characters, words (after a
// double click) or lines (after a triple click).
enum class Unit { Char, Word, Line };

// The scroll bar thumbs: track (along the bar) and the thumb within it.
struct Thumb {
    RECTL track{0, 0, 0, 0};     // the whole bar
    bool shown = false;          // something to scroll
    LONG start = 0, length = 0;  // along the bar: from the top (vertical) or left (horizontal)
};

// What MLM_SETFINDTEXT looks for and where it is found.  Matches are kept
// by their start, plus `shift`: trimming the front of the text only adds
// to shift and passes over the matches it took, so it costs nothing per
// match kept.  Entries are 32 bits (a text is below 2 GiB); shift is taken
// out of them all once it grows past that.
struct FindState {
    std::unique_ptr<text::Finder> finder;  // null: not finding
    std::vector<std::uint32_t> entries;    // each match's start plus shift, in order
    std::size_t firstEntry = 0;            // entries before it were trimmed away
    std::size_t shift = 0;                 // bytes trimmed from the front since finding began (since the last rebase)
    std::size_t current = 0;               // the current match's entry value; meaningless without matches
    std::size_t toldCount = 0, toldIndex = 0;  // what the owner last heard (MLN_FINDCHANGED)
};

// Which view rows each text line takes.  Without wrapping a line is one
// row and nothing here is used: every question is answered by the line's
// own number.  While wrapping, each line's row count is kept (0: not known
// yet) and follows edits by lines, the rows before each line are summed
// when first asked for after a change, and the break offsets of the lines
// looked at since the last edit are kept for drawing and hit testing.
struct ViewRows {
    bool wrapping = false;                      // long lines wrap at the view's width
    bool holdWidth = false;                     // answer for `width` even when the view's width changed (a resize)
    mutable int width = -1;                     // the row width the counts were made for, -1 none
    mutable std::vector<std::uint32_t> counts;  // rows of each line, 0 not known
    mutable std::vector<std::size_t> before;    // rows before each line, right for lines up to validBefore
    mutable std::size_t validBefore = 0;        // before[0..validBefore] are right
    mutable std::unordered_map<std::size_t, std::vector<std::size_t>> breaks;  // by line: text::WrapBreaks
};

// A view row: its text line and which of that line's rows it is.
struct RowPlace {
    std::size_t line = 0, row = 0;
    bool operator==(const RowPlace&) const = default;
};

struct MleState {
    HWND hwnd = 0;                                // the control
    Window* window = nullptr;                     // its window record: lives exactly as long as this state
    TextModel text;                               // bytes, lines, limit and selection
    bool readOnly = false;                        // the user may not change the text (programs still may)
    bool focused = false;                         // has the keyboard focus: the caret shows
    host::WindowId textInput = 0;                 // host window whose text input (input method) we switched on, 0 none
    std::unique_ptr<OutputInterpreter> terminal;  // set in terminal mode: what inserts go through

    std::size_t firstLine = 0;    // the line at the top of the view...
    std::size_t firstRow = 0;     // ...and which of its rows (0 unless wrapping)
    ViewRows rows;                // the rows the lines take
    int xOffset = 0;              // pixels the view is scrolled to the right
    int goalX = -1;               // x that Up/Down/PgUp/PgDn aim for, -1 for the cursor's own
    bool cursorAtRowEnd = false;  // a cursor at a wrapped row's break shows at the end of the row above (End)

    const gpi::Font* font = nullptr;       // the font measured below (fonts live for the process)
    int lineHeight = 1;                    // pixels from one baseline to the next
    int ascender = 0;                      // pixels from a line's top to its baseline
    int averageWidth = 1;                  // average character advance
    int tabWidth = 8;                      // distance of tab stops: 8 average widths
    int asciiAdvance = 0;                  // of every printable ASCII character, 0 when they differ
    const gpi::Font* styledFonts[4] = {};  // font by kAttrBold | kAttrItalic (0: font), found on first use

    Drag drag = Drag::None;      // what button 1 moves
    Drag hover = Drag::None;     // the thumb under the pointer (VerticalThumb, HorizontalThumb), else None
    Unit dragUnit = Unit::Char;  // granularity of a text drag
    std::size_t dragFrom = 0;    // word or line a double/triple click selected: its start...
    std::size_t dragTo = 0;      // ...and end, kept whole while the drag grows
    int thumbGrab = 0;           // thumb drags: pointer distance from the thumb's start
    POINTL pointer{0, 0};        // last pointer position during a text drag
    bool autoscrolling = false;  // the autoscroll timer runs

    // The horizontal thumb is worked out from every line's width: an edit
    // only marks it, and the next paint compares it with what is on screen.
    bool horizontalThumbStale = false;
    Thumb drawnHorizontal;  // the horizontal thumb as last drawn

    FindState find;  // matches of the text being found, highlighted
};

MleState* StateOf(HWND hwnd);

// mle_access.cpp: what assistive technology hears of the control.
void ReportEdit(const MleState& s, const Edit& edit);
void ReportCaret(const MleState& s);
void ReportWhole(const MleState& s);  // text, caret and a screenful's height
MRESULT CharBox(const MleState& s, long offset, RECTL* box);
MRESULT OffsetAtPoint(const MleState& s, const POINTL* p);

// ---- layout (mle_layout.cpp) ----------------------------------------------
// At scale 1; the control's scale (look.h) multiplies them.
constexpr int kScrollBarSize = 14;  // thickness of a scroll bar, pixels
constexpr int kMargin = 3;          // blank pixels left of the text
constexpr int kCaretWidth = 2;      // pixels
LONG BarSize(const MleState& s);
LONG Margin(const MleState& s);
LONG CaretWidth(const MleState& s);

// Picks up the window's font when it changed; true when it did.
bool MeasureFont(MleState& s);
RECTL ClientRect(const MleState& s);
RECTL TextArea(const MleState& s);                         // where lines are drawn
RECTL VerticalBar(const MleState& s);                      // empty without MLS_VSCROLL
RECTL HorizontalBar(const MleState& s);                    // empty without MLS_HSCROLL
std::size_t PageLines(const MleState& s);                  // whole lines that fit, at least 1
std::size_t PageLinesFor(const MleState& s, LONG height);  // same for another window height
bool ShowsEnd(const MleState& s);                          // the last row is in view
// Width of a line's characters in pixels, cached in the model.
int LineWidth(const MleState& s, std::size_t line);
int ContentWidth(const MleState& s);  // widest line, plus room for the caret
int MaxXOffset(const MleState& s);
int NextTabStop(const MleState& s, int x);
// x of a position in its row, from the row's start (view offset not applied).
int XOfPosition(const MleState& s, std::size_t pos);
// The same within a given row of pos's line (a break position is the end of
// the row before as much as the start of the next).
int XInRow(const MleState& s, RowPlace place, std::size_t pos);
// Window y of the top of a line's row (may lie outside the view).
LONG LineTop(const MleState& s, std::size_t line);
// The text position under a window point, lines above/below the view included.
std::size_t PositionAtPoint(const MleState& s, LONG x, LONG y);

// Window y of the top of a view row (may lie outside the view).
LONG RowTop(const MleState& s, std::size_t row);
// The position in a row nearest to x (from the row's start); never past the
// row's last character unless the row ends its line.
std::size_t PositionInRow(const MleState& s, RowPlace place, int x);

// ---- view rows (mle_rows.cpp): one text line, one row, unless wrapping -------
bool Wrapping(const MleState& s);
void SetWrapping(MleState& s, bool on);  // keeps the top's text in view, the end when it showed
int WrapWidth(const MleState& s);        // pixels a row's characters may take
std::size_t RowsOfLine(const MleState& s, std::size_t line);
std::size_t RowOfLine(const MleState& s, std::size_t line);  // a line's first row; LineCount() gives RowCount()
std::size_t RowCount(const MleState& s);
RowPlace PlaceOfRow(const MleState& s, std::size_t row);  // clamped to the last row
RowPlace PlaceOfPosition(const MleState& s, std::size_t pos);
std::size_t RowOfPosition(const MleState& s, std::size_t pos);
// The cursor's row: the row above its break when End put it at that row's end.
RowPlace CursorPlace(const MleState& s);
std::size_t CursorRow(const MleState& s);
int CursorX(const MleState& s);
RowPlace NextPlace(const MleState& s, RowPlace place);  // the row below (past the last: line LineCount())
// The row's text: [first, second) with second the next row's start, or the line's content end.
std::pair<std::size_t, std::size_t> RowSpan(const MleState& s, RowPlace place);
bool EndsLine(const MleState& s, RowPlace place);
std::size_t TopRow(const MleState& s);
std::size_t TopChar(const MleState& s);        // the first character of the top row
void SetTopRow(MleState& s, std::size_t row);  // no clamping, no painting
std::size_t MaxTopRow(const MleState& s);
// After an edit of the text, before anything asks about rows.
void FollowEditInRows(MleState& s, const Edit& edit);
void ForgetRows(MleState& s);  // the font or the width changed

// ---- view and scrolling (mle_scroll.cpp) -----------------------------------
// Moves the view (clamped): topRow to the top; repaints when it moved.
void ScrollTo(MleState& s, std::size_t topRow, int xOffset);
void ScrollBy(MleState& s, long rows, int pixels);
// A scroll bar command (SB_), from the bar or from a program.
void ScrollCommand(MleState& s, USHORT command);
// The rows in view now show the text `rows` further down (up when
// negative) than the screen does: moves them on the screen and repaints
// only the rows that come into view.
void MoveRows(MleState& s, long rows);
// After the page changed size (window or font): a view that showed the end
// before still does; repaints all.
void KeepEndInView(MleState& s, bool showedEnd);
// Scrolls as little as needed to show the cursor.
void ShowCursor(MleState& s);
void InvalidateLines(MleState& s, std::size_t from, std::size_t to);  // inclusive
void InvalidateBars(MleState& s);
Thumb VerticalThumb(const MleState& s);
Thumb HorizontalThumb(const MleState& s);
bool SameThumb(const Thumb& a, const Thumb& b);
// Button 1 on a bar: starts a thumb drag or pages; false when (x, y) is on no bar.
bool PressScrollBar(MleState& s, LONG x, LONG y);
void DragThumb(MleState& s, LONG x, LONG y);

// ---- editing (mle_edit.cpp) -------------------------------------------------
// Replaces the selection with text under the text limit (asking the owner
// with MLN_OVERFLOW as needed); returns the bytes inserted.
std::size_t InsertText(MleState& s, std::string_view text, std::span<const AttrRun> runs = {});
std::size_t DeleteText(MleState& s, std::size_t start, std::size_t count);
void SetWholeText(MleState& s, std::string_view text);
// Changes the selection and repaints what changed; when asked, and the
// selection did change, scrolls the cursor into view.
void SetSelection(MleState& s, std::size_t anchor, std::size_t cursor, bool show);

// ---- terminal mode (mle_terminal.cpp) --------------------------------------
// Inserts a command's output in place of the selection, as a terminal shows
// it; returns the bytes inserted.
std::size_t InsertOutput(MleState& s, std::string_view output);
// The font text with these kAttr* flags is drawn in.
const gpi::Font* StyledFont(MleState& s, std::uint8_t flags);

// ---- finding (mle_find.cpp) ---------------------------------------------------
// The matches that cross [from, to) of the text, clipped to it, in order.
struct FoundSpan {
    std::size_t from, to;
    bool current;
};
std::vector<FoundSpan> MatchesIn(const MleState& s, std::size_t from, std::size_t to);
// After an edit of the text: the matches it touched found again, the owner
// told when the count or the current one changed.
void FollowEdit(MleState& s, const Edit& edit);
MRESULT OnFindMessage(MleState& s, ULONG msg, MPARAM mp1);

// ---- clipboard (mle_clipboard.cpp) -------------------------------------------
void CopySelection(MleState& s);
void CutSelection(MleState& s);
void Paste(MleState& s);
void OfferPrimarySelection(MleState& s);

// ---- characters and words (mle_navigation.cpp): by clusters -------------------
// The word, run of punctuation or run of blanks at pos, within its line.
std::pair<std::size_t, std::size_t> WordAround(const MleState& s, std::size_t pos);
std::size_t WordStart(const MleState& s, std::size_t pos);
std::size_t WordEnd(const MleState& s, std::size_t pos);
std::size_t PreviousChar(const MleState& s, std::size_t pos);
std::size_t NextChar(const MleState& s, std::size_t pos);

// ---- message handlers ------------------------------------------------------
MRESULT MleWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);      // mle.cpp
MRESULT OnMleMessage(MleState& s, ULONG msg, MPARAM mp1, MPARAM mp2);  // mle_messages.cpp
void Paint(MleState& s);                                               // mle_paint.cpp
MRESULT OnChar(MleState& s, MPARAM mp1, MPARAM mp2);                   // mle_keys.cpp
MRESULT OnMouse(MleState& s, ULONG msg, MPARAM mp1, MPARAM mp2);       // mle_mouse.cpp
void OnAutoscrollTimer(MleState& s);                                   // mle_mouse.cpp
// Host text input (the input method) on while focused and editable.
void UpdateTextInput(MleState& s);                   // mle_keys.cpp
constexpr ULONG kAutoscrollTimer = TID_USERMAX + 1;  // timer id of the drag autoscroll

}  // namespace pm::mle
