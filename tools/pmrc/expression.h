// Integer and string expressions of resource scripts and #define values:
// numbers, strings, names, ( ), static_cast<T>( ), unary -, and the binary
// operators | & + - (| binds loosest, as in C).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tools/pmrc/tokens.h"

namespace rc {

struct Value {
    bool isString = false;  // a string (a class name, a text) rather than a number
    int64_t number = 0;
    std::string text;  // the string's bytes
};

// The names #define gives values to.  Values are worked out only when a
// name is used, so a header may define things a script cannot evaluate
// (function-like macros, pointers) as long as the script does not use them.
class Definitions {
public:
    // A second definition with a different body makes the name unusable: a
    // script cannot say which one it means.
    void Define(const std::string& name, const std::string& body, const SourceLocation& where, bool functionLike);

    // The value of name; throws CompileError at use when the name is unknown
    // or its definition does not evaluate.
    Value ValueOf(const std::string& name, const SourceLocation& use);

private:
    enum class State { Unevaluated, Evaluating, Evaluated };
    struct Definition {
        std::string body;           // text after the name
        SourceLocation where;       // the #define line
        bool functionLike = false;  // NAME(args): not an expression we take
        bool ambiguous = false;     // defined twice, differently
        SourceLocation otherWhere;  // the second, different definition
        State state = State::Unevaluated;
        Value value;  // once evaluated
    };
    std::map<std::string, Definition> table;  // by name
};

// Evaluates the expression starting at tokens[pos] and leaves pos at the
// first token after it.  end names the place to blame when the tokens run out.
Value EvaluateExpression(const std::vector<Token>& tokens, size_t& pos, Definitions& names, const SourceLocation& end);

}  // namespace rc
