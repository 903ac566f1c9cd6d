// A source file as the compiler sees it: logical lines (backslash
// continuations joined) with comments blanked out.
#pragma once

#include <string>
#include <vector>

namespace rc {

struct SourceLine {
    int line;          // physical line the logical line starts on, 1-based
    std::string text;  // the text, comments replaced by blanks
};

// Throws CompileError when the file cannot be read or a block comment is
// left open.
std::vector<SourceLine> ReadSourceLines(const std::string& path);

// The same for text already in memory; path only names it in errors.
std::vector<SourceLine> SplitSourceLines(const std::string& content, const std::string& path);

}  // namespace rc
