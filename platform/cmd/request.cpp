/*
 * Joins the arguments back into one line, checks the /c switch and sorts the rest by whether it
 * begins with the start keyword.
 */
#include "platform/cmd/request.h"

#include <cctype>
#include <string_view>

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view WithoutLeadingBlanks(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    return text;
}

// Only the text is folded, so the keyword must be given in lower case. It has to end at a blank or
// at the end of the text: "START ls" matches, "started" does not.
bool StartsWithKeyword(std::string_view text, std::string_view keyword) {
    if (text.size() < keyword.size()) return false;
    for (std::size_t i = 0; i < keyword.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != keyword[i]) return false;
    }
    return text.size() == keyword.size() || IsBlank(text[keyword.size()]);
}

}  // namespace

std::optional<Request> ParseRequest(int argc, char** argv) {
    if (argc < 2) return std::nullopt;
    std::string line = argv[1];
    for (int i = 2; i < argc; ++i) {
        line += ' ';
        line += argv[i];
    }
    if (line.size() < 2 || line[0] != '/' || (line[1] != 'c' && line[1] != 'C')) return std::nullopt;
    if (line.size() > 2 && line[2] != ' ') return std::nullopt;
    // "/c" and "/c " both give an empty text, which becomes a Run request.
    std::string_view text = line.size() > 3 ? std::string_view(line).substr(3) : std::string_view();

    constexpr std::string_view kStartKeyword = "start";
    std::string_view command = WithoutLeadingBlanks(text);
    if (!StartsWithKeyword(command, kStartKeyword)) return Request{RequestKind::Run, std::string(text)};
    std::string_view rest = WithoutLeadingBlanks(command.substr(kStartKeyword.size()));
    if (rest.empty()) return Request{RequestKind::Shell, std::string()};
    // The views point into line, so the text is copied before line goes away.
    return Request{RequestKind::Start, std::string(rest)};
}
