#pragma once
// Decoding URL-encoded variables ("name=value&name=value") into members.

#include <string>
#include <string_view>

namespace coreplayer {

struct URLVariablesOptions {
    bool codePage = false;            // the caller's code-page switch
    int version = 10;                 // the content version
    bool scanOnlyWhenEscaped = false; // look for "useCodepage" only in text with a '%'
    bool escapesInCodePage = false;   // runs of escapes are code-page bytes
    bool stopAtHash = false;          // the pairs end at a '#'
};

// Receives each decoded pair, name and value in UTF-8 (never an empty name).
class URLVariablesSink {
public:
    virtual void variable(const std::string& name, const std::string& value) = 0;

protected:
    ~URLVariablesSink() = default;
};

// Decodes the pairs of 'text' into 'sink' and answers whether the text
// switched the code page on ("useCodepage" followed by any one character
// and "true", any case).
bool decodeURLVariablePairs(std::string_view text, const URLVariablesOptions& options, URLVariablesSink& sink);

// The text names a click tag: "clicktag" (any case) first found at the
// start or right after '&' or ';'.
bool hasClickTag(std::string_view text);

} // namespace coreplayer
