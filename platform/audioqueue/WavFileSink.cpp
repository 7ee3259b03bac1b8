#include "platform/audioqueue/WavFileSink.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <unistd.h>

namespace platform {

namespace {
std::mutex g_sinkMutex;
std::string g_sinkPath;
std::unique_ptr<WavFileSink> g_sink;

void put32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}
void put16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
bool writeAll(int fd, const uint8_t* bytes, size_t length, off_t at)
{
    while (length > 0) {
        ssize_t n = pwrite(fd, bytes, length, at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes += n;
        length -= size_t(n);
        at += n;
    }
    return true;
}
}

WavFileSink* WavFileSink::open(const std::string& path)
{
    std::lock_guard<std::mutex> hold(g_sinkMutex);
    if (g_sink && g_sinkPath == path)
        return g_sink.get();
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        std::fprintf(stderr, "audio: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
        return nullptr;
    }
    if (g_sink)
        ::close(g_sink->m_fd);
    g_sink.reset(new WavFileSink(fd));
    g_sinkPath = path;
    g_sink->writeHeader();
    return g_sink.get();
}

void WavFileSink::writeHeader()
{
    const uint32_t data = m_dataBytes > 0xFFFFFFFFull - 36 ? 0xFFFFFFFFu - 36 : uint32_t(m_dataBytes);
    uint8_t h[44];
    std::memcpy(h, "RIFF", 4);
    put32(h + 4, 36 + data);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    put32(h + 16, 16);
    put16(h + 20, 1);
    put16(h + 22, 2);
    put32(h + 24, 44100);
    put32(h + 28, 44100 * 4);
    put16(h + 32, 4);
    put16(h + 34, 16);
    std::memcpy(h + 36, "data", 4);
    put32(h + 40, data);
    writeAll(m_fd, h, sizeof h, 0);
}

void WavFileSink::write(const uint8_t* bytes, size_t length)
{
    std::lock_guard<std::mutex> hold(g_sinkMutex);
    if (!writeAll(m_fd, bytes, length, off_t(44 + m_dataBytes))) {
        std::fprintf(stderr, "audio: writing the sound file failed: %s\n", std::strerror(errno));
        return;
    }
    m_dataBytes += length;
    writeHeader();
}

} // namespace platform
