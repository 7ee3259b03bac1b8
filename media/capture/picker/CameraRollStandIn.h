#pragma once
// The Linux stand-in for the device's photo album and its image picker. The
// album is a folder: the one a runner names (qrishell --camera-roll DIR), or
// else the sandbox's Documents/CameraRoll. The picker has no counterpart
// here: what the user would pick comes from the run's input lines, queued
// in order ("camera-roll pick FILE" or "camera-roll cancel"); each browse
// takes the oldest, and a browse with nothing queued is a cancel.
//
// Main thread only.

#include <optional>
#include <string>

namespace platform {

struct CameraRollPick {
    bool cancel = true;
    std::string path;   // the picked picture file (absolute), unless a cancel
};

class CameraRollStandIn {
public:
    // The album folder every camera roll writes to; empty: the sandbox's.
    static void setAlbumFolder(const std::string& folder);
    static std::string albumFolder(const std::string& sandboxRoot);

    // Queues the user's next answer. A relative FILE is taken from the
    // current directory now.
    static void queuePick(const std::string& path);
    static void queueCancel();
    // The oldest queued answer (a cancel when none is queued).
    static CameraRollPick takePick();
    static void clearPicks();
};

} // namespace platform
