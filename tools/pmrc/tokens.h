// The tokens of resource scripts and of the #define values they use.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/pmrc/compile_error.h"

namespace rc {

struct Token {
    enum class Kind { Name, Number, String, Punctuation };
    Kind kind;
    std::string text;      // the name, the string's bytes (escapes resolved) or the punctuation character
    uint64_t number = 0;   // value of a Number
    SourceLocation where;  // line the token is on
};

// Splits one line into tokens.  Numbers are C integer literals (decimal,
// 0x hex, 0 octal, u/l suffixes); strings take the escapes \\ \" \n \t.
// Throws CompileError at where for anything else it cannot read.
std::vector<Token> Tokenize(const std::string& text, const SourceLocation& where);

}  // namespace rc
