// Steps through the text as the cursor keys and clicks do: by the
// characters a user sees (a base with its marks, an emoji sequence, CR LF:
// one step each) and by words, as every text control does.
#include "platform/pm/controls/mle/mle_state.h"
#include "platform/text/cluster.h"
#include "platform/text/words.h"

namespace pm::mle {

std::size_t PreviousChar(const MleState& s, std::size_t pos) { return text::PreviousCluster(s.text.Text(), pos); }

std::size_t NextChar(const MleState& s, std::size_t pos) { return text::NextCluster(s.text.Text(), pos); }

std::size_t WordStart(const MleState& s, std::size_t pos) { return text::WordLeft(s.text.Text(), s.text.Clamp(pos)); }

std::size_t WordEnd(const MleState& s, std::size_t pos) { return text::WordRight(s.text.Text(), s.text.Clamp(pos)); }

std::pair<std::size_t, std::size_t> WordAround(const MleState& s, std::size_t pos) {
    std::size_t line = s.text.LineFromChar(pos);
    std::size_t start = s.text.LineStart(line);
    std::string_view content = s.text.LineContent(line);
    auto [from, to] = text::WordAround(content, std::min(s.text.Clamp(pos), start + content.size()) - start);
    return {start + from, start + to};
}

}  // namespace pm::mle
