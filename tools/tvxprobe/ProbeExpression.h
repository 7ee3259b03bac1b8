#pragma once
// The probe's expressions: one call, construction or property read on a
// dotted name, with literal arguments, parsed into plain values that hold
// nothing collected.
//
//   expression := ['new'] member (('.' | '..') member)*
//   member     := name ['(' [literal (',' literal)*] ')']
//   literal    := number | string | 'true' | 'false' | 'null' | 'undefined'
//               | '[' [literal (',' literal)*] ']'
//               | '{' [key ':' literal (',' key ':' literal)*] '}'
//               | 'new' member ('.' member)*
//   key        := name | string
//
// Each member reads or calls its name on the previous member's value (the
// first on the global object that defines it), so a.b.c(1) calls c on the
// value of a.b. 'new' constructs at the first call. A cascade '..m(args)'
// calls m on the value and keeps the value, so new P(1)..offset(2).x reads
// x of the offset object. An argument may itself construct an object
// (f(new a.P(1, 2))), evaluated before the call. Numbers are decimal (with a
// fraction and exponent) or hexadecimal ("0x"), optionally negative;
// strings are double-quoted with the escapes \" \\ and \n.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace qorex::tvxprobe {

// Values in one argument list or literal; more is a parse error.
constexpr size_t kMaxListLength = 32;
// Literals nested in one another; deeper is a parse error.
constexpr size_t kMaxNesting = 16;

struct Expression;

struct Literal {
    enum class Kind { Undefined, Null, Boolean, Number, String, Array, Object, Construction };
    Kind kind = Kind::Undefined;
    bool boolean = false;
    double number = 0;
    std::string text;                 // a String's UTF-8 bytes
    std::vector<Literal> items;       // an Array's elements, an Object's values
    std::vector<std::string> keys;    // an Object's keys, one per value
    std::vector<Expression> construction;   // a Construction's expression (one)
};

struct Step {
    std::string name;
    bool call = false;                // name(args) rather than a read of name
    bool cascade = false;             // ..name(args): the value stays the receiver
    std::vector<Literal> args;
};

struct Expression {
    bool construct = false;           // 'new': the first call constructs
    std::vector<Step> steps;          // never empty once parsed
};

struct ParseResult {
    Expression expression;
    std::string error;                // "column N: ..." when the text does not parse
    bool ok() const { return error.empty(); }
};

ParseResult parseExpression(std::string_view text);

} // namespace qorex::tvxprobe
