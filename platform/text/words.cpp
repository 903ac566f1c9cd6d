/*
 * Finds word edges by stepping over whole clusters and comparing their classes, without keeping
 * state between calls. WordLeft, WordRight and WordAround first snap the position to a cluster
 * boundary with ClusterStart, because the steps that follow expect one. A run ends where the class
 * changes or the text does.
 */
#include "platform/text/words.h"

#include "platform/text/cluster.h"
#include "platform/text/utf8.h"

namespace text {

WordClass WordClassAt(std::string_view text, std::size_t pos) {
    Char c = DecodeAt(text, pos);
    return c.Invalid() ? WordClass::Punctuation : PropertiesOf(c.codepoint).word;
}

std::size_t WordLeft(std::string_view text, std::size_t pos) {
    pos = ClusterStart(text, pos);
    std::size_t before = PreviousCluster(text, pos);
    while (pos > 0 && WordClassAt(text, before) == WordClass::Blank) {
        pos = before;
        before = PreviousCluster(text, pos);
    }
    if (pos == 0) return 0;
    // The cluster at before is now the nearest non-blank one, and its class fixes the run: in "cd
    // ../src", 9 goes to 6, 6 to 3, and 3 over the blank to 0.
    const WordClass word = WordClassAt(text, before);
    while (pos > 0 && WordClassAt(text, before) == word) {
        pos = before;
        before = PreviousCluster(text, pos);
    }
    return pos;
}

std::size_t WordRight(std::string_view text, std::size_t pos) {
    pos = ClusterStart(text, pos);
    if (pos < text.size()) {
        const WordClass here = WordClassAt(text, pos);
        if (here != WordClass::Blank)
            while (pos < text.size() && WordClassAt(text, pos) == here) pos = NextCluster(text, pos);
    }
    while (pos < text.size() && WordClassAt(text, pos) == WordClass::Blank) pos = NextCluster(text, pos);
    return pos;
}

std::pair<std::size_t, std::size_t> WordAround(std::string_view text, std::size_t pos) {
    if (text.empty()) return {0, 0};
    pos = ClusterStart(text, pos);
    // At the end there is no cluster to classify, so the last one is used; the text is not empty
    // here, so it exists.
    if (pos == text.size()) pos = PreviousCluster(text, pos);
    const WordClass here = WordClassAt(text, pos);
    std::size_t from = pos, to = NextCluster(text, pos);
    while (from > 0) {
        std::size_t before = PreviousCluster(text, from);
        if (WordClassAt(text, before) != here) break;
        from = before;
    }
    while (to < text.size() && WordClassAt(text, to) == here) to = NextCluster(text, to);
    return {from, to};
}

}  // namespace text
