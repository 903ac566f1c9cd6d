#include "platform/ansi/output_interpreter.h"

#include "platform/text/cluster.h"

#include <algorithm>
#include <bit>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pm::mle {

namespace {

constexpr unsigned char kBel = 0x07, kBs = 0x08, kCr = 0x0D, kEsc = 0x1B, kCan = 0x18, kSub = 0x1A;
constexpr int kMaxParamValue = 65535;
// Bytes of the line a BS looks back at first, when the line began in an earlier chunk.
constexpr std::size_t kClusterReach = 256;
// An OSC, DCS, APC or PM string longer than this without its terminator is
// given up and what follows is text again: a pipe has no reset key.
constexpr std::size_t kStringMax = 4096;

// Readable on the default white background and on dark ones alike.
constexpr std::uint32_t kBasicColours[16] = {
    0x000000, 0xC4251B, 0x2B8A22, 0xA67C00, 0x2453C7, 0x9B3BAE, 0x17889A, 0xBDBDBD,
    0x666666, 0xF0473C, 0x3FBF3A, 0xE0B000, 0x4F83F0, 0xD15FE0, 0x2EC0D6, 0xFFFFFF,
};

// The foreground colour each SGR parameter below 128 sets on its own, or
// kNotAForeground: one branch, taken the same way for the colour changes
// output is made of, whichever of the 16 colours they cycle through.
constexpr std::uint32_t kNotAForeground = 0xFFFFFFFFu;
constexpr std::array<std::uint32_t, 128> kForegroundOf = [] {
    std::array<std::uint32_t, 128> table{};
    table.fill(kNotAForeground);
    for (unsigned k = 0; k < 8; ++k) {
        table[30 + k] = kBasicColours[k];
        table[90 + k] = kBasicColours[8 + k];
    }
    table[39] = kDefaultColour;
    return table;
}();

inline bool IsSpecial(unsigned char c) { return c == kEsc || c == kCr || c == kBs || c == kBel; }

// The first byte at or after i that plain text does not pass through.  Output
// rarely has one: 64 bytes are looked at a step where the processor can.
[[gnu::always_inline]] inline std::size_t FindSpecial(std::string_view text, std::size_t i) {
    const char* bytes = text.data();
    std::size_t n = text.size();
#if defined(__SSE2__)
    const __m128i esc = _mm_set1_epi8(char(kEsc)), cr = _mm_set1_epi8(char(kCr));
    const __m128i bs = _mm_set1_epi8(char(kBs)), bel = _mm_set1_epi8(char(kBel));
    auto hits = [&](std::size_t at) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
        return _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, esc), _mm_cmpeq_epi8(v, cr)),
                            _mm_or_si128(_mm_cmpeq_epi8(v, bs), _mm_cmpeq_epi8(v, bel)));
    };
    // Runs between colour changes are short: the first 16 bytes on their own.
    if (i + 16 <= n) {
        if (unsigned mask = unsigned(_mm_movemask_epi8(hits(i)))) return i + std::size_t(std::countr_zero(mask));
        i += 16;
    }
    for (; i + 64 <= n; i += 64) {
        __m128i any = _mm_or_si128(_mm_or_si128(hits(i), hits(i + 16)), _mm_or_si128(hits(i + 32), hits(i + 48)));
        if (_mm_movemask_epi8(any)) break;  // in these 64: found below
    }
    for (; i + 16 <= n; i += 16)
        if (unsigned mask = unsigned(_mm_movemask_epi8(hits(i)))) return i + std::size_t(std::countr_zero(mask));
#endif
    for (; i < n; ++i)
        if (IsSpecial(static_cast<unsigned char>(bytes[i]))) return i;
    return n;
}

