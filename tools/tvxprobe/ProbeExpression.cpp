#include "tools/tvxprobe/ProbeExpression.h"

#include "base/text/strings/CStringUtils.h"

#include <cstdlib>

namespace qorex::tvxprobe {

namespace {

bool isNameStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$'; }
bool isNamePart(char c) { return isNameStart(c) || (c >= '0' && c <= '9'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Recursive descent over the text; the first error stops it.
class Parser {
public:
    explicit Parser(std::string_view text) : m_text(text) { }

    ParseResult parse()
    {
        ParseResult result;
        if (parseChain(result.expression, 0) && m_pos < m_text.size())
            fail("expected '.' or the end");
        result.error = m_error;
        return result;
    }

private:
    static bool hasCall(const Expression& e)
    {
        for (const Step& s : e.steps)
            if (s.call)
                return true;
        return false;
    }

    // An expression up to the first text that continues no member; literals
    // inside its argument lists nest at 'depth'.
    bool parseChain(Expression& expression, size_t depth)
    {
        skipSpace();
        size_t start = m_pos;
        if (readName() == "new" && m_pos < m_text.size() && (m_text[m_pos] == ' ' || m_text[m_pos] == '\t'))
            expression.construct = true;
        else
            m_pos = start;
        do {
            Step step;
            step.cascade = !expression.steps.empty() && accept('.');
            if (!parseMember(step, depth))
                return false;
            if (step.cascade && !step.call)
                return fail("a cascade needs an argument list");
            expression.steps.push_back(std::move(step));
        } while (accept('.'));
        if (expression.construct && !hasCall(expression))
            return fail("'new' needs an argument list");
        return true;
    }

    bool parseMember(Step& step, size_t depth)
    {
        skipSpace();
        step.name = readName();
        if (step.name.empty())
            return fail("expected a name");
        if (!accept('('))
            return true;
        step.call = true;
        return parseList(')', depth, [&](size_t d) {
            step.args.emplace_back();
            return parseLiteral(step.args.back(), d);
        });
    }

    // Items separated by commas up to 'close' (the opening bracket read).
    template <typename Item>
    bool parseList(char close, size_t depth, Item item)
    {
        if (accept(close))
            return true;
        for (size_t count = 0;; ++count) {
            if (count == kMaxListLength)
                return fail("more than " + std::to_string(kMaxListLength) + " values in a list");
            if (!item(depth))
                return false;
            if (accept(close))
                return true;
            if (!accept(','))
                return fail(std::string("expected ',' or '") + close + "'");
        }
    }

    bool parseLiteral(Literal& out, size_t depth)
    {
        if (depth == kMaxNesting)
            return fail("literals nested more than " + std::to_string(kMaxNesting) + " deep");
        skipSpace();
        if (m_pos == m_text.size())
            return fail("expected a value");
        char c = m_text[m_pos];
        if (c == '"') {
            out.kind = Literal::Kind::String;
            return parseString(out.text);
        }
        if (c == '-' || isDigit(c) || c == '.')
            return parseNumber(out);
        if (accept('[')) {
            out.kind = Literal::Kind::Array;
            return parseList(']', depth, [&](size_t d) {
                out.items.emplace_back();
                return parseLiteral(out.items.back(), d + 1);
            });
        }
        if (accept('{')) {
            out.kind = Literal::Kind::Object;
            return parseList('}', depth, [&](size_t d) {
                out.keys.emplace_back();
                out.items.emplace_back();
                return parseKey(out.keys.back()) && parseLiteral(out.items.back(), d + 1);
            });
        }
        size_t start = m_pos;
        std::string word = readName();
        if (word == "true" || word == "false") {
            out.kind = Literal::Kind::Boolean;
            out.boolean = word == "true";
        } else if (word == "null") {
            out.kind = Literal::Kind::Null;
        } else if (word == "undefined") {
            out.kind = Literal::Kind::Undefined;
        } else if (word == "new") {
            m_pos = start;
            out.kind = Literal::Kind::Construction;
            out.construction.emplace_back();
            return parseChain(out.construction.back(), depth + 1);
        } else {
            m_pos = start;
            return fail("expected a literal value");
        }
        return true;
    }

    bool parseKey(std::string& key)
    {
        skipSpace();
        if (m_pos < m_text.size() && m_text[m_pos] == '"') {
            if (!parseString(key))
                return false;
        } else {
            key = readName();
            if (key.empty())
                return fail("expected a property name");
        }
        return accept(':') || fail("expected ':'");
    }

    // At the opening quote.
    bool parseString(std::string& out)
    {
        size_t start = m_pos++;
        while (m_pos < m_text.size()) {
            char c = m_text[m_pos++];
            if (c == '"')
                return true;
            if (c != '\\') {
                out += c;
                continue;
            }
            char e = m_pos < m_text.size() ? m_text[m_pos++] : '\0';
            if (e == '"' || e == '\\')
                out += e;
            else if (e == 'n')
                out += '\n';
            else
                return m_pos--, fail("unknown escape in a string");
        }
        m_pos = start;
        return fail("unterminated string");
    }

    bool parseNumber(Literal& out)
    {
        size_t start = m_pos;
        bool negative = m_text[m_pos] == '-';
        if (negative)
            ++m_pos;
        out.kind = Literal::Kind::Number;
        if (m_text.substr(m_pos, 2) == "0x" || m_text.substr(m_pos, 2) == "0X") {
            m_pos += 2;
            size_t digits = m_pos;
            double value = 0;
            while (m_pos < m_text.size() && base::hexDigitValue(m_text[m_pos]) >= 0)
                value = value * 16 + base::hexDigitValue(m_text[m_pos++]);
            if (m_pos == digits)
                return m_pos = start, fail("expected hexadecimal digits");
            out.number = negative ? -value : value;
            return endOfNumber(start);
        }
        size_t digits = 0;
        while (m_pos < m_text.size() && isDigit(m_text[m_pos]))
            ++m_pos, ++digits;
        if (m_pos < m_text.size() && m_text[m_pos] == '.')
            for (++m_pos; m_pos < m_text.size() && isDigit(m_text[m_pos]); ++m_pos)
                ++digits;
        if (!digits)
            return m_pos = start, fail("expected a number");
        if (m_pos < m_text.size() && (m_text[m_pos] == 'e' || m_text[m_pos] == 'E')) {
            ++m_pos;
            if (m_pos < m_text.size() && (m_text[m_pos] == '+' || m_text[m_pos] == '-'))
                ++m_pos;
            size_t exponent = m_pos;
            while (m_pos < m_text.size() && isDigit(m_text[m_pos]))
                ++m_pos;
            if (m_pos == exponent)
                return m_pos = start, fail("expected an exponent");
        }
        std::string token(m_text.substr(start, m_pos - start));
        out.number = std::strtod(token.c_str(), nullptr);   // overflow gives the infinities
        return endOfNumber(start);
    }

    // A number runs up to a separator: "12ab" is no number.
    bool endOfNumber(size_t start)
    {
        if (m_pos < m_text.size() && (isNamePart(m_text[m_pos]) || m_text[m_pos] == '.'))
            return m_pos = start, fail("malformed number");
        return true;
    }

    std::string readName()
    {
        size_t start = m_pos;
        if (m_pos < m_text.size() && isNameStart(m_text[m_pos]))
            while (++m_pos < m_text.size() && isNamePart(m_text[m_pos])) { }
        return std::string(m_text.substr(start, m_pos - start));
    }

    void skipSpace()
    {
        while (m_pos < m_text.size() && (m_text[m_pos] == ' ' || m_text[m_pos] == '\t' || m_text[m_pos] == '\n'))
            ++m_pos;
    }

    // Skips space, then takes 'c' if it is next.
    bool accept(char c)
    {
        skipSpace();
        if (m_pos < m_text.size() && m_text[m_pos] == c) {
            ++m_pos;
            return true;
        }
        return false;
    }

    bool fail(const std::string& message)
    {
        if (m_error.empty())
            m_error = "column " + std::to_string(m_pos + 1) + ": " + message;
        return false;
    }

    std::string_view m_text;
    size_t m_pos = 0;
    std::string m_error;
};

} // namespace

ParseResult parseExpression(std::string_view text) { return Parser(text).parse(); }

} // namespace qorex::tvxprobe
