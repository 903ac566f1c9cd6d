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
        : std::runtime_error(Format(where, message)), place(where), bareMessage(message) {}

    const SourceLocation& Where() const { return place; }
    const std::string& Message() const { return bareMessage; }

private:
    static std::string Format(const SourceLocation& where, const std::string& message) {
        std::string text = where.file;
        if (where.line > 0) text += ":" + std::to_string(where.line);
        return text + ": error: " + message;
    }

    SourceLocation place;     // the place the message is about
    std::string bareMessage;  // the message without the place
};

}  // namespace rc
