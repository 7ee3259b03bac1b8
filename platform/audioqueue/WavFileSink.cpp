/*
 * Keeps one process-wide list of open sound files, all derived from the path chosen last, and
 * lends each to one queue at a time. open and prepare both go through openLocked, which finds or
 * creates an entry; open then marks it held. release only clears that mark, so the entry keeps its
 * descriptor and length and a later queue continues the file. write puts samples at the end, then
 * rewrites the header, and one mutex guards all of it.
 */
#include "platform/audioqueue/WavFileSink.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {
std::mutex g_sinkMutex;
std::string g_sinkPath;
std::vector<std::unique_ptr<WavFileSink>> g_sinks;

void put32(uint8_t* p, uint32_t v)
{
    // WAV numbers are little-endian whatever the host's order: 44100 (0xAC44) becomes 44 AC 00 00.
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
    // pwrite may take only part of the bytes, so the loop goes on from where it stopped; a result
    // of zero counts as failure, or the loop could spin forever.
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

std::string WavFileSink::pathFor(const std::string& path, const WavFormat& format, uint32_t index)
{
    std::string suffix;
    if (!(format == WavFormat {}))
        suffix = "-" + std::to_string(format.rate) + "-" + std::to_string(format.channels) + "-" + std::to_string(format.bits);
    if (index > 1)
        suffix += "-" + std::to_string(index);
    if (suffix.empty())
        return path;
    // Only a dot in the last path component starts an extension: index 2 turns "a.d/out" into
    // "a.d/out-2", not "a-2.d/out".
    const size_t dot = path.rfind('.');
    const size_t slash = path.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return path + suffix;
    return path.substr(0, dot) + suffix + path.substr(dot);
}

WavFileSink* WavFileSink::openLocked(const std::string& path, const WavFormat& format, uint32_t first, std::string& reason)
{
    if (g_sinkPath != path) {
        // A sink has no destructor that closes its descriptor, so this must come before the clear.
        // Pointers handed out for the earlier path end here, held or not.
        for (auto& sink : g_sinks)
            ::close(sink->m_fd);
        g_sinks.clear();
        g_sinkPath = path;
    }
    const auto made = [&](uint32_t index) -> WavFileSink* {
        for (auto& sink : g_sinks)
            if (sink->m_format == format && sink->m_index == index)
                return sink.get();
        return nullptr;
    };
    uint32_t index = first;
    // Stops at the first index that is free or not yet made. With 1 held and 2 released it returns
    // 2; with both held it leaves index at 3 for a new file.
    for (WavFileSink* sink = made(index); sink; sink = made(++index))
        if (!sink->m_held)
            return sink;
    const std::string file = pathFor(path, format, index);
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        reason = std::strerror(errno);
        return nullptr;
    }
    g_sinks.push_back(std::unique_ptr<WavFileSink>(new WavFileSink(fd, format, index)));
    g_sinks.back()->writeHeader();
    return g_sinks.back().get();
}

WavFileSink* WavFileSink::open(const std::string& path, const WavFormat& format, bool besideMix)
{
    std::lock_guard<std::mutex> hold(g_sinkMutex);
    std::string reason;
    const uint32_t first = besideMix && format == WavFormat {} ? 2 : 1;
    WavFileSink* sink = openLocked(path, format, first, reason);
    if (!sink) {
        std::fprintf(stderr, "audio: cannot write %s: %s\n", pathFor(path, format, first).c_str(), reason.c_str());
        return nullptr;
    }
    sink->m_held = true;
    return sink;
}

void WavFileSink::release(WavFileSink* sink)
{
    std::lock_guard<std::mutex> hold(g_sinkMutex);
    for (auto& open : g_sinks)
        if (open.get() == sink)
            open->m_held = false;
}

bool WavFileSink::prepare(const std::string& path, std::string& reason)
{
    std::lock_guard<std::mutex> hold(g_sinkMutex);
    // The sink is left unheld, so the first mix queue of the standard format takes this same file.
    return openLocked(path, {}, 1, reason) != nullptr;
}

void WavFileSink::writeHeader()
{
    // Capped so that 36 + data still fits the 32-bit RIFF size; longer audio is still written, but
    // the header stays at the cap.
    const uint32_t data = m_dataBytes > 0xFFFFFFFFull - 36 ? 0xFFFFFFFFu - 36 : uint32_t(m_dataBytes);
    uint8_t h[44];
    std::memcpy(h, "RIFF", 4);
    put32(h + 4, 36 + data);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    put32(h + 16, 16);
    put16(h + 20, 1);
    const uint32_t blockAlign = m_format.channels * m_format.bits / 8;
    put16(h + 22, uint16_t(m_format.channels));
    put32(h + 24, m_format.rate);
    put32(h + 28, m_format.rate * blockAlign);
    put16(h + 32, uint16_t(blockAlign));
    put16(h + 34, uint16_t(m_format.bits));
    std::memcpy(h + 36, "data", 4);
    put32(h + 40, data);
    writeAll(m_fd, h, sizeof h, 0);
}

void WavFileSink::write(const uint8_t* bytes, size_t length)
{
    std::lock_guard<std::mutex> hold(g_sinkMutex);
    std::vector<uint8_t> unsignedBytes;
    if (m_format.bits == 8) {
        unsignedBytes.assign(bytes, bytes + length);
        // Flipping the top bit moves signed to unsigned: -128 becomes 0, silence 0 becomes 128. It
        // works on a copy because the caller's bytes are const.
        for (uint8_t& b : unsignedBytes)
            b ^= 0x80;
        bytes = unsignedBytes.data();
    }
    if (!writeAll(m_fd, bytes, length, off_t(44 + m_dataBytes))) {
        std::fprintf(stderr, "audio: writing the sound file failed: %s\n", std::strerror(errno));
        return;
    }
    // Counted only after a complete write, so after a failure the next write starts at the same
    // offset again.
    m_dataBytes += length;
    writeHeader();
}

} // namespace platform
