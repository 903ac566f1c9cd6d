// Words, for moving and selecting by word in every text control.  A word is
// a run of letters, digits, combining marks and '_', or a run of other
// visible characters (punctuation, symbols, emoji); blanks (spaces, tabs and
// line breaks) separate them.  So "cd ../src" holds three words, "cd", "../"
// and "src", and Ctrl+Right stops at the start of each.
// Positions are byte offsets into UTF-8 text; every step is by whole clusters.
#pragma once

#include <cstddef>
#include <string_view>
#include <utility>

#include "platform/text/properties.h"

namespace text {

// The class of the cluster at pos (of its first code point; an invalid byte
// is punctuation).
WordClass WordClassAt(std::string_view text, std::size_t pos);
// Ctrl+Left: back over blanks, then to the start of the word before them.
std::size_t WordLeft(std::string_view text, std::size_t pos);
// Ctrl+Right: past the rest of the word at pos, then over blanks: the start
// of the next word (or the end).
std::size_t WordRight(std::string_view text, std::size_t pos);
// The run of one class that holds the cluster at pos (the last one when pos
// is at the end): what a double click selects.
std::pair<std::size_t, std::size_t> WordAround(std::string_view text, std::size_t pos);

}  // namespace text