#if defined(__SSE2__)
// Bit k set where text[at + k] is a byte plain text does not pass through.
[[gnu::always_inline]] inline std::uint64_t SpecialMask64(const char* at) {
    const __m128i esc = _mm_set1_epi8(char(kEsc)), cr = _mm_set1_epi8(char(kCr));
    const __m128i bs = _mm_set1_epi8(char(kBs)), bel = _mm_set1_epi8(char(kBel));
    auto hits = [&](int from) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + from));
        __m128i any = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, esc), _mm_cmpeq_epi8(v, cr)),
                                   _mm_or_si128(_mm_cmpeq_epi8(v, bs), _mm_cmpeq_epi8(v, bel)));
        return std::uint64_t(unsigned(_mm_movemask_epi8(any)));
    };
    return hits(0) | hits(16) << 16 | hits(32) << 32 | hits(48) << 48;
}
#endif

// FindSpecial for one pass through a text from front to back, as text with
// colour changes between short pieces is read.  The special bytes of 64 at
// a time are found at once and kept as a mask, and each piece's end is read
// from it: looking afresh from each piece's start put a load, four compares
// and a bit scan between one piece and the next, every ten bytes or so.
class SpecialFinder {
public:
    explicit SpecialFinder(std::string_view text) : text(text) {}

    // The first byte at or after i that plain text does not pass through.
    [[gnu::always_inline]] std::size_t Next(std::size_t i) {
#if defined(__SSE2__)
        for (;;) {
            std::size_t offset = i - blockStart;  // wraps to a large number before the block
            if (offset < 64) {
                if (std::uint64_t rest = mask >> offset) return i + std::size_t(std::countr_zero(rest));
                i = blockStart + 64;
            }
            if (i + 64 > text.size()) break;
            blockStart = i;
            mask = SpecialMask64(text.data() + i);
        }
#endif
        return FindSpecial(text, i);
    }

private:
    static constexpr std::size_t kNoBlock = std::size_t(1) << (8 * sizeof(std::size_t) - 1);  // no index comes near
    std::string_view text;
    std::size_t blockStart = kNoBlock;  // the 64 bytes the mask is of start here
    std::uint64_t mask = 0;             // bit k: text[blockStart + k] is special
};

}  // namespace

std::uint32_t PaletteColour(unsigned index) {
    if (index < 16) return kBasicColours[index];
    if (index < 232) {
        static constexpr std::uint32_t kLevels[6] = {0, 95, 135, 175, 215, 255};
        unsigned cube = index - 16;
        return kLevels[cube / 36] << 16 | kLevels[cube / 6 % 6] << 8 | kLevels[cube % 6];
    }
    std::uint32_t grey = 8 + 10 * (std::min(index, 255u) - 232);
    return grey << 16 | grey << 8 | grey;
}

void OutputInterpreter::Interpret(std::string_view chunk, std::string_view lineBefore, Change* change) {
    std::size_t n = chunk.size();
    // Room for all of the chunk and the slack ReadText copies into: the
    // text shown is never longer than the chunk.
    if (shown.size() < n + kCopySlack) shown.resize(n + kCopySlack);
    shownLength = 0;
    runCount = 0;
    before = lineBefore;
    keptBefore = lineBefore.size();
    bell = false;
    if (state == State::Ground && !replaceLine && FindSpecial(chunk, 0) == n) {  // plain text, the usual case: no copy
        AddRun(0, attr);
        *change = Change{0, chunk, chunk.empty() ? std::span<const AttrRun>() : Runs(), false};
        return;
    }
    std::size_t i = 0;
    while (i < n) {
        if (state == State::Ground) {
            i = ReadText(chunk, i);
            if (i == n) break;
            // A CSI (a colour change, most likely) read at once, as far as
            // its bytes are printable: what Step would do, byte by byte.
            if (chunk[i] == char(kEsc) && i + 2 < n && chunk[i + 1] == '[') {
                if (ReadWholeCsi(chunk, &i)) continue;
                StartCsi();
                for (i += 2; i < n && state == State::Csi; ++i) {
                    unsigned char c = static_cast<unsigned char>(chunk[i]);
                    if (c < 0x20 || c >= 0x7F) break;
                    CsiByte(c);
                }
                continue;
            }
        }
        Step(static_cast<unsigned char>(chunk[i++]));
    }
    *change = Change{before.size() - keptBefore, Shown(), Runs(), bell};
}

