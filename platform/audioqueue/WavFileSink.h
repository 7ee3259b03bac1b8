#pragma once
// The file sink: the played bytes of every queue of the process appended to
// WAV files whose header sizes are kept right after every write (a run that
// ends without closing leaves a valid file). Queues of 44100 Hz stereo
// 16-bit audio share the chosen file; a queue of another format writes a
// file of its own beside it, named after the format ("out.wav" →
// "out-8000-1-16.wav"), so no sample is converted on the way.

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
    // The process's sink for 'path' and 'format', made (truncated) on the
    // first call; null when the file cannot be written (the reason on
    // standard error). Choosing another path closes the earlier files.
    static WavFileSink* open(const std::string& path, const WavFormat& format = {});
    // Makes the file of the standard format at 'path' now, a WAV file with
    // no samples until a queue plays, so that a run in which nothing plays
    // still leaves one; false with the reason (strerror's text) when it
    // cannot be written.
    static bool prepare(const std::string& path, std::string& reason);
    // The file a queue of 'format' writes when the sink is 'path'.
    static std::string pathFor(const std::string& path, const WavFormat& format);
    // Bytes as the queue plays them (8-bit samples signed; the file keeps
    // WAV's unsigned form).
    void write(const uint8_t* bytes, size_t length);

private:
    WavFileSink(int fd, const WavFormat& format) : m_fd(fd), m_format(format) { }
    // open, under the sinks' lock: null with the reason in 'reason'.
    static WavFileSink* openLocked(const std::string& path, const WavFormat& format, std::string& reason);
    void writeHeader();

    int m_fd;
    WavFormat m_format;
    uint64_t m_dataBytes = 0;
};

} // namespace platform
