// One entry field's state and the links between the files of the entry
// field: entryfield.cpp (the procedure), messages.cpp, keys.cpp, mouse.cpp, clipboard.cpp,
// caret.cpp, layout.cpp, paint.cpp and changes.cpp.
#pragma once

#include "platform/pm/controls/entryfield/edit_model.h"
#include "platform/pm/core/look.h"
#include "platform/pm/core/window.h"

namespace pm::entryfield {

struct EntryFieldState {
    EditModel model;                   // text, cursor, selection, mode, limit
    bool changed = false;              // text changed since the last EM_QUERYCHANGED
    int scrollX = 0;                   // pixels of the text scrolled off the left edge
    bool focused = false;              // has the keyboard focus
    bool caretOn = false;              // the blinking caret is in its visible phase
    bool blinking = false;             // the blink timer runs
    ULONG lastInput = 0;               // Now() of the last key or click, for stopping the blink
    bool dragging = false;             // button 1 is down and selecting (the mouse is captured)
    host::WindowId textInputHost = 0;  // host window text input was turned on for, 0 none
    bool pasteLines = false;           // EM_SETPASTELINES: pasted line breaks are typed as Enter
    bool typingPaste = false;          // a paste's lines are being typed: scroll and repaint wait for its end
    bool movedInPaste = false;         // and a change came meanwhile
    bool flashing = false;             // the limit just stopped some text: shown in the flash colour
    bool flashShown = false;           // the flash has been painted, so its timer may end it
    bool shellKeys = false;            // EM_SETSHELLKEYS: the line editing keys of shells as well
    std::string killBuffer;            // what the last kills took, for Ctrl+Y (never from ES_UNREADABLE)
    bool lastKeyKilled = false;        // the key before was a kill: the next one adds to the buffer
    std::string preedit;               // what an input method composes at the cursor, not in the text yet
    std::size_t preeditCaret = 0;      // the input method's caret in it, bytes
};

EntryFieldState* StateOf(HWND hwnd);

// The procedure registered for WC_ENTRYFIELD.
MRESULT EntryFieldWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// messages.cpp: the EM_ messages, WM_SETWINDOWPARAMS and WM_QUERYWINDOWPARAMS.
MRESULT OnEntryFieldMessage(HWND hwnd, EntryFieldState& s, ULONG msg, MPARAM mp1, MPARAM mp2);

// keys.cpp: WM_CHAR.  TRUE when the key was handled.
MRESULT OnChar(HWND hwnd, EntryFieldState& s, MPARAM mp1, MPARAM mp2);
// shell_keys.cpp: the keys of EM_SETSHELLKEYS; true when the key was one.
bool OnShellKey(HWND hwnd, EntryFieldState& s, USHORT flags, USHORT character, USHORT vk);

// mouse.cpp
MRESULT OnButton1Down(HWND hwnd, EntryFieldState& s, MPARAM mp1, MPARAM mp2);
MRESULT OnButton1Up(HWND hwnd, EntryFieldState& s);
MRESULT OnButton1DoubleClick(HWND hwnd, EntryFieldState& s, MPARAM mp1, bool triple);
MRESULT OnButton3Down(HWND hwnd, EntryFieldState& s, MPARAM mp1);
bool OnMouseMove(HWND hwnd, EntryFieldState& s, MPARAM mp1);

// clipboard.cpp: the clipboard and the X primary selection.
void Copy(HWND hwnd, const EntryFieldState& s);
void Cut(HWND hwnd, EntryFieldState& s);
void Paste(HWND hwnd, EntryFieldState& s, bool primary);
void OfferPrimary(HWND hwnd, const EntryFieldState& s);  // a mouse selection becomes the primary selection

// changes.cpp: the flash that shows text stopped at the limit.  Its timer
// id is taken from the top, clear of the ids a subclass picks for its own.
constexpr ULONG kFlashTimer = 0xFFFD;
constexpr ULONG kFlashMs = 200;
void Flash(HWND hwnd, EntryFieldState& s);
void FlashTick(HWND hwnd, EntryFieldState& s);  // WM_TIMER of kFlashTimer: ends it once it was seen
void FlashEnd(HWND hwnd, EntryFieldState& s);

// caret.cpp: the blinking caret.
constexpr ULONG kBlinkTimer = TID_USERMAX + 1;  // clear of the ids a subclass may use
constexpr ULONG kBlinkMs = 530;
constexpr ULONG kBlinkIdleStopMs = 10000;
void CaretFocus(HWND hwnd, EntryFieldState& s, bool gained);
void CaretInput(HWND hwnd, EntryFieldState& s);  // a key or click: solid, blink again
void CaretTick(HWND hwnd, EntryFieldState& s);   // WM_TIMER of kBlinkTimer
void InvalidateCaret(HWND hwnd, const EntryFieldState& s);

// layout.cpp: where things are, in window coordinates.
struct Layout {
    const gpi::Font* font;  // the window's font
    RECTL area;             // where text is drawn (inside the margin)
    int baseline;           // y of the baseline: the line centred, or in a lower area on the letters' descenders
    int lineBottom;         // bottom of the line box (baseline - descender)
    int lineTop;            // top of the line box (baseline + ascender)
    bool unreadable;        // ES_UNREADABLE: every character drawn as a bullet, a lock at the right
    RECTL lock;             // where the lock sign goes (ES_UNREADABLE), else empty
    bool sideBorderOnly;    // ES_MARGIN in a field too low for a border above and below the line
    int stroke;             // a line's width at the window's scale: the border, the thinnest caret
};
Layout LayoutOf(HWND hwnd, const EntryFieldState& s);
// What ES_UNREADABLE draws for each character: a bullet.
constexpr std::uint32_t kMaskChar = 0x2022;
constexpr const char* kMaskUtf8 = "\xE2\x80\xA2";
// Advance of the character at pos as drawn (a bullet for ES_UNREADABLE).
int AdvanceAt(const Layout& l, const EntryFieldState& s, std::size_t pos);
// Pixels from the text's start to the boundary pos.
int XOf(const Layout& l, const EntryFieldState& s, std::size_t pos);
// The boundary nearest to window x (where a click puts the cursor).
std::size_t HitTest(const Layout& l, const EntryFieldState& s, LONG x);
// The start of the character drawn at window x (the last one past the end).
std::size_t CharUnder(const Layout& l, const EntryFieldState& s, LONG x);
RECTL CaretRect(const Layout& l, const EntryFieldState& s);
// How far the input method's text being composed reaches right of the
// cursor (all of it), and where its caret is in it, pixels.
int PreeditWidth(const Layout& l, const EntryFieldState& s);
int PreeditCaretX(const Layout& l, const EntryFieldState& s);
// Scrolls (ES_AUTOSCROLL) so that the cursor can be seen and no more of the
// area than needed stays empty behind the text's end.
void ScrollToCursor(HWND hwnd, EntryFieldState& s);

// entryfield.cpp: WM_PREEDIT, the input method's composition shown (not in a hidden field).
void TakePreedit(HWND hwnd, EntryFieldState& s);

// paint.cpp: WM_PAINT.
void Paint(HWND hwnd, EntryFieldState& s);

// changes.cpp: after the model changed.
// Scrolls to the cursor and repaints.
void Moved(HWND hwnd, EntryFieldState& s);
void ReportAccess(HWND hwnd, const EntryFieldState& s);  // text and caret to assistive technology
// As Moved, and tells the owner: EN_CHANGE when changed; when the limit
// refused text, an alarm, a flash and EN_OVERFLOW.
void Edited(HWND hwnd, EntryFieldState& s, EditModel::Result r);
// WM_ACCESSCHARBOX: the cell of the character at byte offset, window coordinates.
MRESULT CharBox(HWND hwnd, const EntryFieldState& s, long offset, RECTL* box);
// The window's style bits: ES_READONLY fields refuse edits.
ULONG StyleOf(HWND hwnd);
bool ReadOnly(HWND hwnd);

}  // namespace pm::entryfield
