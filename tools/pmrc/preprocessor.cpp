// Following #include and collecting #define.
#include "tools/pmrc/preprocessor.h"

#include <cctype>
#include <filesystem>
#include <set>

#include "tools/pmrc/source_lines.h"

namespace rc {

namespace {

namespace fs = std::filesystem;

bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

class Preprocessor {
public:
    Preprocessor(PreprocessedScript& out, const std::vector<std::string>& includeDirs)
        : out(out), includeDirs(includeDirs) {}

    void ReadFile(const std::string& path, bool isScript) {
        std::error_code ignored;
        const fs::path canonical = fs::weakly_canonical(path, ignored);
        if (!seen.insert(canonical.empty() ? fs::path(path) : canonical).second) return;
        const std::vector<SourceLine> lines = ReadSourceLines(path);
        out.files.push_back(path);
        for (const SourceLine& line : lines) {
            const SourceLocation where{path, line.line};
            const size_t first = line.text.find_first_not_of(" \t");
            if (first != std::string::npos && line.text[first] == '#') {
                Directive(line.text.substr(first + 1), where, isScript);
            } else if (isScript) {
                std::vector<Token> tokens = Tokenize(line.text, where);
                out.tokens.insert(out.tokens.end(), tokens.begin(), tokens.end());
            }
        }
        if (isScript) out.end = {path, lines.empty() ? 1 : lines.back().line};
    }

private:
    void Directive(const std::string& text, const SourceLocation& where, bool isScript) {
        size_t at = text.find_first_not_of(" \t");
        size_t end = at;
        while (end < text.size() && IsNameChar(text[end])) ++end;
        const std::string word = at == std::string::npos ? std::string() : text.substr(at, end - at);
        const std::string rest = end < text.size() ? text.substr(end) : std::string();
        if (word == "include") Include(rest, where);
        else if (word == "define") Define(rest, where);
        else if (isScript) throw CompileError(where, "unsupported directive '#" + word + "'");
    }

    void Include(const std::string& rest, const SourceLocation& where) {
        const size_t open = rest.find_first_not_of(" \t");
        if (open == std::string::npos || (rest[open] != '"' && rest[open] != '<'))
            throw CompileError(where, "expected #include \"file\" or #include <file>");
        const bool quoted = rest[open] == '"';
        const size_t close = rest.find(quoted ? '"' : '>', open + 1);
        if (close == std::string::npos || rest.find_first_not_of(" \t", close + 1) != std::string::npos)
            throw CompileError(where, "expected #include \"file\" or #include <file>");
        const std::string name = rest.substr(open + 1, close - open - 1);

        std::vector<fs::path> candidates;
        if (quoted) candidates.push_back(fs::path(where.file).parent_path() / name);
        for (const std::string& dir : includeDirs) candidates.push_back(fs::path(dir) / name);
        for (const fs::path& candidate : candidates) {
            std::error_code ignored;
            if (fs::is_regular_file(candidate, ignored)) {
                ReadFile(candidate.lexically_normal().string(), false);
                return;
            }
        }
        if (quoted) throw CompileError(where, "cannot find include file \"" + name + "\"");
    }

    void Define(const std::string& rest, const SourceLocation& where) {
        size_t at = rest.find_first_not_of(" \t");
        if (at == std::string::npos || !(std::isalpha(static_cast<unsigned char>(rest[at])) || rest[at] == '_'))
            throw CompileError(where, "expected a name after #define");
        size_t end = at;
        while (end < rest.size() && IsNameChar(rest[end])) ++end;
        const bool functionLike = end < rest.size() && rest[end] == '(';
        out.names.Define(rest.substr(at, end - at), rest.substr(end), where, functionLike);
    }

    PreprocessedScript& out;                      // what is being collected
    const std::vector<std::string>& includeDirs;  // the -I directories, in order
    std::set<fs::path> seen;                      // files already read, by canonical path
};

}  // namespace

PreprocessedScript Preprocess(const std::string& path, const std::vector<std::string>& includeDirs) {
    PreprocessedScript out;
    Preprocessor(out, includeDirs).ReadFile(path, true);
    return out;
}

}  // namespace rc
