#include "tools/declgen/DeclLexer.h"

#include <cctype>

#include "tools/declgen/DeclError.h"

namespace qorex::declgen {

namespace {

bool isIdentifierStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == '$'; }
bool isIdentifierPart(char c) { return isIdentifierStart(c) || std::isdigit(static_cast<unsigned char>(c)); }

class Lexer {
public:
    Lexer(const std::string& file, std::string_view text) : m_file(file), m_text(text) {}

    std::vector<Token> run()
    {
        std::vector<Token> tokens;
        while (skipSpaceAndComments()) {
            char c = m_text[m_pos];
            uint32_t line = m_line;
            if (isIdentifierStart(c))
                tokens.push_back({TokenKind::Identifier, identifier(), line});
            else if (std::isdigit(static_cast<unsigned char>(c)))
                tokens.push_back({TokenKind::Number, number(), line});
            else if (c == '"')
                tokens.push_back({TokenKind::String, string(), line});
            else
                tokens.push_back({TokenKind::Punct, punct(), line});
        }
        tokens.push_back({TokenKind::End, "", m_line});
        return tokens;
    }

private:
    [[noreturn]] void fail(std::string message) { failAt({m_file, m_line}, std::move(message)); }
    bool atEnd() const { return m_pos >= m_text.size(); }
    char peek(size_t ahead = 0) const { return m_pos + ahead < m_text.size() ? m_text[m_pos + ahead] : '\0'; }

    // False at the end of the text.
    bool skipSpaceAndComments()
    {
        while (!atEnd()) {
            char c = m_text[m_pos];
            if (c == '\n') {
                ++m_line;
                ++m_pos;
            } else if (std::isspace(static_cast<unsigned char>(c))) {
                ++m_pos;
            } else if (c == '/' && peek(1) == '/') {
                while (!atEnd() && m_text[m_pos] != '\n')
                    ++m_pos;
            } else if (c == '/' && peek(1) == '*') {
                uint32_t start = m_line;
                m_pos += 2;
                while (!(peek() == '*' && peek(1) == '/')) {
                    if (atEnd())
                        failAt({m_file, start}, "unterminated comment");
                    if (m_text[m_pos++] == '\n')
                        ++m_line;
                }
                m_pos += 2;
            } else {
                return true;
            }
        }
        return false;
    }

    std::string identifier()
    {
        size_t start = m_pos;
        while (!atEnd() && isIdentifierPart(m_text[m_pos]))
            ++m_pos;
        return std::string(m_text.substr(start, m_pos - start));
    }

    // Decimal, hexadecimal (0x...), fraction and exponent forms, as written.
    std::string number()
    {
        size_t start = m_pos;
        if (peek() == '0' && (peek(1) == 'x' || peek(1) == 'X')) {
            m_pos += 2;
            if (!std::isxdigit(static_cast<unsigned char>(peek())))
                fail("malformed hexadecimal number");
            while (std::isxdigit(static_cast<unsigned char>(peek())))
                ++m_pos;
        } else {
            while (std::isdigit(static_cast<unsigned char>(peek())))
                ++m_pos;
            if (peek() == '.' && std::isdigit(static_cast<unsigned char>(peek(1)))) {
                ++m_pos;
                while (std::isdigit(static_cast<unsigned char>(peek())))
                    ++m_pos;
            }
            if (peek() == 'e' || peek() == 'E') {
                ++m_pos;
                if (peek() == '+' || peek() == '-')
                    ++m_pos;
                if (!std::isdigit(static_cast<unsigned char>(peek())))
                    fail("malformed number exponent");
                while (std::isdigit(static_cast<unsigned char>(peek())))
                    ++m_pos;
            }
        }
        if (isIdentifierPart(peek()))
            fail("malformed number '" + std::string(m_text.substr(start, m_pos - start + 1)) + "'");
        return std::string(m_text.substr(start, m_pos - start));
    }

    std::string string()
    {
        ++m_pos;
        std::string out;
        for (;;) {
            if (atEnd() || peek() == '\n')
                fail("unterminated string");
            char c = m_text[m_pos++];
            if (c == '"')
                return out;
            if (c != '\\') {
                out += c;
                continue;
            }
            switch (atEnd() ? '\0' : m_text[m_pos++]) {
            case '\\': out += '\\'; break;
            case '"': out += '"'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            default: fail("unknown escape in string");
            }
        }
    }

    std::string punct()
    {
        if (m_text.substr(m_pos, 3) == "...") {
            m_pos += 3;
            return "...";
        }
        if (m_text.substr(m_pos, 2) == ".<") {
            m_pos += 2;
            return ".<";
        }
        char c = m_text[m_pos];
        static constexpr std::string_view kPunct = "{}()[];,:=*.<>-";
        if (kPunct.find(c) == std::string_view::npos)
            fail(std::string("unexpected character '") + c + "'");
        ++m_pos;
        return std::string(1, c);
    }

    const std::string& m_file;
    std::string_view m_text;
    size_t m_pos = 0;
    uint32_t m_line = 1;
};

} // namespace

std::vector<Token> tokenizeDeclarations(const std::string& file, std::string_view text)
{
    return Lexer(file, text).run();
}

} // namespace qorex::declgen
