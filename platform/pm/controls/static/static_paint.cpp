// The static text's lines and its painting: the background, then each line
// placed by the DT_ flags.  Lines that do not fit the height are cut at
// the window's edge.
#include "platform/pm/controls/static/static_state.h"
#include "platform/pm/core/look.h"
#include "platform/text/cluster.h"

namespace pm::statictext {

namespace {

// Where a line of text longer than width breaks: after the last blank that
// lets the part before it fit, else after the last character that fits
// (at least one).  Returns the length of the part that stays on the line.
// The line is measured a character at a time, so a long text costs its
// length, not its square.
std::size_t BreakAt(const gpi::Font* font, std::string_view line, int width) {
    std::size_t lastBlank = 0, lastFit = 0;
    int x = 0;
    for (std::size_t pos = 0; pos < line.size();) {
        const std::size_t next = text::NextCluster(line, pos);
        if (line[pos] == ' ') lastBlank = next;  // a blank at the end is dropped, fitting or not
        x += gpi::TextWidth(font, line.substr(pos, next - pos));
        if (x > width) break;
        lastFit = next;
        pos = next;
    }
    if (lastFit == line.size()) return lastFit;
    if (lastBlank > 0) return lastBlank;
    return lastFit > 0 ? lastFit : text::NextCluster(line, 0);
}

}  // namespace

std::vector<std::string> BreakLines(const gpi::Font* font, std::string_view text, int width, bool wordBreak) {
    std::string plain;
    for (char c : text)
        if (c != '~') plain += c;
    std::vector<std::string> lines;
    std::string_view rest = plain;
    for (;;) {
        const std::size_t feed = rest.find('\n');
        std::string_view line = rest.substr(0, feed);
        bool broken = false;
        while (wordBreak && !line.empty() && gpi::TextWidth(font, line) > width) {
            const std::size_t at = BreakAt(font, line, width);
            std::string_view part = line.substr(0, at);
            while (!part.empty() && part.back() == ' ') part.remove_suffix(1);
            lines.emplace_back(part);
            line.remove_prefix(at);
            broken = true;
        }
        if (!line.empty() || !broken) lines.emplace_back(line);
        if (feed == std::string_view::npos) break;
        rest.remove_prefix(feed + 1);
    }
    return lines;
}

void Paint(HWND hwnd) {
    HPS hps = WinBeginPaint(hwnd, 0, nullptr);
    gpi::PS* ps = gpi::FromHandle(hps);
    Window* w = Find(hwnd);
    if (!ps || !w) {
        WinEndPaint(hps);
        return;
    }
    gpi::FillRect(*ps, RECTL{0, 0, w->cx, w->cy}, WindowColour(hwnd, PP_BACKGROUNDCOLOR, FrameBackground()));
    if (!(w->style & SS_TEXT)) {
        WinEndPaint(hps);
        return;
    }
    const gpi::Font* font = WindowFont(hwnd);
    const gpi::FontInfo& info = gpi::Info(font);
    const std::vector<std::string> lines = BreakLines(font, w->text, w->cx, (w->style & DT_WORDBREAK) != 0);
    const int lineHeight = info.lineHeight > 0 ? info.lineHeight : info.ascender + info.descender;
    const int height = int(lines.size()) * lineHeight;
    int top = w->cy;  // DT_TOP
    if (w->style & DT_VCENTER) top = (w->cy + height) / 2;
    else if (w->style & DT_BOTTOM) top = height;
    const gpi::Colour colour = WindowColour(hwnd, PP_FOREGROUNDCOLOR, DefaultColour(PP_FOREGROUNDCOLOR));
    ps->font = font;
    for (const std::string& line : lines) {
        const int baseline = top - info.ascender;
        top -= lineHeight;
        if (baseline + info.ascender <= 0) break;  // the rest lies below the window
        const int width = gpi::TextWidth(font, line);
        int x = 0;
        if (w->style & DT_CENTER) x = (w->cx - width) / 2;
        else if (w->style & DT_RIGHT) x = w->cx - width;
        gpi::DrawText(*ps, x, baseline, line, colour);
    }
    WinEndPaint(hps);
}

}  // namespace pm::statictext
