#include "player/core/urlvars/MultipartBody.h"

#include "player/core/regex/PlayerRegex.h"

#include <vector>

namespace coreplayer {

int findMultipartBoundary(std::string_view contentType, std::string& boundary)
{
    RegexMatch match;
    int rc = regexMatch(contentType,
        R"( ; \s* boundary \s* = \s*  ( [\'\+\-\.0-9A-Z\_a-z]{1,70} )  ( ; | $ ) )", "ix", &match);
    if (rc < 0)
        return rc;
    if (rc > 0) {
        boundary = std::string(match.group(1));
        return 1;
    }
    rc = regexMatch(contentType,
        R"( ; \s* boundary \s* = \s*  " ( [\ \'\(\)\+\,\-\.\/0-9\:\=\?A-Z\_a-z]{1,70} ) "  ( ; | $ ) )", "ix", &match);
    if (rc <= 0)
        return rc;
    std::string_view quoted = match.group(1);
    if (quoted.empty() || quoted.back() == ' ')
        return 0;
    boundary = std::string(quoted);
    return 1;
}

int checkBoundaryPlacement(std::string_view body, const std::string& quotedBoundary, const std::string& boundary)
{
    const char* q = quotedBoundary.c_str();
    // A delimiter not at a line start.
    RegexMatch match;
    int rc = regexMatch(body, regexFormat(R"( (?<= [^\x0D\x0A] ) -- %s )", q), "sx", &match);
    if (rc < 0)
        return 0;
    if (rc > 0) {
        bool dashesOnly = boundary.find_first_not_of('-') == std::string::npos;
        size_t at = size_t(match.start());
        if (!dashesOnly || at < 3 || body.substr(at - 3, 3) != "\r\n-")
            return 0;
    }
    // The first delimiter followed by text on its line: only "--" may follow.
    rc = regexMatch(body, regexFormat(R"( -- %s ( [\ \t]* [^\x0D\x0A\ \t]+ ) )", q), "sx", &match);
    if (rc < 0 || (rc > 0 && match.group(1) != "--"))
        return 0;
    // A closing delimiter followed by text on its line.
    rc = regexMatch(body, regexFormat(R"( -- %s -- [\ \t]* [^\x0D\x0A\ \t]+ )", q), "sx");
    return rc == 0 ? 1 : 0;
}

int hasOnlyCRLFLineEnds(std::string_view text)
{
    if (regexMatch(text, R"( \x0D (?! \x0A) )", "sx") != 0)
        return 0;
    return regexMatch(text, R"( (?<! \x0D) \x0A )", "sx") == 0 ? 1 : 0;
}

int checkMultipartPart(std::string_view part)
{
    int rc = regexMatch(part, R"( ^ \x0D\x0A )", "sx");
    if (rc < 0)
        return 0;
    if (rc > 0)
        return 1;
    RegexMatch match;
    if (regexMatch(part, R"( ^ ( .+? \x0D\x0A )  ( \x0D\x0A | $ ) )", "sx", &match) <= 0)
        return 0;
    std::string_view block = match.group(1);
    if (!hasOnlyCRLFLineEnds(block))
        return 0;
    std::string unfolded;
    if (regexReplaceAll(block, R"(  \x0D\x0A [\ \t]+ )", "sx", " ", unfolded) < 0)
        return 0;
    if (regexMatch(unfolded, R"( \x0D\x0A [^\:\x0D\x0A]+ \x0D\x0A )", "sx") != 0)
        return 0;
    std::vector<std::string_view> lines;
    if (regexSplit(unfolded, "\\x0D\\x0A", "s", lines) < 0)
        return 0;
    for (std::string_view line : lines) {
        rc = regexMatch(line, "multipart", "i");
        if (rc != 0)
            return 0;
        RegexMatch disposition;
        rc = regexMatch(line, R"( ^ \s* Content-Disposition \s* : \s* ( .* ) )", "ix", &disposition);
        if (rc < 0)
            return 0;
        if (rc > 0 && regexMatch(disposition.group(1), "filename", "i") != 0)
            return 0;
    }
    return 1;
}

int checkMultipartBody(std::string_view contentType, std::string_view body)
{
    // No body is accepted; a body without a content type is refused.
    if (body.empty())
        return 0;
    if (contentType.empty())
        return 1;
    // Only multipart bodies are checked.
    int rc = regexMatch(contentType, "multipart", "i");
    if (rc < 0)
        return 1;
    if (rc == 0)
        return 0;
    // The boundary from the content type.
    std::string boundary;
    if (findMultipartBoundary(contentType, boundary) != 1)
        return 1;
    // Where boundaries sit in the body.
    std::string quoted = regexQuote(boundary);
    if (!checkBoundaryPlacement(body, quoted, boundary))
        return 1;
    // Each part between boundaries.
    std::vector<std::string_view> pieces;
    rc = regexSplit(body, regexFormat(R"( ( \x0D\x0A )?  -- %s  ( -- )?  [\ \t]*  ( \x0D\x0A )? )", quoted.c_str()),
        "sx", pieces);
    if (rc < 3)
        return 1;
    for (size_t i = 1; i + 1 < pieces.size(); ++i) {
        if (!checkMultipartPart(pieces[i]))
            return 1;
    }
    return 0;
}

} // namespace coreplayer
