// Cluster boundaries by the rules of extended grapheme clusters, walked
// forward from a boundary.  Going back first finds a code point that
// certainly starts a cluster, then walks forward from there.
#include "platform/text/cluster.h"

#include "platform/text/properties.h"
#include "platform/text/utf8.h"

namespace text {

namespace {

// How far back a boundary is looked for; a longer cluster (hundreds of
// stacked marks) is cut there.
constexpr std::size_t kLookBack = 1024;

Properties PropertiesAt(std::string_view text, std::size_t pos, std::size_t* bytes = nullptr) {
    Char c = DecodeAt(text, pos);
    if (bytes) *bytes = c.bytes;
    if (c.Invalid()) return PropertiesOf(0x01);  // a control: apart from both neighbours
    return PropertiesOf(c.codepoint);
}

bool IsControl(Break b) { return b == Break::Control || b == Break::CR || b == Break::LF; }

// What the code points since the cluster's start say about the rules that
// look further back than one code point.
struct Context {
    unsigned regionalIndicators = 0;  // flag letters in a row, ending at the last code point
    int emoji = 0;                    // 1: a pictograph and extends; 2: and then a ZWJ
    int conjunct = 0;                 // 1: a consonant and extends; 2: and a virama among them

    void Take(const Properties& p) {
        regionalIndicators = p.breaks == Break::RegionalIndicator ? regionalIndicators + 1 : 0;
        if (p.pictographic) emoji = 1;
        else if (emoji == 1 && p.breaks == Break::ZWJ) emoji = 2;
        else if (!(emoji == 1 && p.breaks == Break::Extend)) emoji = 0;
        if (p.conjunct == Conjunct::Consonant) conjunct = 1;
        else if (conjunct > 0 && p.conjunct == Conjunct::Linker) conjunct = 2;
        else if (!(conjunct > 0 && p.conjunct == Conjunct::Extend)) conjunct = 0;
    }
};

// No boundary between a code point `before` and the next, `after`.
bool Joins(const Properties& before, const Properties& after, const Context& context) {
    Break a = before.breaks, b = after.breaks;
    if (a == Break::CR && b == Break::LF) return true;
    if (IsControl(a) || IsControl(b)) return false;
    if (a == Break::L && (b == Break::L || b == Break::V || b == Break::LV || b == Break::LVT)) return true;
    if ((a == Break::LV || a == Break::V) && (b == Break::V || b == Break::T)) return true;
    if ((a == Break::LVT || a == Break::T) && b == Break::T) return true;
    if (b == Break::Extend || b == Break::ZWJ || b == Break::SpacingMark || a == Break::Prepend) return true;
    if (after.conjunct == Conjunct::Consonant && context.conjunct == 2) return true;
    if (after.pictographic && context.emoji == 2) return true;
    if (a == Break::RegionalIndicator && b == Break::RegionalIndicator) return context.regionalIndicators % 2 == 1;
    return false;
}

// Whether a cluster surely starts at the code point at pos, whatever comes before.
bool SurelyStarts(std::string_view text, std::size_t pos) {
    if (pos == 0) return true;
    Properties here = PropertiesAt(text, pos);
    Properties before = PropertiesAt(text, CharStart(text, pos - 1));
    if (here.breaks == Break::LF) return before.breaks != Break::CR;
    if (IsControl(here.breaks) || IsControl(before.breaks)) return true;
    return here.breaks == Break::Other && !here.pictographic && here.conjunct != Conjunct::Consonant &&
           before.breaks != Break::Prepend;
}

// A boundary at or before the code point at pos.
std::size_t SafeStart(std::string_view text, std::size_t pos) {
    std::size_t limit = pos > kLookBack ? pos - kLookBack : 0;
    while (pos > limit && !SurelyStarts(text, pos)) pos = CharStart(text, pos - 1);
    return pos;
}

}  // namespace

std::size_t NextCluster(std::string_view text, std::size_t pos) {
    if (pos >= text.size()) return text.size();
    std::size_t bytes = 0;
    Properties before = PropertiesAt(text, pos, &bytes);
    Context context;
    context.Take(before);
    pos += bytes;
    while (pos < text.size()) {
        Properties after = PropertiesAt(text, pos, &bytes);
        if (!Joins(before, after, context)) break;
        context.Take(after);
        before = after;
        pos += bytes;
    }
    return pos;
}

std::size_t PreviousCluster(std::string_view text, std::size_t pos) {
    if (pos > text.size()) pos = text.size();
    if (pos == 0) return 0;
    std::size_t start = SafeStart(text, CharStart(text, pos - 1));
    for (;;) {
        std::size_t next = NextCluster(text, start);
        if (next >= pos) return start;
        start = next;
    }
}

std::size_t ClusterStart(std::string_view text, std::size_t pos) {
    if (pos >= text.size()) return text.size();
    std::size_t start = SafeStart(text, CharStart(text, pos));
    for (;;) {
        std::size_t next = NextCluster(text, start);
        if (next > pos) return start;
        start = next;
    }
}

bool IsClusterBoundary(std::string_view text, std::size_t pos) {
    return pos >= text.size() || ClusterStart(text, pos) == pos;
}

std::size_t FitClusters(std::string_view text, std::size_t maxBytes) {
    if (maxBytes >= text.size()) return text.size();
    // The cluster holding the first byte past the limit goes whole; so does
    // one that merely ends at the limit and might go on (a mark behind it).
    return ClusterStart(text, maxBytes);
}

}  // namespace text
