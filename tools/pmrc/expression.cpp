// Evaluating expressions, and the lazily evaluated table of definitions.
#include "tools/pmrc/expression.h"

namespace rc {

namespace {

// Evaluates expressions by recursive descent straight from the token list, building no tree, and
// keeps the table that gives names their values. Each precedence level is a method that calls the
// next tighter one, from | down to a single value. Parser and table call each other: a name goes
// to Definitions::ValueOf, which tokenizes the stored body and evaluates it against the same
// table. The parser holds only references, so the tokens, position, table and end location must
// outlive it.
class ExpressionParser {
public:
    ExpressionParser(const std::vector<Token>& tokens, size_t& pos, Definitions& names, const SourceLocation& end)
        : tokens(tokens), pos(pos), names(names), end(end) {}

    Value ParseOr() {
        Value left = ParseAnd();
        while (const Token* op = TakePunctuation("|")) {
            Value right = ParseAnd();
            // NumberOf throws for a string on either side, so left is known to be a number and
            // only its number field changes. Without an operator a string passes through
            // untouched.
            left.number = NumberOf(left, *op) | NumberOf(right, *op);
        }
        return left;
    }

private:
    Value ParseAnd() {
        Value left = ParseSum();
        while (const Token* op = TakePunctuation("&")) {
            Value right = ParseSum();
            left.number = NumberOf(left, *op) & NumberOf(right, *op);
        }
        return left;
    }

    // Looping instead of recursing on the right makes the operators group from the left: 7 - 2 - 1
    // turns left into 5, then 4.
    Value ParseSum() {
        Value left = ParseUnary();
        for (;;) {
            const Token* op = TakePunctuation("+");
            if (op == nullptr) op = TakePunctuation("-");
            if (op == nullptr) return left;
            Value right = ParseUnary();
            const int64_t a = NumberOf(left, *op), b = NumberOf(right, *op);
            const bool overflow = op->text == "+" ? __builtin_add_overflow(a, b, &left.number)
                                                  : __builtin_sub_overflow(a, b, &left.number);
            if (overflow) throw CompileError(op->where, "arithmetic overflow");
        }
    }

    Value ParseUnary() {
        if (const Token* op = TakePunctuation("-")) {
            Value operand = ParseUnary();
            // Subtracting from zero with a check catches the one value that has no negative,
            // INT64_MIN, which a script can reach as -9223372036854775807 - 1.
            if (__builtin_sub_overflow(int64_t{0}, NumberOf(operand, *op), &operand.number))
                throw CompileError(op->where, "arithmetic overflow");
            return operand;
        }
        if (const Token* op = TakePunctuation("+")) {
            Value operand = ParseUnary();
            // Called only for its check: a unary plus on a string must fail, though the number
            // stays as it is.
            NumberOf(operand, *op);
            return operand;
        }
        return ParsePrimary();
    }

    Value ParsePrimary() {
        const Token& token = Next("a value");
        switch (token.kind) {
        case Token::Kind::Number: {
            if (token.number > static_cast<uint64_t>(INT64_MAX)) throw CompileError(token.where, "number too large");
            Value v;
            v.number = static_cast<int64_t>(token.number);
            return v;
        }
        case Token::Kind::String: {
            Value v;
            // Neighbouring string tokens join as in C, so "ab" "cd" gives abcd. Only literal
            // tokens join, not a name that stands for a string.
            v.isString = true;
            v.text = token.text;
            while (pos < tokens.size() && tokens[pos].kind == Token::Kind::String) v.text += tokens[pos++].text;
            return v;
        }
        case Token::Kind::Name:
            if (token.text == "static_cast") return ParseCast();
            return names.ValueOf(token.text, token.where);
        case Token::Kind::Punctuation:
            if (token.text == "(") {
                Value inner = ParseOr();
                Expect(")");
                return inner;
            }
            break;
        }
        throw CompileError(token.where, "expected a value, found '" + token.text + "'");
    }

    // static_cast<TYPE>(value): the type only matters to C++; the value passes.
    Value ParseCast() {
        Expect("<");
        // Counts nested angle brackets so that the type ends at its own '>': for A<B> inside the
        // cast, depth goes 1, 2, 1, 0.
        int depth = 1;
        while (depth > 0) {
            const Token& t = Next("'>'");
            if (t.kind == Token::Kind::Punctuation && t.text == "<") ++depth;
            if (t.kind == Token::Kind::Punctuation && t.text == ">") --depth;
        }
        Expect("(");
        Value inner = ParseOr();
        Expect(")");
        return inner;
    }

