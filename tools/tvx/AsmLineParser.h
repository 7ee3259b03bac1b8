#pragma once
// Reads the tokens of one assembler line: punctuation, numbers, and the
// literals of pool entries (strings, namespaces, namespace sets, multinames,
// constants), which are interned into the pool as they are read. Every
// failure throws AsmError with the line number; assemble() turns it into its
// message.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "tools/tvx/AsmLexer.h"
#include "tools/tvx/PoolBuilder.h"

namespace qorex::tvx {

struct AsmError {
    uint32_t line;
    std::string message;
};

struct AsmName {
    std::string_view name;
    uint8_t value;
};

std::optional<uint8_t> lookupAsmName(std::string_view name, std::span<const AsmName> table);
std::string quoted(std::string_view text);

// Symbols of one kind (methods, classes, metadata): name -> index.
using AsmSymbols = std::unordered_map<std::string, uint32_t>;

class AsmLineParser {
public:
    explicit AsmLineParser(ConstantPool& pool)
        : m_pool(pool)
    {
    }

    // Tokenizes 'text' as line number 'line'.
    void startLine(uint32_t line, std::string_view text);
    uint32_t line() const { return m_line; }

    [[noreturn]] void fail(std::string message) const { throw AsmError {m_line, std::move(message)}; }
    [[noreturn]] static void failAt(uint32_t line, std::string message) { throw AsmError {line, std::move(message)}; }

    // Tokens.
    const AsmToken& peek(size_t ahead = 0) const { return m_tokens[std::min(m_pos + ahead, m_tokens.size() - 1)]; }
    const AsmToken& next();
    bool atEnd() const { return peek().kind == AsmTokenKind::End; }
    bool acceptPunct(char c);
    void expectPunct(char c, std::string_view where);
    void expectEnd();
    std::string expectWord(std::string_view what);

    // Numbers: decimal, or hexadecimal after 0x.
    int64_t parseInteger(int64_t min, int64_t max, std::string_view what);
    uint32_t parseU30(std::string_view what);
    double parseDouble();   // also NaN, Infinity, -Infinity
    // "#N": an index written as it stands.
    std::optional<uint32_t> acceptRawIndex();

    // Literals, each giving its pool index.
    uint32_t parseStringIndex();
    uint32_t parseNameString();   // a string, or * for index 0
    uint32_t parseNamespace();
    uint32_t parseNamespaceSet();
    uint32_t parseMultiname();
    ConstantValue parseConstant();
    uint32_t parseSymbol(const AsmSymbols& symbols, std::string_view what);

    PoolBuilder& pool() { return m_pool; }

private:
    static std::string describe(const AsmToken& t);

    // Bounds the recursion of nested typename(...) literals.
    static constexpr int kMaxTypeNameDepth = 32;

    PoolBuilder m_pool;
    std::vector<AsmToken> m_tokens {AsmToken {}};
    size_t m_pos = 0;
    uint32_t m_line = 0;
    int m_typeNameDepth = 0;
};

} // namespace qorex::tvx