void OutputInterpreter::Step(unsigned char c) {
    switch (state) {
    case State::Ground:
        if (c == kEsc) state = State::Escape;
        else Control(c);
        return;
    case State::StringEscape:
        if (c == '\\') {
            state = State::Ground;
            return;
        }
        state = State::Escape;  // the ESC ended the string and starts a sequence of its own
        [[fallthrough]];
    case State::Escape:
    case State::EscapeIntermediate:
        if (c == kEsc) {
            state = State::Escape;
        } else if (c == kCan || c == kSub) {
            state = State::Ground;
        } else if (c < 0x20) {
            Control(c);
        } else if (c < 0x30) {
            state = State::EscapeIntermediate;
        } else if (c < 0x7F) {
            if (state == State::EscapeIntermediate) {
                state = State::Ground;
            } else if (c == '[') {
                StartCsi();
            } else if (c == ']' || c == 'P' || c == 'X' || c == '^' || c == '_') {
                state = State::String;
                stringLength = 0;
            } else {
                if (c == 'c') attr = TextAttr{};  // a full reset
                state = State::Ground;
            }
        } else {  // not a sequence after all
            state = State::Ground;
            if (c != 0x7F) Print(std::string_view(reinterpret_cast<const char*>(&c), 1));
        }
        return;
    case State::Csi: CsiByte(c); return;
    case State::String:
        if (c == kBel || c == kCan || c == kSub) {
            state = State::Ground;
        } else if (c == kEsc) {
            state = State::StringEscape;
        } else if (++stringLength > kStringMax) {
            state = State::Ground;
            Control(c);
        }
        return;
    }
}

void OutputInterpreter::Control(unsigned char c) {
    switch (c) {
    case kCr: replaceLine = true; return;
    case kBs: Backspace(); return;
    case kBel: bell = true; return;
    default: Print(std::string_view(reinterpret_cast<const char*>(&c), 1)); return;
    }
}

void OutputInterpreter::GrowRuns() { runs.resize(std::max<std::size_t>(64, 2 * runs.size())); }

void OutputInterpreter::StartText(char first) {
    if (replaceLine) {
        replaceLine = false;
        if (first != '\n') ClearLine();  // CR LF is a line break: the line stays
    }
    if (runCount == 0 || runs[runCount - 1].attr != attr) {
        if (runCount != 0 && runs[runCount - 1].from == shownLength) --runCount;  // an empty run
        if (runCount == 0 || runs[runCount - 1].attr != attr) AddRun(shownLength, attr);
    }
}

void OutputInterpreter::Print(std::string_view text) {
    if (text.empty()) return;
    StartText(text[0]);
    std::memcpy(shown.data() + shownLength, text.data(), text.size());
    shownLength += text.size();
}

std::size_t OutputInterpreter::LineStartInShown() const {
    const void* feed = shownLength == 0 ? nullptr : memrchr(shown.data(), '\n', shownLength);
    if (!feed) return std::string::npos;
    return std::size_t(static_cast<const char*>(feed) - shown.data()) + 1;
}

void OutputInterpreter::Truncate(std::size_t length) {
    shownLength = length;
    while (runCount != 0 && runs[runCount - 1].from >= length) --runCount;
}

void OutputInterpreter::ClearLine() {
    std::size_t start = LineStartInShown();
    if (start != std::string::npos) {
        Truncate(start);
        return;
    }
    Truncate(0);
    keptBefore = 0;
}

void OutputInterpreter::Backspace() {
    if (replaceLine) return;  // at the start of the line already
    // One character as the user sees it: a letter with its marks, an emoji
    // sequence, found in the line as it stands, whatever came in which chunk.
    std::size_t start = LineStartInShown();
    if (start != std::string::npos) {
        std::string_view line = Shown().substr(start);
        if (!line.empty()) Truncate(start + text::PreviousCluster(line, line.size()));
        return;
    }
    // The line began before this chunk: its kept end and what this chunk
    // added to it, as one.  The part of the line looked at grows until the
    // character found has context before it in the part (a letter with
    // hundreds of marks is one character, wherever the reads were split).
    for (std::size_t reach = kClusterReach;; reach *= 2) {
        const std::size_t from = keptBefore > reach ? keptBefore - reach : 0;
        std::string line(before.substr(from, keptBefore - from));
        line += Shown();
        if (line.empty()) return;
        const std::size_t cut = from + text::PreviousCluster(line, line.size());
        if (from != 0 && cut - from < reach / 2) continue;
        if (cut >= keptBefore) {
            Truncate(cut - keptBefore);
        } else {
            Truncate(0);
            keptBefore = cut;
        }
        return;
    }
}

