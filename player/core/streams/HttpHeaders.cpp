/*
 * Keeps a header block as one optional text and answers questions by scanning it line by line. The
 * constructor shapes the text once and leaves it absent when nothing usable remains; the queries
 * share forEachLine, parse nothing in advance and compare header names without regard to case.
 */
#include "player/core/streams/HttpHeaders.h"

#include "player/core/url/UrlText.h"

namespace coreplayer {

namespace {

bool isHeaderSpace(char c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; }

// Calls 'visit' with each line of 'text' (without its CR/LF).
template<typename Visit>
void forEachLine(std::string_view text, Visit&& visit)
{
    // CR, LF and CR/LF all end a line: for CR/LF the cut falls after the CR, and the empty piece
    // before the LF is skipped. Blank lines therefore do not stop the scan; a visitor returning
    // false does.
    while (!text.empty()) {
        size_t end = text.find_first_of("\r\n");
        std::string_view line = text.substr(0, end);
        if (end == std::string_view::npos)
            text = {};
        else
            text.remove_prefix(end + 1);
        if (!line.empty() && !visit(line))
            return;
    }
}

} // namespace

bool isHttpTokenCharacter(char c)
{
    unsigned char u = static_cast<unsigned char>(c);
    if (u <= 32 || u >= 127)
        return false;
    return std::string_view("()<>@,;:\\\"/[]?={}").find(c) == std::string_view::npos;
}

const std::string& HttpHeaders::empty()
{
    // A static string, so that text() can return a reference even when no text is held.
    static const std::string kEmpty;
    return kEmpty;
}

HttpHeaders::HttpHeaders(std::string_view text, int form)
{
    std::string made;
    switch (form) {
    case kAsGiven:
        made = std::string(text);
        break;
    case kContentType:
        made = "Content-Type: " + std::string(text);
        break;
    case kAfterFirstLine: {
        size_t end = text.find_first_of("\r\n");
        if (end == std::string_view::npos)
            return;
        size_t next = end + 1;
        if (text[end] == '\r' && next < text.size() && text[next] == '\n')
            ++next;
        // "text/plain\r\nX-A: 1" leaves "X-A: 1", which gets its line ending below.
        made = std::string(text.substr(next));
        break;
    }
    default:
        return;
    }
    // The prefix makes a content-type text non-empty even without a type, so the input is tested
    // too.
    if (made.empty() || (form == kContentType && text.empty()))
        return;
    if (made.back() != '\r' && made.back() != '\n')
        made += "\r\n";
    m_text = std::move(made);
}

bool HttpHeaders::getValue(std::string_view name, std::string& out) const
{
    if (m_text) {
        forEachLine(*m_text, [&](std::string_view line) {
            // The colon must follow the name directly, which keeps "Accept" from matching
            // "Accept-Language: en".
            if (line.size() > name.size() && line[name.size()] == ':' && startsWithNoCase(line, name)) {
                std::string_view value = line.substr(name.size() + 1);
                while (!value.empty() && isHeaderSpace(value.front()))
                    value.remove_prefix(1);
                // 'out' is not cleared first: text the caller left there is joined with the values
                // and makes the result true by itself. "Vary: A" and "vary: B" give "A, B".
                if (!out.empty())
                    out += ", ";
                out += value;
            }
            return true;
        });
    }
    return !out.empty();
}

std::optional<std::vector<std::string>> HttpHeaders::getNames() const
{
    if (!m_text)
        return std::nullopt;
    std::vector<std::string> names;
    forEachLine(*m_text, [&](std::string_view line) {
        // A line without a colon is returned whole, and a repeated header appears repeatedly.
        names.emplace_back(line.substr(0, line.find(':')));
        return true;
    });
    return names;
}

bool HttpHeaders::hasOnlySimpleHeaders(bool& multipart) const
{
    if (!m_text)
        return true;
    bool simple = true;
    forEachLine(*m_text, [&](std::string_view line) {
        for (std::string_view plain : { "Accept:", "Accept-Language:", "Content-Language:" }) {
            if (startsWithNoCase(line, plain))
                return true;
        }
        if (!startsWithNoCase(line, "Content-Type:")) {
            simple = false;
            return false;
        }
        // 13 is the length of "Content-Type:".
        std::string_view value = line.substr(13);
        while (!value.empty() && isHeaderSpace(value.front()))
            value.remove_prefix(1);
        for (std::string_view type : { "application/x-www-form-urlencoded", "multipart/form-data", "text/plain" }) {
            if (!startsWithNoCase(value, type))
                continue;
            // The type must end here: "text/plain; charset=utf-8" passes because ';' is no token
            // character, while "text/plainx" leaves the loop and is not simple.
            if (value.size() > type.size() && isHttpTokenCharacter(value[type.size()]))
                break;
            // The flag is set but never cleared, and it stays set if a later line makes the result
            // false.
            if (type == "multipart/form-data")
                multipart = true;
            return true;
        }
        simple = false;
        return false;
    });
    return simple;
}

} // namespace coreplayer
