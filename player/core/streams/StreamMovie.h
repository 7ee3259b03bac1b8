#pragma once
// What a URL stream's data reaches: the movie a stream loads into, and the
// factory that chooses it for a stream. The movie loader implements both;
// the player core only calls through them.
//
// Order of calls for one stream: the open step (adoptSecurityContext, then
// parseHeader) and the response's URL, then data and progress as pieces
// arrive, then exactly one of complete or failed.

#include <cstddef>
#include <cstdint>
#include <string>

namespace coreplayer {

class SecurityContext;
class URLStream;

class StreamMovie {
public:
    virtual ~StreamMovie() = default;
    // The loader's context, given at the open step when the movie has none.
    virtual SecurityContext* securityContext() const = 0;
    virtual void setSecurityContext(SecurityContext* context) = 0;
    // The URL of the response the movie's bytes come from (after redirects),
    // once the stream has accepted it.
    virtual void setURL(const std::string& url) = 0;
    // The open step's header parse (of what has arrived; may be nothing yet).
    virtual void parseHeader() = 0;
    virtual void streamData(const uint8_t* bytes, size_t length) = 0;
    // 'final' as the stream reports it (1 from the player's progress report).
    virtual void progress(int64_t loaded, int64_t total, bool final) = 0;
    virtual void complete(int contentVersion) = 0;
    virtual void failed(int contentVersion) = 0;
    // A new movie for a stream's URL starts (its own load follows).
    virtual void start(int contentVersion) = 0;
};

class StreamMovieFactory {
public:
    virtual ~StreamMovieFactory() = default;
    // The movie a stream loads into, chosen by its request: the root movie or
    // a level's for a level target, an import movie, a sound's, or one of the
    // loader's kinds. Null: none.
    virtual StreamMovie* movieForStream(URLStream& stream) = 0;
    // For a stream without a movie whose request asks for a new one.
    virtual StreamMovie* newMovieForURL(URLStream& stream) = 0;
};

} // namespace coreplayer
