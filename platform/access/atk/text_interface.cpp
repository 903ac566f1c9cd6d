// The text interface from what the reports said, in characters: the whole
// text, pieces of it by character, word, sentence and line (both the
// older calls with boundaries and the newer ones with granularities, as
// screen readers use both), the caret, the selection, and extents that the
// window thread measures.  The editable interface takes no edits from the
// bus: the line is the user's, and a command typed for them would bypass
// the keyboard.
#include "platform/access/atk/text_interface.h"

#include <algorithm>

#include "platform/access/atk/nodes.h"

namespace a11y::atk {

namespace {

// The underscore counts as part of a word, so max_len is one word, while an apostrophe does not:
// "don't" has word starts at 0 and 4.
bool IsWord(char32_t c) { return g_unichar_isalnum(gunichar(c)) || c == U'_'; }
bool IsSpace(char32_t c) { return g_unichar_isspace(gunichar(c)); }
bool EndsSentence(char32_t c) { return c == U'.' || c == U'!' || c == U'?'; }

// Tells whether position i, a gap between characters from 0 to n, is an edge of the given kind.
// Position n is legal but has no character behind it, so each case must rule it out before reading
// t[i], and rule out 0 before reading t[i - 1].
bool IsBoundary(const std::u32string& t, long i, Unit unit) {
    const long n = long(t.size());
    switch (unit) {
    case Unit::Char: return true;
    case Unit::LineStart: return i == 0 || t[std::size_t(i - 1)] == U'\n';
    case Unit::LineEnd: return i == n || t[std::size_t(i)] == U'\n';
    // In "ab cd" the word starts are 0 and 3 and the word ends 2 and 5; the blank between belongs
    // to neither word.
    case Unit::WordStart: return i < n && IsWord(t[std::size_t(i)]) && (i == 0 || !IsWord(t[std::size_t(i - 1)]));
    case Unit::WordEnd: return i > 0 && IsWord(t[std::size_t(i - 1)]) && (i == n || !IsWord(t[std::size_t(i)]));
    case Unit::SentenceStart: {
        if (i == 0) return true;
        if (i == n || IsSpace(t[std::size_t(i)])) return false;
        // Walks back over the blanks before i, but not past a newline. In "Hi. Yo" position 4
        // walks back to 3, finds the full stop at 2 and is a start. In "3.14" nothing is skipped
        // at 2, so j equals i and the point does not split the number.
        long j = i;
        while (j > 0 && IsSpace(t[std::size_t(j - 1)]) && t[std::size_t(j - 1)] != U'\n') --j;
        if (j > 0 && t[std::size_t(j - 1)] == U'\n') return true;
        return j < i && j > 0 && EndsSentence(t[std::size_t(j - 1)]);
    }
    // The end lies right after the mark and before the blank: 3 in "Hi. Yo". A newline or the end
    // of the text closes a sentence without any mark.
    case Unit::SentenceEnd:
        return i == n || t[std::size_t(i)] == U'\n' ||
               (i > 0 && EndsSentence(t[std::size_t(i - 1)]) && IsSpace(t[std::size_t(i)]));
    }
    return false;
}

// One element per character, so indexes into the result are the same offsets that Slice and the
// caret use. Stepping by g_utf8_next_char relies on the node's text being valid UTF-8.
std::u32string Decode(const std::string& text) {
    std::u32string out;
    out.reserve(text.size());
    for (const char* p = text.c_str(); *p; p = g_utf8_next_char(p)) out.push_back(char32_t(g_utf8_get_char(p)));
    return out;
}

// Gives nullptr for the application and for removed objects; the callers turn that into an empty
// answer, so a late question from the bus still gets a reply.
Node* TextNode(AtkText* text) {
    Node* n = NodeOf(ATK_OBJECT(text));
    return n && !n->defunct ? n : nullptr;
}

// A negative end means the end of the text: 1 and -1 on "hello" give "ello". The end is settled
// first because it is the upper limit for start; a start beyond it yields an empty string. The
// caller frees the result.
gchar* Slice(const std::string& text, long start, long end) {
    const long count = long(g_utf8_strlen(text.c_str(), -1));
    if (end < 0 || end > count) end = count;
    start = std::clamp(start, 0L, end);
    return g_utf8_substring(text.c_str(), start, end);
}

gchar* GetText(AtkText* text, gint start, gint end) {
    Node* n = TextNode(text);
    return n ? Slice(n->text, start, end) : g_strdup("");
}

// Walks from the beginning, as UTF-8 characters differ in length. An offset at or past the end
// stops on the terminator and answers 0.
gunichar CharacterAt(AtkText* text, gint offset) {
    Node* n = TextNode(text);
    if (!n || offset < 0) return 0;
    const gchar* p = n->text.c_str();
    for (gint i = 0; i < offset && *p; ++i) p = g_utf8_next_char(p);
    return *p ? g_utf8_get_char(p) : 0;
}

gint CharacterCount(AtkText* text) {
    Node* n = TextNode(text);
    return n ? gint(g_utf8_strlen(n->text.c_str(), -1)) : 0;
}

gint Caret(AtkText* text) {
    Node* n = TextNode(text);
    return n ? gint(n->caret) : 0;
}

// Finds the edges on a decoded copy, then cuts the same range out of the UTF-8 text. The whole
// text is decoded on each call, so the cost grows with its length and not with the piece.
gchar* Piece(AtkText* text, gint offset, Unit unit, gint* start, gint* end) {
    *start = *end = 0;
    Node* n = TextNode(text);
    if (!n) return g_strdup("");
    long s = 0, e = 0;
    Around(Decode(n->text), offset, unit, &s, &e);
    *start = gint(s);
    *end = gint(e);
    return Slice(n->text, s, e);
}

Unit UnitOf(AtkTextBoundary boundary) {
    switch (boundary) {
    case ATK_TEXT_BOUNDARY_CHAR: return Unit::Char;
    case ATK_TEXT_BOUNDARY_WORD_START: return Unit::WordStart;
    case ATK_TEXT_BOUNDARY_WORD_END: return Unit::WordEnd;
    case ATK_TEXT_BOUNDARY_SENTENCE_START: return Unit::SentenceStart;
    case ATK_TEXT_BOUNDARY_SENTENCE_END: return Unit::SentenceEnd;
    case ATK_TEXT_BOUNDARY_LINE_START: return Unit::LineStart;
    case ATK_TEXT_BOUNDARY_LINE_END: return Unit::LineEnd;
    }
    return Unit::Char;
}

gchar* TextAt(AtkText* text, gint offset, AtkTextBoundary boundary, gint* start, gint* end) {
    return Piece(text, offset, UnitOf(boundary), start, end);
}

// Before and after: the piece that ends where the one at the offset
// begins, and the one that begins where it ends.
gchar* TextBefore(AtkText* text, gint offset, AtkTextBoundary boundary, gint* start, gint* end) {
    // The first lookup serves only for its edges, so its string is freed at once. With word starts
    // in "ab cd", offset 4 lies in 3..5; looking up offset 2 then gives 0..3, "ab ".
    gint s = 0, e = 0;
    g_free(Piece(text, offset, UnitOf(boundary), &s, &e));
    // Nothing precedes the first piece; a removed object ends up here too, since Piece reports 0
    // for it.
    if (s == 0) {
        *start = *end = 0;
        return g_strdup("");
    }
    return Piece(text, s - 1, UnitOf(boundary), start, end);
}

gchar* TextAfter(AtkText* text, gint offset, AtkTextBoundary boundary, gint* start, gint* end) {
    gint s = 0, e = 0;
    g_free(Piece(text, offset, UnitOf(boundary), &s, &e));
    // Reached when the piece is the last one, and also for empty text or a removed object, where
    // both numbers are 0.
    if (e >= CharacterCount(text)) {
        *start = *end = e;
        return g_strdup("");
    }
    return Piece(text, e, UnitOf(boundary), start, end);
}

// Words, sentences and lines run from one start to the next, so a piece carries its trailing
// blanks or newline. Lines are known only by their newlines, which makes a paragraph the same as a
// line.
gchar* StringAt(AtkText* text, gint offset, AtkTextGranularity granularity, gint* start, gint* end) {
    Unit unit = Unit::Char;
    switch (granularity) {
    case ATK_TEXT_GRANULARITY_CHAR: unit = Unit::Char; break;
    case ATK_TEXT_GRANULARITY_WORD: unit = Unit::WordStart; break;
    case ATK_TEXT_GRANULARITY_SENTENCE: unit = Unit::SentenceStart; break;
    case ATK_TEXT_GRANULARITY_LINE:
    case ATK_TEXT_GRANULARITY_PARAGRAPH: unit = Unit::LineStart; break;
    }
    return Piece(text, offset, unit, start, end);
}

// There is at most one selection, and caret and anchor at the same place mean none.
gint SelectionCount(AtkText* text) {
    Node* n = TextNode(text);
    return n && n->caret != n->anchor ? 1 : 0;
}

// The caret may stand on either side of the anchor: 6 and 2 give 2..6, just as 2 and 6 do. Without
// a selection the answer is nullptr, not an empty string.
gchar* Selection(AtkText* text, gint index, gint* start, gint* end) {
    Node* n = TextNode(text);
    *start = *end = 0;
    if (!n || index != 0 || n->caret == n->anchor) return nullptr;
    *start = gint(std::min(n->caret, n->anchor));
    *end = gint(std::max(n->caret, n->anchor));
    return Slice(n->text, *start, *end);
}

// The whole text is reported as a single run; nullptr is the empty attribute list.
AtkAttributeSet* RunAttributes(AtkText* text, gint, gint* start, gint* end) {
    *start = 0;
    *end = CharacterCount(text);
    return nullptr;
}

AtkAttributeSet* DefaultAttributes(AtkText*) { return nullptr; }

// The source measures on the screen, so for window coordinates the frame's origin is taken off: x
// 340 in a window at 300 becomes 40. The question goes to the window thread and may fail, in which
// case the result is false.
bool CharacterBox(AtkText* text, gint offset, AtkCoordType coords, Box* box) {
    Node* n = TextNode(text);
    if (!n || !TheSource() || !TheSource()->AskBox(n->id, offset, box)) return false;
    if (coords == ATK_XY_WINDOW) {
        Box origin;
        WindowOrigin(ATK_OBJECT(text), &origin);
        box->x -= origin.x;
        box->y -= origin.y;
    }
    return true;
}

void CharacterExtents(AtkText* text, gint offset, gint* x, gint* y, gint* width, gint* height, AtkCoordType coords) {
    Box box;
    CharacterBox(text, offset, coords, &box);
    *x = box.x;
    *y = box.y;
    *width = box.cx;
    *height = box.cy;
}

// Joins the boxes of the first and last characters, so a long range costs no more box questions
// than a short one. End is exclusive, hence end - 1. Boxes at x 10 and x 50, each 8 wide, give
// left 10 and width 48.
void RangeExtents(AtkText* text, gint start, gint end, AtkCoordType coords, AtkTextRectangle* rect) {
    *rect = AtkTextRectangle{0, 0, 0, 0};
    if (end <= start) return;
    Box first, last;
    if (!CharacterBox(text, start, coords, &first)) return;
    // When only the last character cannot be measured, the first one's box stands for the range.
    if (!CharacterBox(text, end - 1, coords, &last)) last = first;
    const int left = std::min(first.x, last.x), top = std::min(first.y, last.y);
    const int right = std::max(first.x + first.cx, last.x + last.cx);
    const int bottom = std::max(first.y + first.cy, last.y + last.cy);
    *rect = AtkTextRectangle{left, top, right - left, bottom - top};
}

// The reverse of CharacterBox: the source expects a point on the screen, so the window's origin is
// added before asking.
gint OffsetAtPoint(AtkText* text, gint x, gint y, AtkCoordType coords) {
    Node* n = TextNode(text);
    if (!n || !TheSource()) return -1;
    if (coords == ATK_XY_WINDOW) {
        Box origin;
        WindowOrigin(ATK_OBJECT(text), &origin);
        x += origin.x;
        y += origin.y;
    }
    return gint(TheSource()->AskOffsetAt(n->id, x, y));
}

// FALSE tells the caller that the caret did not move.
gboolean SetCaret(AtkText*, gint) { return FALSE; }

void NoTextContents(AtkEditableText*, const gchar*) {}
void NoInsert(AtkEditableText*, const gchar*, gint, gint*) {}
void NoCopy(AtkEditableText*, gint, gint) {}
void NoPaste(AtkEditableText*, gint) {}

}  // namespace

void Around(const std::u32string& text, long offset, Unit unit, long* start, long* end) {
    const long n = long(text.size());
    offset = std::clamp(offset, 0L, n);
    // At the very end of the text this gives the empty piece n..n.
    if (unit == Unit::Char) {
        *start = offset;
        *end = std::min(offset + 1, n);
        return;
    }
    const bool ends = unit == Unit::WordEnd || unit == Unit::SentenceEnd || unit == Unit::LineEnd;
    long s = ends ? offset - 1 : offset;
    while (s > 0 && !IsBoundary(text, s, unit)) --s;
    // For start units the search begins one past the offset, or a boundary at the offset itself
    // would end the piece at once. With the offset at n the loop does not run and the limit below
    // brings the end back to n, so a caret after a final newline gets an empty last line.
    long e = ends ? offset : offset + 1;
    while (e < n && !IsBoundary(text, e, unit)) ++e;
    *start = std::max(s, 0L);
    *end = std::min(std::max(e, *start), n);
}

void TextInterfaceInit(gpointer iface, gpointer) {
    auto* t = static_cast<AtkTextIface*>(iface);
    t->get_text = GetText;
    t->get_character_at_offset = CharacterAt;
    t->get_character_count = CharacterCount;
    t->get_caret_offset = Caret;
    t->set_caret_offset = SetCaret;
    t->get_text_at_offset = TextAt;
    t->get_text_before_offset = TextBefore;
    t->get_text_after_offset = TextAfter;
    t->get_string_at_offset = StringAt;
    t->get_n_selections = SelectionCount;
    t->get_selection = Selection;
    t->get_run_attributes = RunAttributes;
    t->get_default_attributes = DefaultAttributes;
    t->get_character_extents = CharacterExtents;
    t->get_range_extents = RangeExtents;
    t->get_offset_at_point = OffsetAtPoint;
}

void EditableInterfaceInit(gpointer iface, gpointer) {
    auto* e = static_cast<AtkEditableTextIface*>(iface);
    e->set_text_contents = NoTextContents;
    e->insert_text = NoInsert;
    // Copy, cut and delete take the same arguments, a start and an end, so one empty function
    // fills all three slots.
    e->copy_text = NoCopy;
    e->cut_text = NoCopy;
    e->delete_text = NoCopy;
    e->paste_text = NoPaste;
}

}  // namespace a11y::atk
