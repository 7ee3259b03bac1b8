#pragma once
// The response header checks that can refuse loaded content: a
// Content-Disposition attachment and a nosniff response whose Content-Type
// is not the movie type. Names are compared case-insensitively; a header
// given more than once counts with all its values joined by ", ".

#include <string>
#include <utility>
#include <vector>

namespace coreplayer {

using ResponseHeaderList = std::vector<std::pair<std::string, std::string>>;

// Every value of 'name', joined by ", " and lower-cased; empty when absent.
// The value of the first header called name (ASCII case ignored), or null.
const std::string* firstHeaderValue(const ResponseHeaderList& headers, const char* name);
std::string joinedHeaderValues(const ResponseHeaderList& headers, const char* name);
// The response asks that its body be saved as a file.
bool isAttachmentDownload(const ResponseHeaderList& headers);
// True (refuse) for a nosniff response whose Content-Type is not the movie
// type; a response without a Content-Type passes.
bool checkMimeType(const ResponseHeaderList& headers);

} // namespace coreplayer
