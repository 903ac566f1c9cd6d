// Painting a push button: its face, a border (a heavier one for the
// default button), the label centred, a dotted focus mark around the label
// while it has the focus, and the face darker and the label a pixel lower
// while pressed.
#include <algorithm>

#include "platform/pm/controls/button/button_state.h"

namespace pm::button {

namespace {

constexpr gpi::Colour kFace = 0xE6E6E6;
constexpr gpi::Colour kPressedFace = 0xC4C4C4;
constexpr gpi::Colour kBorder = 0x8A8A8A;
constexpr gpi::Colour kDefaultBorder = 0x3465A4;
constexpr gpi::Colour kDisabledText = 0x9A9A9A;
constexpr gpi::Colour kDialogBackground = 0xD6D6D6;  // what a dialog shows around it

void Frame(gpi::PS& ps, const RECTL& r, int width, gpi::Colour c) {
    gpi::FillRect(ps, RECTL{r.xLeft, r.yBottom, r.xRight, r.yBottom + width}, c);
    gpi::FillRect(ps, RECTL{r.xLeft, r.yTop - width, r.xRight, r.yTop}, c);
    gpi::FillRect(ps, RECTL{r.xLeft, r.yBottom, r.xLeft + width, r.yTop}, c);
    gpi::FillRect(ps, RECTL{r.xRight - width, r.yBottom, r.xRight, r.yTop}, c);
}

// Every other pixel of the rectangle's edge.
void DottedFrame(gpi::PS& ps, const RECTL& r, gpi::Colour c) {
    for (LONG x = r.xLeft; x < r.xRight; x += 2) {
        gpi::FillRect(ps, RECTL{x, r.yBottom, x + 1, r.yBottom + 1}, c);
        gpi::FillRect(ps, RECTL{x, r.yTop - 1, x + 1, r.yTop}, c);
    }
    for (LONG y = r.yBottom; y < r.yTop; y += 2) {
        gpi::FillRect(ps, RECTL{r.xLeft, y, r.xLeft + 1, y + 1}, c);
        gpi::FillRect(ps, RECTL{r.xRight - 1, y, r.xRight, y + 1}, c);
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
    gpi::FillRect(*ps, all, WindowColour(hwnd, PP_BACKGROUNDCOLOR, kDialogBackground));
    gpi::FillRect(*ps, RECTL{1, 1, w->cx - 1, w->cy - 1}, s.hilited ? kPressedFace : kFace);
    if (isDefault) Frame(*ps, all, 2, kDefaultBorder);
    else Frame(*ps, all, 1, kBorder);

    const gpi::Font* font = WindowFont(hwnd);
    const gpi::FontInfo& info = gpi::Info(font);
    const std::string label = Label(w->text);
    const int width = gpi::TextWidth(font, label);
    const int lineHeight = info.ascender + info.descender;
    const int push = s.hilited ? 1 : 0;
    const int x = (w->cx - width) / 2 + push;
    const int bottom = (w->cy - lineHeight) / 2 - push;
    ps->font = font;
    const RECTL whole = ps->clip;
    ps->clip = Intersect(ps->clip, RECTL{2, 2, w->cx - 2, w->cy - 2});
    gpi::DrawText(*ps, x, bottom + info.descender, label,
                  disabled ? kDisabledText : WindowColour(hwnd, PP_FOREGROUNDCOLOR, 0x000000));
    ps->clip = whole;
    if (s.focused) {
        const RECTL mark{std::max<LONG>(3, x - 3), std::max<LONG>(3, bottom - 1),
                         std::min<LONG>(w->cx - 3, x + width + 3), std::min<LONG>(w->cy - 3, bottom + lineHeight + 1)};
        DottedFrame(*ps, mark, 0x000000);
    }
    WinEndPaint(hps);
}

}  // namespace pm::button
