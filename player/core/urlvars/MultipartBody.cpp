/*
 * Decides whether a body may pass with its content type, refusing multipart bodies that are
 * malformed, nested or name a file. checkMultipartBody drives the rest: it finds and quotes the
 * boundary, checks where delimiters stand, then splits the body and checks the parts. It answers 0
 * for accepted and 1 for refused, while the helper checks answer 1 for good and 0 for bad. A regex
 * failure counts as a refusal.
 */
#include "player/core/urlvars/MultipartBody.h"

#include "net/bytesregex/BufferRegex.h"

#include <vector>

namespace coreplayer {

namespace {

using qnet::BufferRegexMatch;

const uint8_t* bytesOf(std::string_view text) { return reinterpret_cast<const uint8_t*>(text.data()); }

// One match over the bytes of 'text', with its groups as views of 'text'.
struct Found {
    BufferRegexMatch record;
    std::string_view subject;

    std::string_view group(int index) const
    {
        // An unset group has a negative offset and reads as empty. The views last only as long as
        // the searched text.
        if (index < 0 || index >= record.captures || record.vector[2 * index] < 0)
            return {};
        int from = record.vector[2 * index];
        return subject.substr(size_t(from), size_t(record.vector[2 * index + 1] - from));
    }
    int start() const { return record.captures > 0 ? record.vector[0] : -1; }
};

// 1 on a match (kept in 'found' when given), 0 none, -1 failure. The
// pattern is a format with at most one text argument.
int find(std::string_view text, const char* pattern, const char* flags, Found* found = nullptr,
    const char* argument = "")
{
    if (text.size() > size_t(INT32_MAX))
        return -1;
    Found local;
    Found& out = found ? *found : local;
    out.subject = text;
    out.record = BufferRegexMatch();
    int rc = qnet::bufferRegexMatch(bytesOf(text), int32_t(text.size()), pattern, flags, nullptr, &out.record,
        argument);
    return rc > 0 ? 1 : rc;
}

// The pieces of 'text' between matches; the count, or -1.
int split(std::string_view text, const char* pattern, const char* flags, std::vector<std::string>& pieces,
    const char* argument = "")
{
    if (text.size() > size_t(INT32_MAX))
        return -1;
    qnet::PieceList list;
    int rc = qnet::bufferRegexSplit(bytesOf(text), int32_t(text.size()), pattern, flags, list, argument);
    pieces.clear();
    for (int32_t i = 0; i < list.count(); ++i)
        pieces.push_back(list.at(i).text());
    return rc;
}

} // namespace

int findMultipartBoundary(std::string_view contentType, std::string& boundary)
{
    Found match;
    int rc = find(contentType, R"( ; \s* boundary \s* = \s*  ( [\'\+\-\.0-9A-Z\_a-z]{1,70} )  ( ; | $ ) )", "ix", &match);
    if (rc < 0)
        return rc;
    if (rc > 0) {
        boundary = std::string(match.group(1));
        return 1;
    }
    // Tried only when the unquoted form does not match: quotes also allow spaces and signs such as
    // '(' and ':', but a boundary that ends with a space is turned down below.
    rc = find(contentType, R"( ; \s* boundary \s* = \s*  " ( [\ \'\(\)\+\,\-\.\/0-9\:\=\?A-Z\_a-z]{1,70} ) "  ( ; | $ ) )",
        "ix", &match);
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
    Found match;
    int rc = find(body, R"( (?<= [^\x0D\x0A] ) -- %s )", "sx", &match, q);
    if (rc < 0)
        return 0;
    if (rc > 0) {
        // A boundary of dashes alone also matches one character into its own closing line: with
        // "---" the line "-------" holds "-----" again at its second dash. That match is accepted
        // when CR, LF and one dash stand just before it.
        bool dashesOnly = boundary.find_first_not_of('-') == std::string::npos;
        size_t at = size_t(match.start());
        if (!dashesOnly || at < 3 || body.substr(at - 3, 3) != "\r\n-")
            return 0;
    }
    // The first delimiter followed by text on its line: only "--" may follow.
    rc = find(body, R"( -- %s ( [\ \t]* [^\x0D\x0A\ \t]+ ) )", "sx", &match, q);
    // The group includes leading blanks, so "--b --" is refused, as is "--bc". "--b-- x" passes
    // here, since the group is just "--", and is caught by the next search.
    if (rc < 0 || (rc > 0 && match.group(1) != "--"))
        return 0;
    // A closing delimiter followed by text on its line.
    rc = find(body, R"( -- %s -- [\ \t]* [^\x0D\x0A\ \t]+ )", "sx", nullptr, q);
    return rc == 0 ? 1 : 0;
}

int hasOnlyCRLFLineEnds(std::string_view text)
{
    if (find(text, R"( \x0D (?! \x0A) )", "sx") != 0)
        return 0;
    return find(text, R"( (?<! \x0D) \x0A )", "sx") == 0 ? 1 : 0;
}

int checkMultipartPart(std::string_view part)
{
    int rc = find(part, R"( ^ \x0D\x0A )", "sx");
    if (rc < 0)
        return 0;
    // The split has already taken the line end after the delimiter, so a CRLF here is the blank
    // line of a part without headers.
    if (rc > 0)
        return 1;
    Found match;
    if (find(part, R"( ^ ( .+? \x0D\x0A )  ( \x0D\x0A | $ ) )", "sx", &match) <= 0)
        return 0;
    std::string_view block = match.group(1);
    if (!hasOnlyCRLFLineEnds(block))
        return 0;
    qnet::ByteBuffer unfoldedBytes;
    const uint8_t space = ' ';
    // A folded line is joined to its header with one space before the checks, so a "filename" on a
    // continuation line is seen with its Content-Disposition.
    if (!block.empty()
        && qnet::bufferRegexReplace(bytesOf(block), int32_t(block.size()), R"(  \x0D\x0A [\ \t]+ )", "sx", &space, 1,
               unfoldedBytes) < 0)
        return 0;
    std::string unfolded = unfoldedBytes.text();
    if (find(unfolded, R"( \x0D\x0A [^\:\x0D\x0A]+ \x0D\x0A )", "sx") != 0)
        return 0;
    std::vector<std::string> lines;
    if (split(unfolded, "\\x0D\\x0A", "s", lines) < 0)
        return 0;
    for (const std::string& line : lines) {
        // The word anywhere in a header line, in any case, refuses the part, which rules out
        // nested multipart content.
        rc = find(line, "multipart", "i");
        if (rc != 0)
            return 0;
        Found disposition;
        rc = find(line, R"( ^ \s* Content-Disposition \s* : \s* ( .* ) )", "ix", &disposition);
        if (rc < 0)
            return 0;
        // The value form-data; name="a" passes; with filename="b" added the part is refused.
        if (rc > 0 && find(disposition.group(1), "filename", "i") != 0)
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
    int rc = find(contentType, "multipart", "i");
    if (rc < 0)
        return 1;
    if (rc == 0)
        return 0;
    // The boundary from the content type.
    std::string boundary;
    if (findMultipartBoundary(contentType, boundary) != 1)
        return 1;
    // Where boundaries sit in the body.
    std::string quoted;
    // Boundary characters such as '+', '.' and '?' have a meaning in patterns; unquoted, "a.b"
    // would also match "axb".
    if (qnet::bufferRegexQuote(bytesOf(boundary), int32_t(boundary.size()), &quoted) != 1)
        return 1;
    if (!checkBoundaryPlacement(body, quoted, boundary))
        return 1;
    // Each part between boundaries.
    std::vector<std::string> pieces;
    // Must follow the placement check, because this pattern accepts a delimiter anywhere in a
    // line.
    rc = split(body, R"( ( \x0D\x0A )?  -- %s  ( -- )?  [\ \t]*  ( \x0D\x0A )? )", "sx", pieces, quoted.c_str());
    if (rc < 3)
        return 1;
    // The first and last pieces lie outside the delimiters and are not checked.
    for (size_t i = 1; i + 1 < pieces.size(); ++i) {
        if (!checkMultipartPart(pieces[i]))
            return 1;
    }
    return 0;
}

} // namespace coreplayer
