// A command's output as a terminal shows it, without any window: control
// characters act (CR goes back to the start of the line, and what follows
// replaces it; BS removes the character before it; BEL rings), SGR escape
// sequences set the attributes of the text behind them, and every other
// escape sequence (CSI, OSC and the other strings, two-byte ESC) is
// consumed; a string that runs past 4 KiB without its terminator is given
// up, and what follows it is text.  The state carries over from one chunk to the next, so a
// sequence or a CR LF split across two reads works.
//
// A chunk becomes a change at the insertion point: first some of the line
// before it goes (all of it after a CR, characters after a BS), then text
// with its attribute runs goes in.  Line feeds and tabs are text; other
// control characters are left to whoever draws the text.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ansi/text_attr.h"

namespace pm::mle {

// The 16 colours SGR 30-37 and 90-97 name, and the 256-colour table.
std::uint32_t PaletteColour(unsigned index);

class OutputInterpreter {
public:
    struct Change {
        std::size_t eraseBytes = 0;     // bytes of the line before the insertion point that go first
        std::string_view text;          // then this goes in; valid until the next Interpret
        std::span<const AttrRun> runs;  // text's attributes, the first from 0; empty with the text
        bool bell = false;              // a BEL came
    };

    // lineBefore: the line's bytes from its start up to the insertion point,
    // which a BS may reach into.
    void Interpret(std::string_view chunk, std::string_view lineBefore, Change* change);

private:
    enum class State { Ground, Escape, EscapeIntermediate, Csi, String, StringEscape };
    static constexpr std::size_t kMaxParams = 32;
    static constexpr std::size_t kCopySlack = 16;  // bytes a short piece is copied as

    void Step(unsigned char c);
    void Control(unsigned char c);
    std::span<const AttrRun> Runs() const { return std::span<const AttrRun>(runs.data(), runCount); }
    void AddRun(std::size_t from, const TextAttr& runAttr) {
        if (runCount == runs.size()) GrowRuns();
        // Filled in place: a run made aside and copied in is read back
        // whole right after its fields were written, a stall at every
        // colour change of a coloured flood.
        AttrRun& run = runs[runCount++];
        run.from = from;
        run.attr = runAttr;
    }
    void GrowRuns();
    void StartText(char first);  // what printing text does before its bytes go in
    void Print(std::string_view text);
    std::string_view Shown() const { return std::string_view(shown.data(), shownLength); }
    void ClearLine();
    void Backspace();
    void Truncate(std::size_t length);
    std::size_t LineStartInShown() const;  // npos: the line began before this chunk
    void StartCsi();
    void CsiByte(unsigned char c);
    std::size_t ReadText(std::string_view chunk, std::size_t i);
    bool ReadWholeCsi(std::string_view chunk, std::size_t* at);
    void AddParam(bool sub);
    void DispatchCsi(unsigned char final);
    void SelectGraphicRendition();
    static bool ApplyRendition(TextAttr* attr, int p);
    int Param(std::size_t i, int fallback) const;
    std::size_t ExtendedColour(std::size_t i, std::uint32_t* colour) const;  // params used, from i

    State state = State::Ground;
    TextAttr attr;             // what text printed now is drawn with
    bool replaceLine = false;  // a CR came: the next character replaces the line
    // The CSI being read.
    std::array<int, kMaxParams> params{};     // the first paramCount set; -1 where one was left out
    std::array<bool, kMaxParams> subParam{};  // joined to the one before by ':'
    std::size_t paramCount = 0;
    bool csiIgnored = false;       // private marker, intermediate or a malformed byte: consumed only
    std::size_t stringLength = 0;  // bytes of the OSC, DCS, APC or PM string read so far
    // The chunk being interpreted.
    std::string shown;  // text to insert: its first shownLength bytes, then room
    std::size_t shownLength = 0;
    std::vector<AttrRun> runs;  // its attributes: the first runCount, then room
    std::size_t runCount = 0;
    std::string_view before;     // the line before the insertion point...
    std::size_t keptBefore = 0;  // ...and how much of it stays
    bool bell = false;
};

}  // namespace pm::mle