void OutputInterpreter::StartCsi() {
    state = State::Csi;
    paramCount = 0;
    csiIgnored = false;
}

// A parameter left out so far, joined to the one before by ':' or not.
void OutputInterpreter::AddParam(bool sub) {
    params[paramCount] = -1;
    subParam[paramCount] = sub;
    ++paramCount;
}

void OutputInterpreter::CsiByte(unsigned char c) {
    if (c >= '0' && c <= '9') {
        if (paramCount == 0) AddParam(false);
        int& p = params[paramCount - 1];
        p = std::min(kMaxParamValue, (p < 0 ? 0 : p * 10) + (c - '0'));
    } else if (c == ';' || c == ':') {
        if (paramCount == 0) AddParam(false);
        if (paramCount < kMaxParams) AddParam(c == ':');
        else csiIgnored = true;
    } else if ((c >= 0x3C && c <= 0x3F) || (c >= 0x20 && c < 0x30)) {  // a private marker, an intermediate
        csiIgnored = true;
    } else if (c >= 0x40 && c < 0x7F) {
        state = State::Ground;
        if (!csiIgnored) DispatchCsi(c);
    } else if (c == kEsc) {
        state = State::Escape;
    } else if (c == kCan || c == kSub) {
        state = State::Ground;
    } else if (c < 0x20) {
        Control(c);
    } else {  // not a sequence after all
        state = State::Ground;
        if (c != 0x7F) Print(std::string_view(reinterpret_cast<const char*>(&c), 1));
    }
}

// Text, and the colour changes between its pieces as nearly all output
// makes them (ESC [, a number of up to three digits, m), up to the first
// byte that needs more (any other sequence, a control character) or the
// chunk's end: returns where that is.  The attributes, the text's length
// and the runs' ends are kept in locals meanwhile, as the text's bytes are
// written through a char pointer, which could alias any member.  The
// attribute is held field by field, never as a TextAttr in memory: a
// colour change stores one field, and reading the whole back at once
// right after cannot be forwarded from that store (a stall at every colour
// change of a coloured flood, where the profile put most of this loop's time).
std::size_t OutputInterpreter::ReadText(std::string_view chunk, std::size_t i) {
    const char* bytes = chunk.data();
    const std::size_t n = chunk.size();
    std::uint32_t foreground = attr.foreground, background = attr.background;
    std::uint8_t flags = attr.flags;
    std::size_t length = shownLength, count = runCount;
    AttrRun* room = runs.data();
    std::size_t roomLeft = runs.size() - count;
    bool usual = !replaceLine && count != 0;  // the next piece can start a run of its own at once
    // The last run's attribute and start, while usual.
    std::uint32_t lastForeground = 0, lastBackground = 0;
    std::uint8_t lastFlags = 0;
    std::size_t lastFrom = 0;
    auto takeLast = [&] {
        const AttrRun& last = room[count - 1];
        lastForeground = last.attr.foreground;
        lastBackground = last.attr.background;
        lastFlags = last.attr.flags;
        lastFrom = last.from;
    };
    if (usual) takeLast();
    SpecialFinder finder(chunk);
    for (;;) {
        std::size_t next = finder.Next(i);
        if (next > i) {
            bool same = usual && foreground == lastForeground && background == lastBackground && flags == lastFlags;
            if (usual && roomLeft != 0 && !same && lastFrom < length) {
                // A new colour: what StartText does then.
                AttrRun& run = room[count++];
                run.from = length;
                run.attr.foreground = foreground;
                run.attr.background = background;
                run.attr.flags = flags;
                --roomLeft;
                lastForeground = foreground;
                lastBackground = background;
                lastFlags = flags;
                lastFrom = length;
            } else if (!same) {
                attr = TextAttr{foreground, background, flags};
                shownLength = length;
                runCount = count;
                StartText(bytes[i]);
                length = shownLength;
                count = runCount;
                room = runs.data();
                roomLeft = runs.size() - count;
                usual = true;
                takeLast();
            }
            // Pieces between colour changes are short: copied as one block
            // of kCopySlack bytes where the chunk goes on that far, which
            // costs less than a copy of their exact length.
            char* into = shown.data() + length;
            if (next - i <= kCopySlack && i + kCopySlack <= n) std::memcpy(into, bytes + i, kCopySlack);
            else std::memcpy(into, bytes + i, next - i);
            length += next - i;
        }
        i = next;
        if (i + 2 >= n || bytes[i] != char(kEsc) || bytes[i + 1] != '[') break;
        int value = 0;
        std::size_t k = i + 2, end = std::min(n, i + 5);
        for (; k < end; ++k) {
            unsigned digit = unsigned(static_cast<unsigned char>(bytes[k])) - '0';
            if (digit > 9) break;
            value = value * 10 + int(digit);
        }
        if (k == n || bytes[k] != 'm') break;
        if (std::uint32_t colour = kForegroundOf[std::size_t(value) & 127]; colour != kNotAForeground && value < 128) {
            foreground = colour;  // the most common ones first
        } else {
            TextAttr changed{foreground, background, flags};
            if (!ApplyRendition(&changed, value)) break;
            foreground = changed.foreground;
            background = changed.background;
            flags = changed.flags;
        }
        i = k + 1;
    }
    attr = TextAttr{foreground, background, flags};
    shownLength = length;
    runCount = count;
    return i;
}

