#pragma once
// netprobe fetch URL [options]: one load, its notifications printed in order.

namespace qorex::tools {
class ToolOptions;
}

namespace netprobe {

// The command line's arguments are "fetch URL"; the options are fetch's.
// Exit status: 0 complete, 1 error or failure, 2 usage.
int probeFetch(const qorex::tools::ToolOptions& options);

} // namespace netprobe
