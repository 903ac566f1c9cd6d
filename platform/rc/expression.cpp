// Evaluating expressions, and the lazily evaluated table of definitions.
#include "platform/rc/expression.h"

namespace rc {

namespace {

// Computes constant expressions straight from a token list and keeps a table of named definitions
// that are evaluated on first use. The parser descends by precedence, from | through & and the
// sums to unary signs and single values, and builds no tree. A name goes to Definitions::value_of,
// which tokenizes the stored body and runs another parser over it, so the two call each other
// recursively. A body may therefore mention names defined after it, as long as they are in the
// table when its value is first asked for. Failures are thrown as CompileError.
class ExpressionParser {
public:
    ExpressionParser(const std::vector<Token>& tokens, size_t& pos, Definitions& names, const SourceLocation& end)
        : tokens_(tokens), pos_(pos), names_(names), end_(end) {}

    // Lowest precedence: 1 | 2 & 3 + 1 computes 3 + 1 = 4, then 2 & 4 = 0, then 1 | 0 = 1. A lone
    // string passes through unchanged, because operands are checked to be numbers only once an
    // operator is found.
    Value parse_or() {
        Value left = parse_and();
        while (const Token* op = take_punctuation("|")) {
            Value right = parse_and();
            left.number = number_of(left, *op) | number_of(right, *op);
        }
        return left;
    }

private:
    Value parse_and() {
        Value left = parse_sum();
        while (const Token* op = take_punctuation("&")) {
            Value right = parse_sum();
            left.number = number_of(left, *op) & number_of(right, *op);
        }
        return left;
    }

    // Works from left to right, so 10 - 3 - 2 is 7 - 2 = 5.
    Value parse_sum() {
        Value left = parse_unary();
        for (;;) {
            const Token* op = take_punctuation("+");
            if (op == nullptr) op = take_punctuation("-");
            if (op == nullptr) return left;
            Value right = parse_unary();
            const int64_t a = number_of(left, *op), b = number_of(right, *op);
            const bool overflow = op->text == "+" ? __builtin_add_overflow(a, b, &left.number)
                                                  : __builtin_sub_overflow(a, b, &left.number);
            if (overflow) throw CompileError(op->where, "arithmetic overflow");
        }
    }

    Value parse_unary() {
        if (const Token* op = take_punctuation("-")) {
            Value operand = parse_unary();
            // Only INT64_MIN has no negation. A literal cannot be that low, but
            // -9223372036854775807 - 1 in parentheses can.
            if (__builtin_sub_overflow(int64_t{0}, number_of(operand, *op), &operand.number))
                throw CompileError(op->where, "arithmetic overflow");
            return operand;
        }
        if (const Token* op = take_punctuation("+")) {
            Value operand = parse_unary();
            // Called only for its check: a plus sign before a string is an error, not a no-op.
            number_of(operand, *op);
            return operand;
        }
        return parse_primary();
    }

    Value parse_primary() {
        const Token& token = next("a value");
        switch (token.kind) {
        case Token::Kind::Number: {
            // The token's number is unsigned, and above INT64_MAX the cast below could turn it
            // negative. A minus sign in front does not help, since the literal is checked before
            // it is negated.
            if (token.number > static_cast<uint64_t>(INT64_MAX)) throw CompileError(token.where, "number too large");
            Value v;
            v.number = static_cast<int64_t>(token.number);
            return v;
        }
        case Token::Kind::String: {
            Value v;
            v.isString = true;
            // Adjacent strings join as in C++: "ab" "cd" gives abcd.
            v.text = token.text;
            while (pos_ < tokens_.size() && tokens_[pos_].kind == Token::Kind::String) v.text += tokens_[pos_++].text;
            return v;
        }
        case Token::Kind::Name:
            // Must come before the lookup, which would treat the keyword as a name to be found in
            // the table.
            if (token.text == "static_cast") return parse_cast();
            return names_.value_of(token.text, token.where);
        case Token::Kind::Punctuation:
            if (token.text == "(") {
                Value inner = parse_or();
                expect(")");
                return inner;
            }
            break;
        }
        throw CompileError(token.where, "expected a value, found '" + token.text + "'");
    }

    // static_cast<TYPE>(value): the type only matters to C++; the value passes.
    Value parse_cast() {
        expect("<");
        // Counts nested angle brackets: in A<B> > the depth goes 1, 2, 1, 0. The tokens of the
        // type are skipped without being looked up.
        int depth = 1;
        while (depth > 0) {
            const Token& t = next("'>'");
            if (t.kind == Token::Kind::Punctuation && t.text == "<") ++depth;
            if (t.kind == Token::Kind::Punctuation && t.text == ">") --depth;
        }
        expect("(");
        Value inner = parse_or();
        expect(")");
        return inner;
    }

