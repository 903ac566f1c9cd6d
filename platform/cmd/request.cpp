#include "platform/cmd/request.h"

#include <cctype>
#include <string_view>

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string_view without_leading_blanks(std::string_view text) {
    while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
    return text;
}

bool starts_with_keyword(std::string_view text, std::string_view keyword) {
    if (text.size() < keyword.size()) return false;
    for (std::size_t i = 0; i < keyword.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != keyword[i]) return false;
    }
    return text.size() == keyword.size() || is_blank(text[keyword.size()]);
}

}  // namespace

std::optional<Request> parse_request(int argc, char** argv) {
    if (argc < 2) return std::nullopt;
    std::string line = argv[1];
    for (int i = 2; i < argc; ++i) {
        line += ' ';
        line += argv[i];
    }
    if (line.size() < 2 || line[0] != '/' || (line[1] != 'c' && line[1] != 'C')) return std::nullopt;
    if (line.size() > 2 && line[2] != ' ') return std::nullopt;
    std::string_view text = line.size() > 3 ? std::string_view(line).substr(3) : std::string_view();

    constexpr std::string_view start_keyword = "start";
    std::string_view command = without_leading_blanks(text);
    if (!starts_with_keyword(command, start_keyword)) return Request{RequestKind::run, std::string(text)};
    std::string_view rest = without_leading_blanks(command.substr(start_keyword.size()));
    if (rest.empty()) return Request{RequestKind::shell, std::string()};
    return Request{RequestKind::start, std::string(rest)};
}
