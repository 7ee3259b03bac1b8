/*
 * Turns the text of the snapshots option into frame numbers and applies them to a run.
 * readFrameFileOptions fetches and parses the list, snapshotsWithinRun compares it with the length
 * of the run, and snapshotWanted answers for a single frame. The checks that report to the user
 * return false and leave the exit status in 'status'.
 */
#include "base/commandline/FrameList.h"

#include "base/commandline/ToolOptions.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>

namespace qorex::tools {

bool parseSnapshotList(const std::string& text, std::vector<int>& out, std::string& error, bool launchImage)
{
    // The bound includes the end of the text, so an empty text or a trailing comma still yields an
    // empty item, which is refused: "3," gives "3" and then "". After the last item 'at' is one
    // past the size, which ends the loop.
    for (size_t at = 0; at <= text.size();) {
        const size_t comma = text.find(',', at);
        const std::string item = text.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        at = comma == std::string::npos ? text.size() + 1 : comma + 1;
        if (launchImage && item == "L") {
            out.push_back(kLaunchImageSnapshot);
            continue;
        }
        char* end = nullptr;
        errno = 0;
        const long long value = std::strtoll(item.c_str(), &end, 10);
        // strtoll reports overflow through errno, hence the reset above, and a character left at
        // 'end' refuses "12x". Items accepted before a bad one stay in 'out'.
        if (item.empty() || *end || errno || value < 0 || value > 1000000) {
            error = "bad snapshot frame: " + item;
            return false;
        }
        out.push_back(int(value));
    }
    return true;
}

bool snapshotWanted(const std::vector<int>& snapshots, int frame)
{
    return snapshots.empty() || std::find(snapshots.begin(), snapshots.end(), frame) != snapshots.end();
}

bool snapshotsWithinRun(const ToolOptions& options, const std::vector<int>& snapshots, int frames, int& status)
{
    const auto last = std::max_element(snapshots.begin(), snapshots.end());
    // The launch image counts as -1, so a list of just "L" passes even when the run has 0 frames.
    if (last == snapshots.end() || *last < frames)
        return true;
    const std::string run = frames <= 0 ? "which plays no frames" : "whose frames are 0 to " + std::to_string(frames - 1);
    status = usageError(options.spec().name, "--snapshots: frame " + std::to_string(*last) + " is past the run, " + run);
    return false;
}

bool readFrameFileOptions(const ToolOptions& options, std::string& pngDir, std::vector<int>& snapshots, int& status,
    bool launchImage)
{
    pngDir = options.value("png").value_or("");
    if (std::optional<std::string> list = options.value("snapshots")) {
        std::string error;
        if (!parseSnapshotList(*list, snapshots, error, launchImage)) {
            status = options.badValue("snapshots", *list,
                launchImage ? "frame numbers from 0 or L, separated by commas" : "frame numbers from 0, separated by commas");
            return false;
        }
    }
    if (!snapshots.empty() && pngDir.empty()) {
        status = usageError(options.spec().name, "--snapshots needs --png DIR");
        return false;
    }
    return true;
}

} // namespace qorex::tools
