// Reading a resource script with the headers it includes: the script's
// statements as tokens, and every #define of the script and its headers.
#pragma once

#include <string>
#include <vector>

#include "tools/pmrc/expression.h"
#include "tools/pmrc/tokens.h"

namespace rc {

struct PreprocessedScript {
    std::vector<Token> tokens;       // the script's statements; headers contribute none
    Definitions names;               // #define lines of the script and of every header
    std::vector<std::string> files;  // every file read, the script first
    SourceLocation end;              // the script's last line, for errors at its end
};

// Only #include and #define are read from headers; their other lines (C++
// declarations, #pragma once, conditionals) are skipped, and each header is
// read once.  In the script itself any other directive is an error.
PreprocessedScript Preprocess(const std::string& path, const std::vector<std::string>& includeDirs);

}  // namespace rc
