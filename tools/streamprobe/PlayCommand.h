#pragma once
// streamprobe play: a progressive source over a URL (http: and https:
// through the platform's loader, file: and app:/ from the file), without a
// player: prints each status event and each message moved into the stream.

#include <cstdint>
#include <string>

namespace streamprobe {

struct PlayOptions {
    int contentVersion = 11;
    // Stop after this many messages (0: play to the end).
    int64_t messages = 0;
    // After 'seekAfter' messages, seek to 'seekMs' (-1: no seek).
    int64_t seekMs = -1;
    int64_t seekAfter = 0;
    // app:/ URLs lie in <root>/bundle.
    std::string sandboxRoot = "/";
};

// 0 when the stream reached Play.Stop, 1 otherwise (StreamNotFound, a
// failure, or a bounded wait of 120 s that ran out).
int playURL(const std::string& url, const PlayOptions& options);

} // namespace streamprobe
