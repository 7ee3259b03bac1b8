#pragma once
// The frames a runner writes as files ("--snapshots N,N,..."), shared by
// the tools that write frames.

#include <string>
#include <vector>

namespace qorex::tools {

class ToolOptions;

// The item "L" of a list: the launch image, before any frame.
constexpr int kLaunchImageSnapshot = -1;

// Frame numbers 0 to 1000000, and with 'launchImage' the item "L"; false
// with the item that is not one in 'error'.
bool parseSnapshotList(const std::string& text, std::vector<int>& out, std::string& error, bool launchImage = false);
// The "png DIR" and "snapshots N,N,..." options of a tool that writes
// frames (and with 'launchImage' its launch image); false, with the usage
// error printed and its status in 'status', for a bad list or a list
// without a folder.
bool readFrameFileOptions(const ToolOptions& options, std::string& pngDir, std::vector<int>& snapshots, int& status,
    bool launchImage = false);
// Frames are numbered from 0, so a run of 'frames' frames writes 0 to
// frames - 1: a listed frame past them is a usage error (false, with it
// reported and its status in 'status').
bool snapshotsWithinRun(const ToolOptions& options, const std::vector<int>& snapshots, int frames, int& status);
// Whether frame 'frame' is written: every frame when none are listed.
bool snapshotWanted(const std::vector<int>& snapshots, int frame);

} // namespace qorex::tools
