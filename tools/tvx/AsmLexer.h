#pragma once
// Splits one line of assembler text into tokens. A ';' outside a string
// starts a comment that runs to the end of the line.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qorex::tvx {

enum class AsmTokenKind : uint8_t {
    Word,     // names, directives (".method"), opcodes, "@qname"
    Number,   // the literal as written: "-12", "0x1F", "1.5e3"
    String,   // the decoded bytes of a "..." literal
    Punct,    // one of ( ) [ ] , : = # * -
    End,
};

struct AsmToken {
    AsmTokenKind kind = AsmTokenKind::End;
    std::string text;
    bool is(AsmTokenKind k, std::string_view t) const { return kind == k && text == t; }
    bool isPunct(char c) const { return kind == AsmTokenKind::Punct && text.size() == 1 && text[0] == c; }
};

// Tokens of 'line', ending with one End token. On a lexical error returns
// false with the message in 'error'.
[[nodiscard]] bool tokenizeAsmLine(std::string_view line, std::vector<AsmToken>& tokens, std::string& error);

} // namespace qorex::tvx
