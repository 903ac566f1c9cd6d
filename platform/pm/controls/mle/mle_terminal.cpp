// Terminal mode: inserted text is a command's output.  The interpreter
// turns each insert into a change at the insertion point, which goes in as
// one edit (so the owner is asked for room once, for what is really
// inserted), and the attributes it found are kept as the text's runs.
#include <algorithm>
#include <string>

#include "platform/pm/controls/mle/mle_state.h"

namespace pm::mle {

std::size_t InsertOutput(MleState& s, std::string_view output) {
    HWND hwnd = s.hwnd;  // the owner may destroy the control while it makes room
    TextModel& t = s.text;
    std::size_t from = t.SelectionMin(), to = t.SelectionMax();
    std::size_t lineStart = t.LineStart(t.LineFromChar(from));
    OutputInterpreter::Change change;
    s.terminal->Interpret(output, t.Text().substr(lineStart, from - lineStart), &change);
    from -= change.eraseBytes;
    std::size_t inserted = 0;
    if (from != to || !change.text.empty()) {
        t.Select(from, to);
        inserted = InsertText(s, change.text, change.runs);
    }
    if (change.bell && StateOf(hwnd) == &s) NotifyOwner(hwnd, MLN_BELL, MPVOID);
    return inserted;
}

const gpi::Font* StyledFont(MleState& s, std::uint8_t flags) {
    unsigned style = flags & (kAttrBold | kAttrItalic);
    if (style == 0) return s.font;
    const gpi::Font*& font = s.styledFonts[style];
    if (!font) {
        // The family's own bold or italic face; the font system makes one
        // up (emboldened, slanted) where the family has none.
        const gpi::FontInfo& info = gpi::Info(s.font);
        std::string name = std::to_string(info.points) + "." + info.family;
        if (style & kAttrBold) name += " Bold";
        if (style & kAttrItalic) name += " Italic";
        font = gpi::OpenFont(name);
        if (!font) font = s.font;
    }
    return font;
}

}  // namespace pm::mle
