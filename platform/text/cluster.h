// Characters as the user sees them: grapheme clusters.  A base with its
// combining marks, an emoji sequence joined by ZWJ or with a modifier, a
// pair of flag letters, a Hangul syllable of jamo, an Indic consonant
// cluster joined by a virama, and CR LF are each one cluster: the unit that
// is drawn, stepped over by the cursor and selected.  An invalid byte is a
// cluster of its own.  Positions are byte offsets into UTF-8 text.
#pragma once

#include <cstddef>
#include <string_view>

namespace text {

// The end of the cluster that starts at pos (a boundary); text.size() at the end.
std::size_t NextCluster(std::string_view text, std::size_t pos);
// The start of the cluster that ends at pos; 0 at the start.
std::size_t PreviousCluster(std::string_view text, std::size_t pos);
// The boundary at or before pos: the start of the cluster that holds byte pos
// (text.size() for pos at or past the end).
std::size_t ClusterStart(std::string_view text, std::size_t pos);
bool IsClusterBoundary(std::string_view text, std::size_t pos);
// Bytes of the longest prefix of whole clusters that has at most maxBytes.
std::size_t FitClusters(std::string_view text, std::size_t maxBytes);

}  // namespace text
