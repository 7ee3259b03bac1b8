#pragma once
// The file sink: the played bytes of every queue of the process appended to
// WAV files whose header sizes are kept right after every write (a run that
// ends without closing leaves a valid file). Queues of 44100 Hz stereo
// 16-bit audio write the chosen file; a queue of another format writes a
// file of its own beside it, named after the format ("out.wav" →
// "out-8000-1-16.wav"), so no sample is converted on the way. Queues open
// at the same time never share a file: a queue writes the first file of
// its format that no open queue holds ("out.wav", "out-2.wav", ... or
// "out-8000-1-16.wav", "out-8000-1-16-2.wav", ...), appending to what an
// earlier queue that let go of it wrote. The chosen file itself is the
// mix's: a queue beside the mix (a stream's own player) of the standard
// format starts at "out-2.wav", whether or not the mix is open.

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

struct WavFormat {
    uint32_t rate = 44100;
    uint32_t channels = 2;
    uint32_t bits = 16;
    bool operator==(const WavFormat&) const = default;
};

class WavFileSink {
public:
    // A sink for 'path' and 'format' that no other open queue holds, made
    // (truncated) when every earlier one is held, never the chosen file
    // when 'besideMix'; held by the caller until release. Null when the
    // file cannot be written (the reason on standard error). Choosing
    // another path closes the earlier files.
    static WavFileSink* open(const std::string& path, const WavFormat& format = {}, bool besideMix = false);
    // The queue that opened 'sink' is gone: a later queue of its format may
    // append to its file.
    static void release(WavFileSink* sink);
    // Makes the file of the standard format at 'path' now, a WAV file with
    // no samples until a queue plays, so that a run in which nothing plays
    // still leaves one; false with the reason (strerror's text) when it
    // cannot be written.
    static bool prepare(const std::string& path, std::string& reason);
    // The file a queue of 'format' writes when the sink is 'path' and
    // 'index' - 1 other queues of that format hold a file (from 1).
    static std::string pathFor(const std::string& path, const WavFormat& format, uint32_t index = 1);
    // Bytes as the queue plays them (8-bit samples signed; the file keeps
    // WAV's unsigned form).
    void write(const uint8_t* bytes, size_t length);

private:
    WavFileSink(int fd, const WavFormat& format, uint32_t index) : m_fd(fd), m_format(format), m_index(index) { }
    // open, under the sinks' lock, from the format's file 'first' on: null
    // with the reason in 'reason'.
    static WavFileSink* openLocked(const std::string& path, const WavFormat& format, uint32_t first, std::string& reason);
    void writeHeader();

    int m_fd;
    WavFormat m_format;
    // Which file of the format (pathFor's index).
    uint32_t m_index;
    uint64_t m_dataBytes = 0;
    bool m_held = false;
};

} // namespace platform
