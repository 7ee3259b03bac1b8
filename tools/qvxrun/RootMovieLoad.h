#pragma once
// The root movie's load for the headless runner, standing in for the movie
// stream loader the player does not have yet: the stream's pieces go through
// the container reader, and at completion the movie header gives the frame
// rate the runner starts the frame clock at. Each report the stream makes is
// written as one line to 'log'.

#include "player/core/streams/StreamMovie.h"
#include "player/loading/container/MovieHeader.h"
#include "player/loading/container/QvxContainerReader.h"

#include <cstdio>
#include <string>

namespace coreplayer {

class RootMovieLoad final : public StreamMovie, public StreamMovieFactory {
public:
    enum class State { Loading, Complete, Failed };

    explicit RootMovieLoad(FILE* log);

    State state() const { return m_state; }
    // Valid once complete.
    const MovieHeader& header() const { return m_header; }
    uint8_t version() const { return m_reader.version(); }
    // Why the load failed (the stream's failure or the container's refusal).
    const std::string& failure() const { return m_failure; }

    // StreamMovieFactory: this movie for the level-0 stream only.
    StreamMovie* movieForStream(URLStream& stream) override;
    StreamMovie* newMovieForURL(URLStream&) override { return nullptr; }

    // StreamMovie
    SecurityContext* securityContext() const override { return m_context; }
    void setSecurityContext(SecurityContext* context) override { m_context = context; }
    void parseHeader() override;
    void streamData(const uint8_t* bytes, size_t length) override;
    void progress(int64_t loaded, int64_t total, bool final) override;
    void complete(int contentVersion) override;
    void failed(int contentVersion) override;
    void start(int) override { }

private:
    void fail(const std::string& why);

    FILE* m_log;
    QvxContainerReader m_reader;
    MovieHeader m_header;
    SecurityContext* m_context = nullptr;
    State m_state = State::Loading;
    bool m_taken = false;
    std::string m_failure;
};

} // namespace coreplayer
