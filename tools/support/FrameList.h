#pragma once
// The frames a runner writes as files ("--snapshots N,N,..."), shared by
// the tools that write frames.

#include <string>
#include <vector>

namespace qorex::tools {

class ToolOptions;

// Frame numbers 0 to 1000000; false with the item that is not one in 'error'.
bool parseSnapshotList(const std::string& text, std::vector<int>& out, std::string& error);
// The "png DIR" and "snapshots N,N,..." options of a tool that writes
// frames; false, with the usage error printed and its status in 'status',
// for a bad list or a list without a folder.
bool readFrameFileOptions(const ToolOptions& options, std::string& pngDir, std::vector<int>& snapshots, int& status);
// Whether frame 'frame' is written: every frame when none are listed.
bool snapshotWanted(const std::vector<int>& snapshots, int frame);

} // namespace qorex::tools
