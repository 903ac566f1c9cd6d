// Splitting a line into tokens.
#include "tools/pmrc/tokens.h"

#include <cctype>
#include <string_view>

namespace rc {

namespace {

bool StartsName(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool ContinuesName(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

uint64_t ParseNumber(std::string_view literal, const SourceLocation& where) {
    size_t end = literal.size();
    while (end > 0 &&
           (literal[end - 1] == 'u' || literal[end - 1] == 'U' || literal[end - 1] == 'l' || literal[end - 1] == 'L'))
        --end;
    std::string_view digits = literal.substr(0, end);
    unsigned base = 10;
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        base = 16;
        digits.remove_prefix(2);
    } else if (digits.size() > 1 && digits[0] == '0') {
        base = 8;
        digits.remove_prefix(1);
    }
    if (digits.empty() || end + 3 < literal.size())
        throw CompileError(where, "bad number '" + std::string(literal) + "'");
    uint64_t value = 0;
    for (char c : digits) {
        unsigned digit;
        if (c >= '0' && c <= '9') digit = static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f') digit = static_cast<unsigned>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F') digit = static_cast<unsigned>(c - 'A' + 10);
        else digit = base;
        if (digit >= base) throw CompileError(where, "bad number '" + std::string(literal) + "'");
        if (value > (UINT64_MAX - digit) / base)
            throw CompileError(where, "number too large '" + std::string(literal) + "'");
        value = value * base + digit;
    }
    return value;
}

}  // namespace

std::vector<Token> Tokenize(const std::string& text, const SourceLocation& where) {
    static constexpr std::string_view kPunctuation = "|&+-()<>,*:;{}=";
    std::vector<Token> tokens;
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
        } else if (StartsName(c)) {
            size_t end = i;
            while (end < text.size() && ContinuesName(text[end])) ++end;
            tokens.push_back({Token::Kind::Name, text.substr(i, end - i), 0, where});
            i = end;
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            size_t end = i;
            while (end < text.size() && ContinuesName(text[end])) ++end;
            const std::string literal = text.substr(i, end - i);
            tokens.push_back({Token::Kind::Number, literal, ParseNumber(literal, where), where});
            i = end;
        } else if (c == '"') {
            std::string bytes;
            ++i;
            for (;;) {
                if (i >= text.size()) throw CompileError(where, "string not closed");
                const char s = text[i++];
                if (s == '"') break;
                if (s != '\\') {
                    bytes += s;
                    continue;
                }
                const char escaped = i < text.size() ? text[i++] : '\0';
                switch (escaped) {
                case '\\': bytes += '\\'; break;
                case '"': bytes += '"'; break;
                case 'n': bytes += '\n'; break;
                case 't': bytes += '\t'; break;
                default: throw CompileError(where, std::string("unknown escape '\\") + escaped + "' in a string");
                }
            }
            tokens.push_back({Token::Kind::String, bytes, 0, where});
        } else if (kPunctuation.find(c) != std::string_view::npos) {
            tokens.push_back({Token::Kind::Punctuation, std::string(1, c), 0, where});
            ++i;
        } else {
            throw CompileError(where, std::string("unexpected character '") + c + "'");
        }
    }
    return tokens;
}

}  // namespace rc