// The CSI at *at (ESC [ already seen) when it is numbers and ';' up to its
// final byte, all in this chunk: what colour changes are made of, read in
// one go with the same outcome as byte by byte, and *at moved behind it.
// False for anything else, which CsiByte is then given from the start.
bool OutputInterpreter::ReadWholeCsi(std::string_view chunk, std::size_t* at) {
    std::size_t i = *at + 2, n = chunk.size();
    // The parameter being read stays in a register; those before it are
    // stored as each ';' ends them.  A sequence with more than kMaxParams
    // is dropped, whatever its values.
    std::size_t ended = 0;  // parameters ended by a ';'
    int value = -1;         // the one being read, -1 while it has no digit
    bool any = false;       // a digit or a ';' came: there is at least one parameter
    for (; i < n; ++i) {
        unsigned char c = static_cast<unsigned char>(chunk[i]);
        if (c >= '0' && c <= '9') {
            value = std::min(kMaxParamValue, (value < 0 ? 0 : value * 10) + (c - '0'));
        } else if (c == ';') {
            if (ended < kMaxParams) {
                params[ended] = value;
                subParam[ended] = false;
            }
            ++ended;
            value = -1;
        } else {
            break;
        }
        any = true;
    }
    if (i == n) return false;
    unsigned char final = static_cast<unsigned char>(chunk[i]);
    if (final < 0x40 || final >= 0x7F) return false;
    *at = i + 1;
    csiIgnored = ended >= kMaxParams;
    if (csiIgnored) return true;
    paramCount = any ? ended + 1 : 0;
    if (any) {
        params[ended] = value;
        subParam[ended] = false;
    }
    DispatchCsi(final);
    return true;
}

int OutputInterpreter::Param(std::size_t i, int fallback) const {
    return i < paramCount && params[i] >= 0 ? params[i] : fallback;
}

void OutputInterpreter::DispatchCsi(unsigned char final) {
    switch (final) {
    case 'm': SelectGraphicRendition(); return;
    case 'K':
        // Erase in line: all of it, or from the cursor on when a CR put
        // the cursor at the line's start.
        if (Param(0, 0) == 2 || (Param(0, 0) == 0 && replaceLine)) {
            replaceLine = false;
            ClearLine();
        }
        return;
    default: return;
    }
}

