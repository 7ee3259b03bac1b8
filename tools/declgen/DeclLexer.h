#pragma once
// Splits a declaration file into tokens. Comments are // to the end of the
// line and /* ... */; strings are "..." with the escapes \\ \" \n \r \t.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tools/declgen/DeclModel.h"

namespace qorex::declgen {

enum class TokenKind : uint8_t { Identifier, Number, String, Punct, End };

struct Token {
    TokenKind kind = TokenKind::End;
    std::string text;      // Punct: one of { } ( ) [ ] ; , : = * . < > - and "..." and ".<"
    uint32_t line = 0;
    bool isPunct(std::string_view p) const { return kind == TokenKind::Punct && text == p; }
    bool isWord(std::string_view w) const { return kind == TokenKind::Identifier && text == w; }
};

// Tokens of 'text', ending with one End token; a lexical error is thrown as a
// DeclFailure located in 'file'.
std::vector<Token> tokenizeDeclarations(const std::string& file, std::string_view text);

} // namespace qorex::declgen
