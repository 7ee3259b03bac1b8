#pragma once
// The frames a runner writes as files ("--snapshots N,N,..."), shared by
// the tools that write frames.

#include <string>
#include <vector>

namespace qorex::tools {

// Frame numbers 0 to 1000000; false with the item that is not one in 'error'.
bool parseSnapshotList(const std::string& text, std::vector<int>& out, std::string& error);
// Whether frame 'frame' is written: every frame when none are listed.
bool snapshotWanted(const std::vector<int>& snapshots, int frame);

} // namespace qorex::tools
