#pragma once
// What the streams ask of the service that holds them (the player's URL
// requests): the player the streams load for, the transfer thread, the
// loader stream queue the frame driver drains, the root movie's resolution
// and a URL stream's reports. The service implements it; the streams never
// see the requests themselves.

#include <cstddef>
#include <cstdint>

namespace coreplayer {

class StreamHost;
class StreamLoader;
class URLStream;
class URLStreamProvider;
class UrlResolution;

class StreamService {
public:
    // The player the streams load for.
    virtual StreamHost& streamHost() = 0;
    // The transfer thread of URL streams (made on first use).
    virtual StreamLoader& streamLoader() = 0;
    // The provider waits in the loader stream queue: the drain calls its
    // callback's start().
    virtual void enqueueProviderStream(URLStreamProvider* provider) = 0;
    // The root movie's resolution: the player's base.
    virtual const UrlResolution& rootResolution() const = 0;
    // A stream's reports: opened, progress, data, completion and failure.
    virtual bool onStreamOpen(URLStream& stream) = 0;
    virtual void onStreamProgress(URLStream& stream, int64_t loaded, int64_t total) = 0;
    virtual void onStreamComplete(URLStream& stream) = 0;
    virtual void onStreamData(URLStream& stream, const uint8_t* bytes, size_t length) = 0;
    virtual void onStreamFailed(URLStream& stream) = 0;

protected:
    ~StreamService() = default;
};

} // namespace coreplayer
