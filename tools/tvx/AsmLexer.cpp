#include "tools/tvx/AsmLexer.h"

#include "base/text/strings/CStringUtils.h"

#include <cstring>

namespace qorex::tvx {

namespace {

// Scans a line from left to right, choosing the kind of token by its first character and consuming
// the rest of it before looking again. readString and readNumber take the position by reference
// and leave it just past what they read. A complete scan ends the list with an End token; after an
// error the list holds the tokens found so far and no End, so the caller must not walk it.
bool isWordStart(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$' || c == '.' || c == '@';
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isWordChar(char c) { return isWordStart(c) || isDigit(c); }

// Reads a "..." literal starting at line[i] == '"'; escapes \\ \" \n \r \t \0
// and \xHH (one byte).
bool readString(std::string_view line, size_t& i, std::string& out, std::string& error)
{
    ++i;
    while (i < line.size()) {
        char c = line[i++];
        // The index is already past the closing quote here, where the next token may begin.
        if (c == '"')
            return true;
        if (c != '\\') {
            out.push_back(c);
            continue;
        }
        // A backslash as the last character has nothing to escape, so it ends in the "not closed"
        // error.
        if (i >= line.size())
            break;
        char e = line[i++];
        switch (e) {
        case '\\': out.push_back('\\'); break;
        case '"': out.push_back('"'); break;
        case 'n': out.push_back('\n'); break;
        case 'r': out.push_back('\r'); break;
        case 't': out.push_back('\t'); break;
        // This takes no further digits: "\012" is a zero byte followed by the text 12. Token text
        // can therefore contain zero bytes.
        case '0': out.push_back('\0'); break;
        case 'x': {
            // Both digits are required, and a missing one counts as -1 like a wrong one. "\x41"
            // gives 4 x 16 + 1 = 65, the letter A.
            int hi = i < line.size() ? base::hexDigitValue(line[i]) : -1;
            int lo = i + 1 < line.size() ? base::hexDigitValue(line[i + 1]) : -1;
            if (hi < 0 || lo < 0) {
                error = "\\x needs two hexadecimal digits";
                return false;
            }
            out.push_back(static_cast<char>(hi * 16 + lo));
            i += 2;
            break;
        }
        default:
            error = std::string("unknown escape \\") + e + " in string";
            return false;
        }
    }
    error = "string is not closed";
    return false;
}

// A number: optional sign, a digit or '.', then digits, letters, '.', and a
// sign right after an exponent letter of a decimal literal.
void readNumber(std::string_view line, size_t& i, std::string& out)
{
    size_t start = i;
    if (line[i] == '-' || line[i] == '+')
        ++i;
    // In a hexadecimal literal e is a digit and not an exponent, so "0x1E-3" splits into 0x1E and
    // -3, while "1e-3" stays whole.
    bool hex = i + 1 < line.size() && line[i] == '0' && (line[i + 1] == 'x' || line[i + 1] == 'X');
    while (i < line.size()) {
        char c = line[i];
        // Letters are taken without judging them, so "12abc" is one token, and the parser can name
        // all of it in its error. The first character seen here is a digit or '.', so line[i - 1]
        // below is read from the second character on.
        if (isWordChar(c) && c != '@' && c != '$') {
            ++i;
        } else if ((c == '-' || c == '+') && !hex && (line[i - 1] == 'e' || line[i - 1] == 'E')) {
            ++i;
        } else {
            break;
        }
    }
    out.assign(line.substr(start, i - start));
}

} // namespace

bool tokenizeAsmLine(std::string_view line, std::vector<AsmToken>& tokens, std::string& error)
{
    tokens.clear();
    size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            ++i;
        } else if (c == ';') {
            break;
        } else if (c == '"') {
            AsmToken t {AsmTokenKind::String, {}};
            if (!readString(line, i, t.text, error))
                return false;
            tokens.push_back(std::move(t));
        } else if (isDigit(c)
                   || ((c == '-' || c == '+') && i + 1 < line.size() && (isDigit(line[i + 1]) || line[i + 1] == '.'))) {
            // A sign belongs to a number when a digit or '.' follows. "-Infinity" thus gives the
            // punctuation '-' and a word, which parseDouble joins again.
            AsmToken t {AsmTokenKind::Number, {}};
            readNumber(line, i, t.text);
            tokens.push_back(std::move(t));
        } else if (isWordStart(c)) {
            size_t start = i;
            while (i < line.size() && isWordChar(line[i]))
                ++i;
            tokens.push_back({AsmTokenKind::Word, std::string(line.substr(start, i - start))});
        } else if (c != '\0' && std::strchr("()[],:=#*-", c)) {
            // strchr also finds the terminating zero of its list, so the test for '\0' is what
            // sends a zero byte to the error below.
            tokens.push_back({AsmTokenKind::Punct, std::string(1, c)});
            ++i;
        } else {
            error = std::string("unexpected character '") + c + "'";
            return false;
        }
    }
    tokens.push_back({AsmTokenKind::End, {}});
    return true;
}

} // namespace qorex::tvx