    // Leaves the position alone when there is no match, so callers can try one operator after
    // another. The pointer refers into tokens_, which must outlive it.
    const Token* take_punctuation(const char* text) {
        if (pos_ < tokens_.size() && tokens_[pos_].kind == Token::Kind::Punctuation && tokens_[pos_].text == text)
            return &tokens_[pos_++];
        return nullptr;
    }

    const Token& next(const std::string& wanted) {
        if (pos_ >= tokens_.size()) throw CompileError(end_, "expected " + wanted + " before the end");
        return tokens_[pos_++];
    }

    void expect(const char* text) {
        const Token& t = next(std::string("'") + text + "'");
        if (t.kind != Token::Kind::Punctuation || t.text != text)
            throw CompileError(t.where, std::string("expected '") + text + "', found '" + t.text + "'");
    }

    static int64_t number_of(const Value& v, const Token& op) {
        if (v.isString) throw CompileError(op.where, "a string cannot take part in '" + op.text + "'");
        return v.number;
    }

    const std::vector<Token>& tokens_;  // the tokens being read
    size_t& pos_;                       // the caller's position in them
    Definitions& names_;                // where names get their values
    const SourceLocation& end_;         // blamed when the tokens run out
};

// Drops blanks at both ends and turns each run of spaces and tabs into one space, so definitions
// that differ only in spacing compare equal.
std::string squeeze_blanks(const std::string& text) {
    std::string out;
    for (char c : text) {
        const bool blank = c == ' ' || c == '\t';
        if (blank && (out.empty() || out.back() == ' ')) continue;
        out += blank ? ' ' : c;
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

std::string place(const SourceLocation& where) { return where.file + ":" + std::to_string(where.line); }

}  // namespace

// Leaves pos at the first token that is not part of the expression. Whether leftover tokens are an
// error is for the caller to decide.
Value evaluate_expression(const std::vector<Token>& tokens, size_t& pos, Definitions& names,
                          const SourceLocation& end) {
    return ExpressionParser(tokens, pos, names, end).parse_or();
}

// The first definition is kept and an equal repeat is ignored. A different one is not an error
// here; it marks the name ambiguous, and only using the name fails.
void Definitions::define(const std::string& name, const std::string& body, const SourceLocation& where,
                         bool functionLike) {
    const std::string squeezed = squeeze_blanks(body);
    auto [it, inserted] = table_.try_emplace(name);
    Definition& d = it->second;
    if (inserted) {
        d.body = squeezed;
        d.where = where;
        d.functionLike = functionLike;
    } else if (!d.ambiguous && (d.body != squeezed || d.functionLike != functionLike)) {
        d.ambiguous = true;
        d.otherWhere = where;
    }
}

Value Definitions::value_of(const std::string& name, const SourceLocation& use) {
    auto it = table_.find(name);
    if (it == table_.end()) throw CompileError(use, "unknown name '" + name + "'");
    Definition& d = it->second;
    const std::string origin = "'" + name + "' (defined at " + place(d.where) + ")";
    // Tested before the cached value, so a conflicting definition that arrives after a successful
    // evaluation still makes later uses fail.
    if (d.ambiguous)
        throw CompileError(
            use, "'" + name + "' is defined differently at " + place(d.where) + " and " + place(d.otherWhere));
    if (d.functionLike) throw CompileError(use, origin + " takes arguments; it is not a value");
    if (d.state == State::Evaluated) return d.value;
    if (d.state == State::Evaluating) throw CompileError(use, origin + " refers to itself");
    if (d.body.empty()) throw CompileError(use, origin + " has no value");

    // Set before the body is read, to catch cycles: if A is B and B is A, evaluating A reaches A
    // again through B, finds this state and throws instead of recursing forever.
    d.state = State::Evaluating;
    try {
        const std::vector<Token> tokens = tokenize(d.body, d.where);
        size_t pos = 0;
        Value v = evaluate_expression(tokens, pos, *this, d.where);
        // Parsing stops at the first token it cannot use, so a body such as 1 2 would otherwise
        // quietly yield 1.
        if (pos != tokens.size())
            throw CompileError(tokens[pos].where, "unexpected '" + tokens[pos].text + "' after the value");
        d.value = v;
        d.state = State::Evaluated;
        return v;
    } catch (const CompileError& inner) {
        // Without the reset, the next use would wrongly report that the name refers to itself. The
        // new error points at the use, and each level of nested names adds its own prefix to the
        // message.
        d.state = State::Unevaluated;
        throw CompileError(use, "cannot evaluate " + origin + ": " + inner.message());
    }
}

}  // namespace rc
