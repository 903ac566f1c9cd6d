// WM_PAINT: only the invalid rectangle, only the lines that cross it, and of
// a long line only what lies in view (gpi passes over the bytes left of the
// clip cheaply).  Text is drawn with its attributes (colours, bold, italic,
// underline, inverse); selected text in the highlight colours, the caret
// only while the control has the focus, and the scroll bars as current
// desktops draw them: a track a shade off the pane and a rounded thumb
// that darkens under the pointer and while dragged, all mixed from the
// control's own colours, so a dark pane gets dark bars.
#include <algorithm>
#include <utility>
#include <vector>

#include "platform/pm/controls/mle/mle_state.h"

namespace pm::mle {

namespace {

constexpr gpi::Colour kFoundText = 0x000000;     // a match's text, on...
constexpr gpi::Colour kFound = 0xFFE35B;         // ...a match's background
constexpr gpi::Colour kFoundCurrent = 0xFF9632;  // the current match's
constexpr LONG kThumbInset = 3;                  // pixels at scale 1 between the thumb and the track's long edges

struct Colours {
    gpi::Colour text, background, selectedText, selectedBackground;
};

Colours ColoursOf(const MleState& s) {
    return Colours{WindowColour(s.hwnd, PP_FOREGROUNDCOLOR, DefaultColour(PP_FOREGROUNDCOLOR)),
                   WindowColour(s.hwnd, PP_BACKGROUNDCOLOR, DefaultColour(PP_BACKGROUNDCOLOR)),
                   WindowColour(s.hwnd, PP_HILITEFOREGROUNDCOLOR, DefaultColour(PP_HILITEFOREGROUNDCOLOR)),
                   WindowColour(s.hwnd, PP_HILITEBACKGROUNDCOLOR, DefaultColour(PP_HILITEBACKGROUNDCOLOR))};
}

// The bars' colours from the pane's: the track a shade darker than the
// pane, the thumb part of the way from the pane to the text.
struct BarColours {
    gpi::Colour track, thumb, hover, pressed, border;
};

BarColours BarColoursOf(const Colours& c) {
    const bool light = Lightness(c.background) >= 128;
    return BarColours{Mix(c.background, 0x000000, light ? 10 : 48), Mix(c.background, c.text, 80),
                      Mix(c.background, c.text, 120), Mix(c.background, c.text, 160), Mix(c.background, c.text, 100)};
}

gpi::Colour ThumbColour(const MleState& s, Drag which, const BarColours& bars) {
    if (s.drag == which) return bars.pressed;
    return s.hover == which ? bars.hover : bars.thumb;
}

// How a stretch of text is drawn: its attributes over the control's colours,
// the selection's highlight over both.
struct Look {
    gpi::Colour foreground, background;
    bool filled;  // the background differs from the control's
    bool underlined;
    const gpi::Font* font;
};

// How a stretch is marked besides its attributes, the weakest first.
enum class Mark { None, Found, FoundCurrent, Selected };

Look LookOf(MleState& s, const TextAttr& attr, Mark mark, const Colours& colours) {
    Look look{attr.foreground == kDefaultColour ? colours.text : attr.foreground,
              attr.background == kDefaultColour ? colours.background : attr.background,
              attr.background != kDefaultColour, (attr.flags & kAttrUnderline) != 0, StyledFont(s, attr.flags)};
    if (attr.flags & kAttrInverse) {
        std::swap(look.foreground, look.background);
        look.filled = true;
    }
    if (mark == Mark::Found || mark == Mark::FoundCurrent) {
        look.foreground = kFoundText;
        look.background = mark == Mark::Found ? kFound : kFoundCurrent;
        look.filled = true;
    }
    if (mark == Mark::Selected) {
        look.foreground = colours.selectedText;
        look.background = colours.selectedBackground;
        look.filled = true;
    }
    return look;
}

// One view row (a whole line unless wrapping), its top at window y `top`.
void DrawRow(MleState& s, gpi::PS& ps, RowPlace place, LONG top, const Colours& colours) {
    const TextModel& t = s.text;
    const std::size_t line = place.line;
    LONG bottom = top - s.lineHeight, baseline = top - s.ascender;
    const LONG lineX = TextArea(s).xLeft + Margin(s) - s.xOffset;
    const LONG clipRight = ps.clip.xRight;
    auto [start, rowEnd] = RowSpan(s, place);
    std::string_view content = t.Text().substr(start, rowEnd - start);
    const bool endsLine = EndsLine(s, place);
    // The selection within this row's characters, and whether it goes on past the line's end.
    std::size_t from = std::clamp(t.SelectionMin(), start, start + content.size()) - start;
    std::size_t to = std::clamp(t.SelectionMax(), start, start + content.size()) - start;
    bool endingSelected = endsLine && line + 1 < t.LineCount() && t.SelectionMax() > start + content.size() &&
                          t.SelectionMin() <= start + content.size();
    // An underline sits a third of the way down the descent.
    const LONG underlineTop = baseline - std::max<LONG>(1, (s.lineHeight - s.ascender) / 3);
    const LONG underlineHeight = std::max<LONG>(1, s.lineHeight / 14);

    // Matches of the text being found, in text positions.
    std::vector<FoundSpan> found = MatchesIn(s, start, start + content.size());
    std::size_t nextFound = 0;  // the first span that does not end at or before pos

    LONG x = lineX;
    std::size_t pos = 0;
    while (pos < content.size() && x < clipRight) {
        while (nextFound < found.size() && found[nextFound].to - start <= pos) ++nextFound;
        const FoundSpan* inFound =
            nextFound < found.size() && found[nextFound].from - start <= pos ? &found[nextFound] : nullptr;
        Mark mark = pos >= from && pos < to ? Mark::Selected
                    : inFound               ? (inFound->current ? Mark::FoundCurrent : Mark::Found)
                                            : Mark::None;
        Look look = LookOf(s, t.AttrAt(start + pos), mark, colours);
        if (content[pos] == '\t') {
            LONG next = lineX + NextTabStop(s, x - lineX);
            if (look.filled) gpi::FillRect(ps, RECTL{x, bottom, next, top}, look.background);
            x = next;
            ++pos;
            continue;
        }
        // A run up to the next tab, selection edge or change of attributes.
        std::size_t end = std::min({content.find('\t', pos), content.size(), t.AttrEnd(start + pos) - start});
        if (pos < from) end = std::min(end, from);
        else if (pos < to) end = std::min(end, to);
        if (inFound) end = std::min(end, inFound->to - start);
        else if (nextFound < found.size()) end = std::min(end, found[nextFound].from - start);
        std::string_view piece = content.substr(pos, end - pos);
        if (look.filled || look.underlined || look.font != s.font) {
            // Placed where the control's own font puts it, so that the
            // caret and the selection, measured in that font, fit.
            LONG width = gpi::TextWidth(s.font, piece);
            if (look.filled) gpi::FillRect(ps, RECTL{x, bottom, x + width, top}, look.background);
            ps.font = look.font;
            gpi::DrawText(ps, x, baseline, piece, look.foreground);
            ps.font = s.font;
            if (look.underlined)
                gpi::FillRect(ps, RECTL{x, underlineTop - underlineHeight, x + width, underlineTop}, look.foreground);
            x += width;
        } else {
            x = gpi::DrawText(ps, x, baseline, piece, look.foreground);
        }
        pos = end;
    }
    if (endingSelected && x < clipRight)
        gpi::FillRect(ps, RECTL{x, bottom, x + std::max(2, s.averageWidth / 2), top}, colours.selectedBackground);

    if (s.focused && CursorPlace(s) == place) {
        LONG caret = lineX + CursorX(s) - CaretWidth(s) / 2;
        gpi::FillRect(ps, RECTL{caret, bottom, caret + CaretWidth(s), top}, colours.text);
    }
}

void DrawBars(MleState& s, gpi::PS& ps, const RECTL& paint, const Colours& colours) {
    const BarColours bars = BarColoursOf(colours);
    const LONG inset = Scaled(s.hwnd, kThumbInset);
    RECTL vertical = VerticalBar(s), horizontal = HorizontalBar(s);
    if (!IsEmpty(vertical) && !IsEmpty(Intersect(vertical, paint))) {
        gpi::FillRect(ps, vertical, bars.track);
        Thumb t = VerticalThumb(s);
        const LONG width = vertical.xRight - vertical.xLeft - 2 * inset;
        if (t.shown)
            gpi::FillRoundRect(ps,
                               RECTL{vertical.xLeft + inset, vertical.yTop - t.start - t.length,
                                     vertical.xRight - inset, vertical.yTop - t.start},
                               int(width / 2), ThumbColour(s, Drag::VerticalThumb, bars));
    }
    if (!IsEmpty(horizontal) && !IsEmpty(Intersect(horizontal, paint))) {
        gpi::FillRect(ps, horizontal, bars.track);
        Thumb t = HorizontalThumb(s);
        // Drawn in part, a thumb that moved leaves the rest of the bar behind.
        RECTL drawn = Intersect(horizontal, paint);
        if (!SameThumb(t, s.drawnHorizontal) && (drawn.xLeft != horizontal.xLeft || drawn.xRight != horizontal.xRight ||
                                                 drawn.yBottom != horizontal.yBottom || drawn.yTop != horizontal.yTop))
            WinInvalidateRect(s.hwnd, &horizontal, FALSE);
        s.drawnHorizontal = t;
        const LONG height = horizontal.yTop - horizontal.yBottom - 2 * inset;
        if (t.shown)
            gpi::FillRoundRect(ps,
                               RECTL{horizontal.xLeft + t.start, horizontal.yBottom + inset,
                                     horizontal.xLeft + t.start + t.length, horizontal.yTop - inset},
                               int(height / 2), ThumbColour(s, Drag::HorizontalThumb, bars));
    }
    if (!IsEmpty(vertical) && !IsEmpty(horizontal))
        gpi::FillRect(ps, RECTL{vertical.xLeft, horizontal.yBottom, vertical.xRight, horizontal.yTop}, bars.track);
}

void DrawBorder(const MleState& s, gpi::PS& ps, const Colours& colours) {
    if (!(s.window->style & MLS_BORDER)) return;
    const gpi::Colour border = BarColoursOf(colours).border;
    const LONG w = StrokeWidth(s.hwnd);
    RECTL r = ClientRect(s);
    gpi::FillRect(ps, RECTL{r.xLeft, r.yBottom, r.xRight, r.yBottom + w}, border);
    gpi::FillRect(ps, RECTL{r.xLeft, r.yTop - w, r.xRight, r.yTop}, border);
    gpi::FillRect(ps, RECTL{r.xLeft, r.yBottom, r.xLeft + w, r.yTop}, border);
    gpi::FillRect(ps, RECTL{r.xRight - w, r.yBottom, r.xRight, r.yTop}, border);
}

// After edits, the horizontal bar is painted with the rest only when its thumb moved.
void LookAtHorizontalThumb(MleState& s) {
    if (!s.horizontalThumbStale) return;
    s.horizontalThumbStale = false;
    RECTL bar = HorizontalBar(s);
    if (!IsEmpty(bar) && !SameThumb(HorizontalThumb(s), s.drawnHorizontal)) WinInvalidateRect(s.hwnd, &bar, FALSE);
}

}  // namespace

void Paint(MleState& s) {
    LookAtHorizontalThumb(s);
    RECTL paint{0, 0, 0, 0};
    HPS hps = WinBeginPaint(s.hwnd, 0, &paint);
    gpi::PS* ps = gpi::FromHandle(hps);
    if (!ps) {
        WinEndPaint(hps);
        return;
    }
    bool showedEnd = ShowsEnd(s);
    if (MeasureFont(s)) KeepEndInView(s, showedEnd);  // a font inherited from an owner changed
    ps->font = s.font;
    Colours colours = ColoursOf(s);

    RECTL text = TextArea(s);
    RECTL area = Intersect(paint, text);
    if (!IsEmpty(area)) {
        RECTL whole = ps->clip;
        ps->clip = Intersect(whole, text);
        gpi::FillRect(*ps, area, colours.background);
        std::size_t firstRow = std::size_t((text.yTop - area.yTop) / s.lineHeight);
        std::size_t lastRow = std::size_t((text.yTop - 1 - area.yBottom) / s.lineHeight);
        const std::size_t top = TopRow(s), rows = RowCount(s);
        RowPlace place = PlaceOfRow(s, top + firstRow);
        for (std::size_t row = top + firstRow; row <= top + lastRow && row < rows; ++row) {
            DrawRow(s, *ps, place, RowTop(s, row), colours);
            place = NextPlace(s, place);
        }
        ps->clip = whole;
    }
    DrawBars(s, *ps, paint, colours);
    DrawBorder(s, *ps, colours);
    WinEndPaint(hps);
}

}  // namespace pm::mle