    // Moves pos only on a match, so callers can try one operator after another. The returned
    // pointer refers into the token list and later serves to place errors.
    const Token* TakePunctuation(const char* text) {
        if (pos < tokens.size() && tokens[pos].kind == Token::Kind::Punctuation && tokens[pos].text == text)
            return &tokens[pos++];
        return nullptr;
    }

    const Token& Next(const std::string& wanted) {
        if (pos >= tokens.size()) throw CompileError(end, "expected " + wanted + " before the end");
        return tokens[pos++];
    }

    void Expect(const char* text) {
        const Token& t = Next(std::string("'") + text + "'");
        if (t.kind != Token::Kind::Punctuation || t.text != text)
            throw CompileError(t.where, std::string("expected '") + text + "', found '" + t.text + "'");
    }

    static int64_t NumberOf(const Value& v, const Token& op) {
        if (v.isString) throw CompileError(op.where, "a string cannot take part in '" + op.text + "'");
        return v.number;
    }

    const std::vector<Token>& tokens;  // the tokens being read
    size_t& pos;                       // the caller's position in them
    Definitions& names;                // where names get their values
    const SourceLocation& end;         // blamed when the tokens run out
};

// Tabs count as spaces, runs shrink to one and the ends are dropped, so definitions that differ
// only in the width of their spacing compare equal. "1  + 2" matches "1 + 2", but "1+2" does not.
std::string SqueezeBlanks(const std::string& text) {
    std::string out;
    for (char c : text) {
        const bool blank = c == ' ' || c == '\t';
        if (blank && (out.empty() || out.back() == ' ')) continue;
        out += blank ? ' ' : c;
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

std::string Place(const SourceLocation& where) { return where.file + ":" + std::to_string(where.line); }

}  // namespace

Value EvaluateExpression(const std::vector<Token>& tokens, size_t& pos, Definitions& names, const SourceLocation& end) {
    return ExpressionParser(tokens, pos, names, end).ParseOr();
}

void Definitions::Define(const std::string& name, const std::string& body, const SourceLocation& where,
                         bool functionLike) {
    const std::string squeezed = SqueezeBlanks(body);
    auto [it, inserted] = table.try_emplace(name);
    Definition& d = it->second;
    if (inserted) {
        d.body = squeezed;
        d.where = where;
        d.functionLike = functionLike;
    } else if (!d.ambiguous && (d.body != squeezed || d.functionLike != functionLike)) {
        // The first body is kept and the flag is not cleared here, so a third definition changes
        // nothing, even one equal to the first.
        d.ambiguous = true;
        d.otherWhere = where;
    }
}

// The checks run in a deliberate order: ambiguity comes before the cached value, so a name that
// was already evaluated still fails once a differing definition arrives.
Value Definitions::ValueOf(const std::string& name, const SourceLocation& use) {
    auto it = table.find(name);
    if (it == table.end()) throw CompileError(use, "unknown name '" + name + "'");
    Definition& d = it->second;
    const std::string origin = "'" + name + "' (defined at " + Place(d.where) + ")";
    if (d.ambiguous)
        throw CompileError(
            use, "'" + name + "' is defined differently at " + Place(d.where) + " and " + Place(d.otherWhere));
    if (d.functionLike) throw CompileError(use, origin + " takes arguments; it is not a value");
    if (d.state == State::Evaluated) return d.value;
    if (d.state == State::Evaluating) throw CompileError(use, origin + " refers to itself");
    if (d.body.empty()) throw CompileError(use, origin + " has no value");

    // Must be set before evaluating: with A defined as B and B as A, the nested request for A
    // finds this state and throws instead of recursing forever. The reference d survives the
    // nested calls because they insert nothing into the map.
    d.state = State::Evaluating;
    try {
        const std::vector<Token> tokens = Tokenize(d.body, d.where);
        size_t pos = 0;
        Value v = EvaluateExpression(tokens, pos, *this, d.where);
        // The body must be used up entirely; "1 2" stops with pos at 1 of 2 tokens and is
        // rejected.
        if (pos != tokens.size())
            throw CompileError(tokens[pos].where, "unexpected '" + tokens[pos].text + "' after the value");
        d.value = v;
        d.state = State::Evaluated;
        return v;
    } catch (const CompileError& inner) {
        // Without this reset, a later use of the name would be reported as referring to itself
        // instead of giving the real cause.
        d.state = State::Unevaluated;
        // Rethrown at the place of use; when definitions nest, each level puts its own name in
        // front of the inner message.
        throw CompileError(use, "cannot evaluate " + origin + ": " + inner.Message());
    }
}

}  // namespace rc
