#pragma once
// A URL stream feeding a movie: the stream's open, data, progress and end
// reports become the movie loader's calls on one ScriptPlayer, and the
// factory hands that movie to the player's level-0 streams (the root movie).

#include "player/core/streams/StreamMovie.h"

#include <cstdint>
#include <string>

namespace coreplayer {

class ScriptPlayer;

class ScriptPlayerStream : public StreamMovie {
public:
    enum class State { Idle, Loading, Complete, Failed };

    explicit ScriptPlayerStream(ScriptPlayer& movie);

    ScriptPlayer& movie() const { return m_movie; }
    State state() const { return m_state; }
    // A stream starts feeding the movie; one loaded before is unloaded first.
    void bind(URLStream& stream);
    // The same for a load of 'url' over a URL stream provider.
    void bind(const std::string& url);

    // StreamMovie
    SecurityContext* securityContext() const override { return m_context; }
    void setSecurityContext(SecurityContext* context) override;
    void setURL(const std::string& url) override;
    void parseHeader() override;
    void streamData(const uint8_t* bytes, size_t length) override;
    void progress(int64_t loaded, int64_t total, bool final) override;
    void complete(int contentVersion) override;
    void failed(int contentVersion) override;
    void start(int contentVersion) override;

private:
    ScriptPlayer& m_movie;
    SecurityContext* m_context = nullptr;
    State m_state = State::Idle;
};

// The movies of a player's streams: the root movie for level 0, nothing else
// (levels and loader movies come with their owners).
class RootMovieStreams final : public StreamMovieFactory {
public:
    explicit RootMovieStreams(ScriptPlayerStream& root) : m_root(root) { }

    StreamMovie* movieForStream(URLStream& stream) override;
    StreamMovie* newMovieForURL(URLStream&) override { return nullptr; }

private:
    ScriptPlayerStream& m_root;
};

} // namespace coreplayer
