#pragma once
// Loads that carry no movie: a send whose response nobody reads
// (DiscardingLoad counts the bytes and keeps none) and the debug
// information of a movie (DebugInformationLoad collects it and hands it, at
// the end, to the player's debugger through DebugInformationSink; without
// a sink it is dropped).

#include "net/script/legacyloads/LoadReceiver.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace coreplayer {

class ScriptThread;

class DebugInformationSink {
public:
    virtual ~DebugInformationSink() = default;
    // The load for 'movie' (null: the target named none) ended; 'bytes' is
    // what arrived (empty for a failure).
    virtual void debugInformation(ScriptThread* movie, const std::string& bytes, bool success) = 0;
};

// The address of a movie's debug-information file: the movie's address
// with its path's ".qvx" ending made ".qvd", or ".qvd" added to a path
// that ends otherwise; the query (from the first '?') follows unchanged.
std::string debugInformationUrl(std::string_view movieUrl);

class DiscardingLoad final : public LoadReceiver {
public:
    bool ended() const override { return m_ended; }
    size_t bytesReceived() const { return m_received; }
    int64_t bytesTotal() const { return m_total; }

    void streamData(const uint8_t*, size_t length) override { m_received += length; }
    void progress(int64_t, int64_t total, bool) override { m_total = total; }
    void complete(int) override { m_ended = true; }
    void failed(int) override { m_ended = true; }

private:
    size_t m_received = 0;
    int64_t m_total = 0;
    bool m_ended = false;
};

class DebugInformationLoad final : public LoadReceiver {
public:
    // At most this many bytes are kept; a larger response fails.
    static constexpr size_t kMaxBytes = size_t(64) << 20;

    DebugInformationLoad(DebugInformationSink* sink, ScriptThread* movie) : m_sink(sink), m_movie(movie) { }

    bool ended() const override { return m_ended; }
    void streamData(const uint8_t* bytes, size_t length) override;
    void progress(int64_t, int64_t, bool) override { }
    void complete(int) override { end(!m_tooLarge); }
    void failed(int) override { end(false); }

private:
    void end(bool success);

    DebugInformationSink* m_sink;
    ScriptThread* m_movie;
    std::string m_bytes;
    bool m_tooLarge = false;
    bool m_ended = false;
};

} // namespace coreplayer
