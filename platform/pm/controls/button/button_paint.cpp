// Painting a push button: its face, a border (a heavier one for the
// default button), the label centred, a dotted focus mark around the label
// while it has the focus, and the face darker and the label a line lower
// while pressed; lines and gaps at the window's scale.
#include <algorithm>

#include "platform/pm/controls/button/button_state.h"
#include "platform/pm/core/look.h"

namespace pm::button {

namespace {

void Frame(gpi::PS& ps, const RECTL& r, int width, gpi::Colour c) {
    gpi::FillRect(ps, RECTL{r.xLeft, r.yBottom, r.xRight, r.yBottom + width}, c);
    gpi::FillRect(ps, RECTL{r.xLeft, r.yTop - width, r.xRight, r.yTop}, c);
    gpi::FillRect(ps, RECTL{r.xLeft, r.yBottom, r.xLeft + width, r.yTop}, c);
    gpi::FillRect(ps, RECTL{r.xRight - width, r.yBottom, r.xRight, r.yTop}, c);
}

// Dots of dot x dot pixels a dot apart along the rectangle's edge.
void DottedFrame(gpi::PS& ps, const RECTL& r, LONG dot, gpi::Colour c) {
    for (LONG x = r.xLeft; x < r.xRight; x += 2 * dot) {
        const LONG end = std::min(x + dot, r.xRight);  // the last dot stays inside
        gpi::FillRect(ps, RECTL{x, r.yBottom, end, r.yBottom + dot}, c);
        gpi::FillRect(ps, RECTL{x, r.yTop - dot, end, r.yTop}, c);
    }
    for (LONG y = r.yBottom; y < r.yTop; y += 2 * dot) {
        const LONG end = std::min(y + dot, r.yTop);
        gpi::FillRect(ps, RECTL{r.xLeft, y, r.xLeft + dot, end}, c);
        gpi::FillRect(ps, RECTL{r.xRight - dot, y, r.xRight, end}, c);
    }
}

}  // namespace

std::string Label(std::string_view text) {
    std::string out;
    for (char c : text)
        if (c != '~') out += c;
    return out;
}

void Paint(HWND hwnd, const ButtonState& s) {
    HPS hps = WinBeginPaint(hwnd, 0, nullptr);
    gpi::PS* ps = gpi::FromHandle(hps);
    Window* w = Find(hwnd);
    if (!ps || !w) {
        WinEndPaint(hps);
        return;
    }
    const bool isDefault = w->style & BS_DEFAULT, disabled = w->style & WS_DISABLED;
    const RECTL all{0, 0, w->cx, w->cy};
    // Lines in whole pixels at the window's scale; the default button's border is twice as heavy.
    const LONG line = StrokeWidth(hwnd), gap = Scaled(hwnd, 3);
    const ButtonColours& c = DefaultButtonColours();
    gpi::FillRect(*ps, all, WindowColour(hwnd, PP_BACKGROUNDCOLOR, FrameBackground()));
    gpi::FillRect(*ps, RECTL{line, line, w->cx - line, w->cy - line}, s.hilited ? c.pressedFace : c.face);
    if (isDefault) Frame(*ps, all, int(2 * line), c.defaultBorder);
    else Frame(*ps, all, int(line), c.border);

    const gpi::Font* font = WindowFont(hwnd);
    const gpi::FontInfo& info = gpi::Info(font);
    const std::string label = Label(w->text);
    const int width = gpi::TextWidth(font, label);
    const int lineHeight = info.ascender + info.descender;
    const int push = s.hilited ? int(line) : 0;
    const int x = (w->cx - width) / 2 + push;
    const int bottom = (w->cy - lineHeight) / 2 - push;
    ps->font = font;
    const RECTL whole = ps->clip;
    ps->clip = Intersect(ps->clip, RECTL{2 * line, 2 * line, w->cx - 2 * line, w->cy - 2 * line});
    const gpi::Colour text = WindowColour(hwnd, PP_FOREGROUNDCOLOR, DefaultColour(PP_FOREGROUNDCOLOR));
    gpi::DrawText(*ps, x, bottom + info.descender, label, disabled ? c.disabledText : text);
    ps->clip = whole;
    if (s.focused) {
        const RECTL mark{std::max<LONG>(gap, x - gap), std::max<LONG>(gap, bottom - line),
                         std::min<LONG>(w->cx - gap, x + width + gap),
                         std::min<LONG>(w->cy - gap, bottom + lineHeight + line)};
        DottedFrame(*ps, mark, line, text);
    }
    WinEndPaint(hps);
}

}  // namespace pm::button