// 38/48 and what follows: ";5;N", ";2;R;G;B", ":5:N", ":2:R:G:B" or
// ":2:SPACE:R:G:B".  Returns the parameters used, 38 included; the colour
// stays as it was when they make none.
std::size_t OutputInterpreter::ExtendedColour(std::size_t i, std::uint32_t* colour) const {
    std::size_t subs = 0;
    while (i + 1 + subs < paramCount && subParam[i + 1 + subs]) ++subs;
    auto channel = [](int v) { return std::uint32_t(std::min(v < 0 ? 0 : v, 255)); };
    if (subs > 0) {
        int kind = Param(i + 1, -1);
        if (kind == 5 && subs >= 2) *colour = PaletteColour(unsigned(std::min(Param(i + 2, 0), 255)));
        std::size_t first = subs >= 5 ? i + 3 : i + 2;  // past a colour space id
        if (kind == 2 && subs >= 4)
            *colour = channel(Param(first, 0)) << 16 | channel(Param(first + 1, 0)) << 8 | channel(Param(first + 2, 0));
        return 1 + subs;
    }
    int kind = Param(i + 1, -1);
    if (kind == 5) {
        if (i + 2 < paramCount) *colour = PaletteColour(unsigned(std::min(Param(i + 2, 0), 255)));
        return 3;
    }
    if (kind == 2) {
        if (i + 4 < paramCount)
            *colour = channel(Param(i + 2, 0)) << 16 | channel(Param(i + 3, 0)) << 8 | channel(Param(i + 4, 0));
        return 5;
    }
    return 2;
}

// One parameter that takes none after it; false for those that do (38, 48, 58).
bool OutputInterpreter::ApplyRendition(TextAttr* attr, int p) {
    switch (p) {
    case 0: *attr = TextAttr{}; return true;
    case 1: attr->flags |= kAttrBold; return true;
    case 3: attr->flags |= kAttrItalic; return true;
    case 4:
    case 21: attr->flags |= kAttrUnderline; return true;
    case 7: attr->flags |= kAttrInverse; return true;
    case 22: attr->flags &= std::uint8_t(~kAttrBold); return true;
    case 23: attr->flags &= std::uint8_t(~kAttrItalic); return true;
    case 24: attr->flags &= std::uint8_t(~kAttrUnderline); return true;
    case 27: attr->flags &= std::uint8_t(~kAttrInverse); return true;
    case 38:
    case 48:
    case 58: return false;
    case 39: attr->foreground = kDefaultColour; return true;
    case 49: attr->background = kDefaultColour; return true;
    default:
        if (p >= 30 && p <= 37) attr->foreground = PaletteColour(unsigned(p - 30));
        else if (p >= 40 && p <= 47) attr->background = PaletteColour(unsigned(p - 40));
        else if (p >= 90 && p <= 97) attr->foreground = PaletteColour(unsigned(p - 90 + 8));
        else if (p >= 100 && p <= 107) attr->background = PaletteColour(unsigned(p - 100 + 8));
        return true;  // anything else is not drawn
    }
}

void OutputInterpreter::SelectGraphicRendition() {
    if (paramCount == 0) {
        attr = TextAttr{};
        return;
    }
    for (std::size_t i = 0; i < paramCount;) {
        int p = Param(i, 0);
        std::size_t used = 1;
        while (i + used < paramCount && subParam[i + used]) ++used;  // its sub-parameters
        switch (p) {
        case 4:
            if (used > 1 && Param(i + 1, 1) == 0) attr.flags &= std::uint8_t(~kAttrUnderline);
            else attr.flags |= kAttrUnderline;
            break;
        case 38: used = ExtendedColour(i, &attr.foreground); break;
        case 48: used = ExtendedColour(i, &attr.background); break;
        case 58: {  // underline colour: not drawn
            std::uint32_t ignored = 0;
            used = ExtendedColour(i, &ignored);
            break;
        }
        default: ApplyRendition(&attr, p); break;
        }
        i += used;
    }
}

}  // namespace pm::mle
