#pragma once
// netprobe remoting URL METHOD [ARG...]: one call posted to a remoting
// gateway, the response's headers and bodies printed decoded.

#include <string>
#include <vector>

namespace netprobe {

// 'args' after the method: a number, true, false or null as written, any
// other text a string. Exit status: 0 a response read, 1 otherwise.
int probeRemoting(const std::string& url, const std::string& method, const std::vector<std::string>& args);

} // namespace netprobe
