// Splitting source text into logical lines and blanking its comments.  The
// order follows C's: continuations first, then comments, so that a comment
// marker inside a string or character literal is left alone.
#include "tools/pmrc/source_lines.h"

#include <fstream>
#include <sstream>

#include "tools/pmrc/compile_error.h"

namespace rc {

namespace {

std::vector<SourceLine> JoinContinuations(const std::string& content) {
    std::vector<SourceLine> lines;
    std::string current;
    int physical = 1;
    int start = 1;
    for (size_t i = 0; i < content.size(); ++i) {
        const char c = content[i];
        if (c == '\\' && i + 1 < content.size() && content[i + 1] == '\n') {
            ++i;
            ++physical;
            continue;
        }
        if (c == '\n') {
            lines.push_back({start, current});
            current.clear();
            start = ++physical;
            continue;
        }
        if (c != '\r') current += c;
    }
    if (!current.empty()) lines.push_back({start, current});
    return lines;
}

enum class Scan { Code, String, Character, BlockComment };

}  // namespace

std::vector<SourceLine> SplitSourceLines(const std::string& content, const std::string& path) {
    std::vector<SourceLine> lines = JoinContinuations(content);
    Scan scan = Scan::Code;
    int commentLine = 0;  // where the open block comment started
    for (SourceLine& logical : lines) {
        std::string& text = logical.text;
        if (scan != Scan::BlockComment) scan = Scan::Code;  // literals end with their line
        for (size_t i = 0; i < text.size(); ++i) {
            const char c = text[i];
            const char next = i + 1 < text.size() ? text[i + 1] : '\0';
            switch (scan) {
            case Scan::Code:
                if (c == '"') scan = Scan::String;
                else if (c == '\'') scan = Scan::Character;
                else if (c == '/' && next == '/') text.replace(i, std::string::npos, text.size() - i, ' ');
                else if (c == '/' && next == '*') {
                    scan = Scan::BlockComment;
                    commentLine = logical.line;
                    text[i] = text[i + 1] = ' ';
                    ++i;
                }
                break;
            case Scan::String:
            case Scan::Character:
                if (c == '\\') ++i;
                else if (c == (scan == Scan::String ? '"' : '\'')) scan = Scan::Code;
                break;
            case Scan::BlockComment:
                if (c == '*' && next == '/') {
                    scan = Scan::Code;
                    text[i + 1] = ' ';
                }
                text[i] = ' ';
                break;
            }
        }
    }
    if (scan == Scan::BlockComment) throw CompileError({path, commentLine}, "comment not closed");
    return lines;
}

std::vector<SourceLine> ReadSourceLines(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw CompileError({path, 0}, "cannot read the file");
    std::ostringstream content;
    content << in.rdbuf();
    return SplitSourceLines(content.str(), path);
}

}  // namespace rc
