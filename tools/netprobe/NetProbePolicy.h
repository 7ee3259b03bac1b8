#pragma once
// netprobe policy FILE [URL]: a cross-domain policy document's verdict.

#include <string>

namespace netprobe {

// Reads FILE as the policy file of URL's host (the master file,
// "/crossdomain.xml"; without URL, of http://localhost). Prints the log
// lines of the parse, "valid" or "invalid", each entry, the site-control
// meta-policy and, given URL, whether the file covers it. Exit status: 0
// valid, 1 invalid or unreadable.
int probePolicy(const std::string& file, const std::string* url);

} // namespace netprobe
