// Where in a source file something was found, and the error the compiler
// stops with, which names that place.
#pragma once

#include <stdexcept>
#include <string>

namespace rc {

struct SourceLocation {
    std::string file;  // path as it was given or found on the include path
    int line = 0;      // 1-based; 0 when the error concerns the whole file
};

// "file:line: error: message", the form editors and build logs recognise.
class CompileError : public std::runtime_error {
public:
    CompileError(const SourceLocation& where, const std::string& message)
        : std::runtime_error(format(where, message)), where_(where), message_(message) {}

    const SourceLocation& where() const { return where_; }
    const std::string& message() const { return message_; }

private:
    static std::string format(const SourceLocation& where, const std::string& message) {
        std::string text = where.file;
        if (where.line > 0) text += ":" + std::to_string(where.line);
        return text + ": error: " + message;
    }

    SourceLocation where_;  // the place the message is about
    std::string message_;   // the message without the place
};

}  // namespace rc
