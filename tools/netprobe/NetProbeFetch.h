#pragma once
// netprobe fetch URL [options]: one load, its notifications printed in order.

#include <string>

namespace qorex::tools {
class ToolOptions;
}

namespace netprobe {

// The command line's arguments are "fetch URL"; the options are fetch's.
// Exit status: 0 complete, 1 error or failure, 2 usage.
int probeFetch(const qorex::tools::ToolOptions& options);
// One POST of 'body' to 'url' as a remoting load (a binary body sent as
// "Content-Type: application/x-amf"), its notifications printed as fetch
// prints them; the delivered bytes in 'response'. Fetch's exit status.
int postRemoting(const std::string& url, const std::string& body, std::string& response);

} // namespace netprobe
