#pragma once
// The file sink: the played bytes of every queue of the process appended to
// one 44100 Hz stereo 16-bit WAV file, whose header sizes are kept right
// after every write (a run that ends without closing leaves a valid file).

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

class WavFileSink {
public:
    // The process's sink for 'path', made (truncated) on the first call;
    // null when the file cannot be written (the reason on standard error).
    static WavFileSink* open(const std::string& path);
    void write(const uint8_t* bytes, size_t length);

private:
    explicit WavFileSink(int fd) : m_fd(fd) { }
    void writeHeader();

    int m_fd;
    uint64_t m_dataBytes = 0;
};

} // namespace platform
