// Where a long line breaks into rows no wider than a view: at the starts of
// words (the word rule of words.h), and inside a word only when the word
// alone is wider than the view, then between clusters.  Blanks never push
// a row over: they hang at its end, so a row begins with a word.  Rows
// measure from their own start, so a tab reaches the next stop of its row.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

namespace text {

// The width of the cluster `piece` drawn at x from the row's start (a tab
// is the distance to its next stop).
using MeasureCluster = std::function<int(int x, std::string_view piece)>;

// The byte offsets in line (one line, no line break) where each row after
// the first begins; empty when the whole line fits in width.  Every row
// holds at least one cluster, however narrow the width.
std::vector<std::size_t> WrapBreaks(std::string_view line, int width, const MeasureCluster& measure);

}  // namespace text
