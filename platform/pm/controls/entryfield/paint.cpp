// Painting the field: background, border, the line with its selection, the
// caret.  Only here, on WM_PAINT; everything else invalidates.
#include <algorithm>

#include "platform/pm/controls/entryfield/state.h"
#include "platform/text/cluster.h"

namespace pm::entryfield {

namespace {

constexpr gpi::Colour kFlashBackground = 0xFFB4B4;  // the moment after the limit stopped some text

// The border and the selection are mixed from the field's own colours, so
// a dark field gets a dark border and a selection that still stands out.
struct Colours {
    gpi::Colour text, background, border, selectionText, selectionBackground;
};

Colours ColoursOf(HWND hwnd, bool focused, bool flashing) {
    Colours c;
    c.text = WindowColour(hwnd, PP_FOREGROUNDCOLOR, DefaultColour(PP_FOREGROUNDCOLOR));
    const gpi::Colour own = WindowColour(hwnd, PP_BACKGROUNDCOLOR, DefaultColour(PP_BACKGROUNDCOLOR));
    c.background = flashing ? kFlashBackground : own;
    c.border = Mix(own, c.text, 100);
    if (focused) {
        c.selectionText = WindowColour(hwnd, PP_HILITEFOREGROUNDCOLOR, DefaultColour(PP_HILITEFOREGROUNDCOLOR));
        c.selectionBackground = WindowColour(hwnd, PP_HILITEBACKGROUNDCOLOR, DefaultColour(PP_HILITEBACKGROUNDCOLOR));
    } else {
        // While another window has the focus: a quiet shade between the two.
        c.selectionText = c.text;
        c.selectionBackground = Mix(own, c.text, 56);
    }
    return c;
}

// The bytes drawn for text[from, to): the text itself, or a bullet per character.
std::string Shown(const Layout& l, std::string_view text, std::size_t from, std::size_t to) {
    std::string_view part = text.substr(from, to - from);
    if (!l.unreadable) return std::string(part);
    std::string bullets;
    for (std::size_t pos = 0; pos < part.size(); pos = text::NextCluster(part, pos)) bullets += kMaskUtf8;
    return bullets;
}

// A padlock in the square r: a body over the lower half and a shackle, an
// arch of thin bars, above it.
void DrawLock(gpi::PS& ps, const RECTL& r, gpi::Colour c) {
    const LONG side = r.yTop - r.yBottom;
    if (side <= 0) return;
    const LONG bar = std::max<LONG>(1, side / 8);
    const LONG bodyTop = r.yBottom + side * 11 / 20;
    const LONG inset = side / 5;
    gpi::FillRect(ps, RECTL{r.xLeft + side / 10, r.yBottom, r.xRight - side / 10, bodyTop}, c);
    gpi::FillRect(ps, RECTL{r.xLeft + inset, bodyTop, r.xLeft + inset + bar, r.yTop - bar}, c);
    gpi::FillRect(ps, RECTL{r.xRight - inset - bar, bodyTop, r.xRight - inset, r.yTop - bar}, c);
    gpi::FillRect(ps, RECTL{r.xLeft + inset + bar / 2, r.yTop - bar, r.xRight - inset - bar / 2, r.yTop}, c);
}

void DrawBorder(gpi::PS& ps, LONG cx, LONG cy, bool sidesOnly, LONG w, gpi::Colour colour) {
    if (!sidesOnly) {
        gpi::FillRect(ps, RECTL{0, 0, cx, w}, colour);
        gpi::FillRect(ps, RECTL{0, cy - w, cx, cy}, colour);
    }
    gpi::FillRect(ps, RECTL{0, 0, w, cy}, colour);
    gpi::FillRect(ps, RECTL{cx - w, 0, cx, cy}, colour);
}

// While an input method composes: its text stands at the cursor,
// underlined, between the line's own text before and after it, and the
// caret where the input method puts it.
void DrawComposing(gpi::PS& ps, const Layout& l, const EntryFieldState& s, int x0, const Colours& colours) {
    const std::string& text = s.model.Text();
    const std::size_t at = s.model.Cursor();
    const int xAt = x0 + XOf(l, s, at), width = PreeditWidth(l, s);
    gpi::DrawText(ps, x0, l.baseline, Shown(l, text, 0, at), colours.text);
    gpi::DrawText(ps, xAt, l.baseline, s.preedit, colours.text);
    const int underline = l.baseline - std::max(1, l.stroke);
    gpi::FillRect(ps, RECTL{xAt, underline - l.stroke, xAt + width, underline}, colours.text);
    gpi::DrawText(ps, xAt + width, l.baseline, Shown(l, text, at, text.size()), colours.text);
    if (s.focused && s.caretOn) gpi::FillRect(ps, CaretRect(l, s), colours.text);
}

}  // namespace

void Paint(HWND hwnd, EntryFieldState& s) {
    RECTL paint;
    HPS hps = WinBeginPaint(hwnd, 0, &paint);
    gpi::PS* ps = gpi::FromHandle(hps);
    Window* w = Find(hwnd);
    if (!ps || !w) {
        WinEndPaint(hps);
        return;
    }
    const Layout l = LayoutOf(hwnd, s);
    const Colours colours = ColoursOf(hwnd, s.focused, s.flashing);
    if (s.flashing) s.flashShown = true;
    gpi::FillRect(*ps, RECTL{0, 0, w->cx, w->cy}, colours.background);
    if (w->style & ES_MARGIN) DrawBorder(*ps, w->cx, w->cy, l.sideBorderOnly, l.stroke, colours.border);

    const RECTL whole = ps->clip;
    ps->clip = Intersect(ps->clip, l.area);
    ps->font = l.font;
    const std::string& text = s.model.Text();
    const int x0 = l.area.xLeft - s.scrollX;
    if (!s.preedit.empty()) {
        DrawComposing(*ps, l, s, x0, colours);
        ps->clip = whole;
        WinEndPaint(hps);
        return;
    }
    const std::size_t selStart = s.model.SelectionStart(), selEnd = s.model.SelectionEnd();
    const int xSelStart = x0 + XOf(l, s, selStart), xSelEnd = x0 + XOf(l, s, selEnd);
    gpi::DrawText(*ps, x0, l.baseline, Shown(l, text, 0, selStart), colours.text);
    if (selEnd > selStart) {
        gpi::FillRect(*ps, RECTL{xSelStart, l.lineBottom, xSelEnd, l.lineTop}, colours.selectionBackground);
        gpi::DrawText(*ps, xSelStart, l.baseline, Shown(l, text, selStart, selEnd), colours.selectionText);
    }
    gpi::DrawText(*ps, xSelEnd, l.baseline, Shown(l, text, selEnd, text.size()), colours.text);

    if (s.focused && s.caretOn) {
        const RECTL caret = CaretRect(l, s);
        if (s.model.InsertMode()) gpi::FillRect(*ps, caret, colours.text);
        else gpi::InvertRect(*ps, caret);
    }
    ps->clip = whole;
    if (l.unreadable) DrawLock(*ps, l.lock, colours.text);
    WinEndPaint(hps);
}

}  // namespace pm::entryfield
